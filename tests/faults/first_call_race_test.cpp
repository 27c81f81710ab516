// Hosts call from several threads: 32 first calls at one moment open the
// configuration once and start the library once.
#include <atomic>
#include <thread>

#include "faults/boundary.h"
#include "support/test_host.h"

namespace {

// Lets 32 threads make their first calls into a freshly copied module together, the even ones
// asking for the file filter and the odd ones whether a picture is supported, then checks every
// answer and the boundary counts.
class FirstCallRaceTest : public ModuleTest {};

TEST_F(FirstCallRaceTest, ConfigurationReadOnceLibraryStartedOnce) {
  std::string folder = ScratchFolder();
  LoadModuleAt(CopyModuleNamed(folder, "velmora"));
  WriteText(folder + "/velmora.cfg", "filter=*.png;*.gif\r\n");
  std::vector<unsigned char> header = ReadBytes(CorpusPath("pngsuite/png/basn2c08.png"));
  header.resize(2048);
  ResetBoundary();

  const int kThreads = 32;
  std::atomic<int> waiting{kThreads};
  std::vector<int> answers(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      // Each thread counts itself down and yields until the count is 0, so none calls the module
      // before all 32 are running.
      waiting--;
      while (waiting.load() > 0) std::this_thread::yield();
      // Each thread writes only its own element of answers, which needs no lock.
      if (t % 2 == 0) {
        char text[80];
        module.getPluginInfo(2, text, sizeof text);
        answers[t] = std::string(text) == "*.png;*.gif";
      } else {
        answers[t] = module.isSupported("picture.png", reinterpret_cast<UINT_PTR>(header.data()));
      }
    });
  }
  for (std::thread& thread : threads) thread.join();

  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(answers[t], 1) << "thread " << t;
  EXPECT_EQ(Calls(kCreateFile), 1);
  EXPECT_EQ(Calls(kWandGenesis), 1);
}

}  // namespace
