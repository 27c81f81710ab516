// Hosts call from several threads at once: 32 threads of mixed calls give
// the answers that one thread gives, and leave nothing behind.
#include <atomic>
#include <thread>

#include "support/test_host.h"

namespace {

class ThreadsTest : public ModuleTest {};

struct Call {
  enum Kind { kProbeBuffer, kProbeHandle, kDecodeFile, kDecodeMemory, kPluginInfo } kind;
  std::string path;
};

// What one call answers, reduced to a value that two runs can compare.
std::string Answer(const PluginModule& module, const Call& call) {
  switch (call.kind) {
    case Call::kProbeBuffer: {
      std::vector<unsigned char> header = ReadBytes(call.path);
      header.resize(2048);
      return std::to_string(module.isSupported("x.png", reinterpret_cast<UINT_PTR>(header.data())));
    }
    case Call::kProbeHandle: {
      UINT_PTR handle = OpenHandle(call.path);
      int32_t answer = module.isSupportedW(nullptr, handle);
      CloseOpenHandle(handle);
      return std::to_string(answer);
    }
    case Call::kDecodeFile:
    case Call::kDecodeMemory: {
      Dib dib = call.kind == Call::kDecodeFile ? DecodeFile(module, call.path)
                                               : DecodeMemory(module, ReadBytes(call.path));
      size_t sum = 0;
      for (unsigned char byte : dib.pixels) sum = sum * 31 + byte;
      return std::to_string(dib.result) + ":" + std::to_string(dib.header.size()) + ":" + std::to_string(sum);
    }
    case Call::kPluginInfo: {
      char text[80];
      module.getPluginInfo(2, text, sizeof text);
      return text;
    }
  }
  return std::string();
}

TEST_F(ThreadsTest, ManyThreadsAnswerAsOne) {
  std::vector<std::string> pictures;
  for (const std::string& png : FilesIn(CorpusPath("pngsuite/png"), ".png")) pictures.push_back(png);
  std::vector<Call> calls;
  for (size_t i = 0; i < pictures.size(); ++i) {
    calls.push_back({static_cast<Call::Kind>(i % 5), pictures[i]});
  }
  std::vector<std::string> expected;
  for (const Call& call : calls) expected.push_back(Answer(module, call));

  // A fresh module, so the first calls of the threads race to the lazy
  // set-ups too.
  Reload();
  const int kThreads = 32;
  const size_t kCallsPerThread = 200;
  std::atomic<int> waiting{kThreads};
  std::atomic<int> mismatches{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      waiting--;
      while (waiting.load() > 0) std::this_thread::yield();
      for (size_t n = 0; n < kCallsPerThread; ++n) {
        size_t index = (t * 7919 + n * 31) % calls.size();
        if (Answer(module, calls[index]) != expected[index]) mismatches++;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(mismatches.load(), 0);
}

}  // namespace
