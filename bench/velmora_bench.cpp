// GetPicture against the bare library doing the same decode and BMP write,
// and against its read alone, on pictures made at start-up, then a table of
// the ratios from this run.
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#if __has_include(<MagickWand/MagickWand.h>)
#include <MagickWand/MagickWand.h> /* ImageMagick 7 */
#else
#include <wand/MagickWand.h>
#endif

#include "host/plugin_module.h"
#include "plugin/plugin_api.h"

namespace {

struct Picture {
  std::string format;  // "PNG", "JPEG", "JPEG-AdobeRGB", "GIF", "TIFF-alpha" or "WEBP-Exif"
  int size = 0;        // width and height; for the GIF its width
  int height = 0;      // when it differs from the width
  std::vector<unsigned char> bytes;
  std::string path;  // the same bytes in a temporary file
};

PluginModule module;

// Debian's Adobe RGB (1998) profile, from colord-data.
const char kAdobeRgbProfile[] = "/usr/share/color/icc/colord/AdobeRGB1998.icc";

std::string ModulePath() {
  const char* path = getenv("VELMORA_MODULE");
  return path != nullptr && path[0] != 0 ? path : VELMORA_DEFAULT_MODULE;
}

// The library's blob as bytes of our own; the blob goes back to it.
std::vector<unsigned char> TakeBlob(unsigned char* blob, size_t length) {
  std::vector<unsigned char> bytes;
  if (blob != nullptr) {
    bytes.assign(blob, blob + length);
    MagickRelinquishMemory(blob);
  }
  return bytes;
}

// A plasma, so both coders see detail rather than a flat gradient; tag, if
// given, adds to the picture before it is written.
std::vector<unsigned char> MakePicture(const char* format, int size, void (*tag)(MagickWand*) = nullptr) {
  std::vector<unsigned char> bytes;
  MagickWand* wand = NewMagickWand();
  MagickSetSize(wand, size, size);
  if (MagickReadImage(wand, "plasma:fractal") != MagickFalse) {
    // Q16 would otherwise give 16-bit PNGs, which hosts rarely meet.
    MagickSetImageDepth(wand, 8);
    if (tag != nullptr) tag(wand);
    MagickSetImageFormat(wand, format);
    size_t length = 0;
    unsigned char* blob = MagickGetImageBlob(wand, &length);
    bytes = TakeBlob(blob, length);
  }
  DestroyMagickWand(wand);
  return bytes;
}

// A 4000 x 3000 photo as a JPEG, and the same JPEG with a colour profile.
bool MakePhotos(const std::vector<unsigned char>& profile, std::vector<unsigned char>* plain,
                std::vector<unsigned char>* tagged) {
  MagickWand* wand = NewMagickWand();
  MagickSetSize(wand, 4000, 3000);
  if (MagickReadImage(wand, "plasma:fractal") != MagickFalse) {
    MagickSetImageDepth(wand, 8);
    MagickSetImageFormat(wand, "JPEG");
    size_t length = 0;
    unsigned char* blob = MagickGetImageBlob(wand, &length);
    *plain = TakeBlob(blob, length);
    MagickSetImageProfile(wand, "icc", profile.data(), profile.size());
    blob = MagickGetImageBlob(wand, &length);
    *tagged = TakeBlob(blob, length);
  }
  DestroyMagickWand(wand);
  return !plain->empty() && !tagged->empty();
}

// What the pictures whose ping has to tell more than their header carry: an
// alpha sample (a TIFF's), and an Exif that says the camera was turned
// (orientation 6; a WebP's).
void AddAlpha(MagickWand* wand) { MagickSetImageAlphaChannel(wand, OpaqueAlphaChannel); }

void AddTurnedExif(MagickWand* wand) {
  // "Exif", then a little-endian TIFF header and one directory entry:
  // Orientation, a SHORT of 6.
  static const unsigned char kTurned[] = {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0,
                                          0x12, 0x01, 3, 0, 1, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0};
  MagickSetImageProfile(wand, "exif", kTurned, sizeof kTurned);
  // The writer puts the image's orientation into the Exif it writes.
  MagickSetImageOrientation(wand, RightTopOrientation);
}

// An animation of 151 frames of 640 x 480, as a camera's or a screen
// recorder's GIF: the bare library reads every frame, velmora the first.
const int kAnimationFrames = 151;
std::vector<unsigned char> MakeAnimation() {
  std::vector<unsigned char> bytes;
  MagickWand* frame = NewMagickWand();
  MagickSetSize(frame, 640, 480);
  if (MagickReadImage(frame, "plasma:fractal") != MagickFalse &&
      MagickSetImageType(frame, PaletteType) != MagickFalse) {
    MagickWand* animation = NewMagickWand();
    for (int i = 0; i < kAnimationFrames; ++i) MagickAddImage(animation, frame);
    MagickSetFormat(animation, "GIF");
    size_t length = 0;
    unsigned char* blob = MagickGetImagesBlob(animation, &length);
    bytes = TakeBlob(blob, length);
    DestroyMagickWand(animation);
  }
  DestroyMagickWand(frame);
  return bytes;
}

std::string WriteTemporaryFile(const std::vector<unsigned char>& bytes) {
  const char* directory = getenv("TMPDIR");
  std::string name = std::string(directory != nullptr && directory[0] != 0 ? directory : "/tmp") +
                     "/velmora-bench-XXXXXX";
  std::vector<char> buffer(name.begin(), name.end());
  buffer.push_back(0);
  int file = mkstemp(buffer.data());
  if (file < 0) return std::string();
  bool written = write(file, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  close(file);
  if (!written) {
    unlink(buffer.data());
    return std::string();
  }
  return buffer.data();
}

// What velmora does inside GetPicture, without the host interface.
bool BareSequence(const void* data, size_t size) {
  MagickWand* wand = NewMagickWand();
  bool ok = false;
  if (MagickReadImageBlob(wand, data, size) != MagickFalse) {
    MagickResetIterator(wand);
    size_t length = 0;
    unsigned char* blob = MagickSetFormat(wand, "BMP") != MagickFalse
                              ? MagickGetImageBlob(wand, &length)
                              : nullptr;
    if (blob != nullptr) {
      benchmark::DoNotOptimize(blob[0]);
      MagickRelinquishMemory(blob);
      ok = true;
    }
  }
  DestroyMagickWand(wand);
  return ok;
}

// The library's read alone: the floor under any way of handing the pixels on.
bool BareRead(const void* data, size_t size) {
  MagickWand* wand = NewMagickWand();
  bool ok = MagickReadImageBlob(wand, data, size) != MagickFalse;
  DestroyMagickWand(wand);
  return ok;
}

// One read of the whole file into a fresh buffer, as a host-side caller would.
bool ReadFile(const std::string& path, std::vector<unsigned char>* contents) {
  int file = open(path.c_str(), O_RDONLY);
  if (file < 0) return false;
  struct stat info;
  bool ok = fstat(file, &info) == 0;
  if (ok) {
    contents->resize(static_cast<size_t>(info.st_size));
    ok = read(file, contents->data(), contents->size()) == static_cast<ssize_t>(contents->size());
  }
  close(file);
  return ok;
}

bool VelmoraPicture(const void* source, size_t length, uint32_t flags) {
  HLOCAL header = nullptr;
  HLOCAL bits = nullptr;
  ResultCode result = module.getPicture(source, static_cast<LONG_PTR>(length), flags, &header,
                                        &bits, nullptr, 0);
  if (result != kResultSuccess) return false;
  FreeBlock(header);
  FreeBlock(bits);
  return true;
}

void VelmoraMemory(benchmark::State& state, const Picture* picture) {
  for (auto _ : state) {
    if (!VelmoraPicture(picture->bytes.data(), picture->bytes.size(), kInputMemory)) {
      state.SkipWithError("GetPicture failed");
      break;
    }
  }
}

void BareMemory(benchmark::State& state, const Picture* picture) {
  for (auto _ : state) {
    if (!BareSequence(picture->bytes.data(), picture->bytes.size())) {
      state.SkipWithError("the library failed");
      break;
    }
  }
}

void BareReadMemory(benchmark::State& state, const Picture* picture) {
  for (auto _ : state) {
    if (!BareRead(picture->bytes.data(), picture->bytes.size())) {
      state.SkipWithError("the library failed");
      break;
    }
  }
}

void VelmoraFile(benchmark::State& state, const Picture* picture) {
  for (auto _ : state) {
    if (!VelmoraPicture(picture->path.c_str(), 0, kInputFile)) {
      state.SkipWithError("GetPicture failed");
      break;
    }
  }
}

void BareFile(benchmark::State& state, const Picture* picture) {
  for (auto _ : state) {
    std::vector<unsigned char> contents;
    if (!ReadFile(picture->path, &contents) || !BareSequence(contents.data(), contents.size())) {
      state.SkipWithError("the read or the library failed");
      break;
    }
  }
}

// GetPictureInfo pings the picture: what it costs against GetPicture and
// against IsSupported's look at the first 2048 bytes.
void InfoMemory(benchmark::State& state, const Picture* picture) {
  for (auto _ : state) {
    PictureInfo info;
    if (module.getPictureInfo(picture->bytes.data(), static_cast<LONG_PTR>(picture->bytes.size()), kInputMemory,
                              &info) != kResultSuccess) {
      state.SkipWithError("GetPictureInfo failed");
      break;
    }
  }
}

void InfoFile(benchmark::State& state, const Picture* picture) {
  for (auto _ : state) {
    PictureInfo info;
    if (module.getPictureInfo(picture->path.c_str(), 0, kInputFile, &info) != kResultSuccess) {
      state.SkipWithError("GetPictureInfo failed");
      break;
    }
  }
}

void Probe(benchmark::State& state, const Picture* picture) {
  std::vector<unsigned char> header(picture->bytes.begin(),
                                    picture->bytes.begin() + std::min<size_t>(picture->bytes.size(), 2048));
  header.resize(2048, 0);
  for (auto _ : state) {
    if (module.isSupported(nullptr, reinterpret_cast<UINT_PTR>(header.data())) != 1) {
      state.SkipWithError("IsSupported refused");
      break;
    }
  }
}

const char* const kVelmoraMemory = "velmora_memory";
const char* const kBareMemory = "bare_memory";
const char* const kBareReadMemory = "bare_read_memory";
const char* const kVelmoraFile = "velmora_file";
const char* const kBareFile = "bare_read_file";
const char* const kInfoMemory = "info_memory";
const char* const kInfoFile = "info_file";
const char* const kProbe = "is_supported";

std::string CaseName(const Picture& picture, const char* kind) {
  std::string size = std::to_string(picture.size) + (picture.height != 0 ? "x" + std::to_string(picture.height) : "");
  return picture.format + "/" + size + "/" + kind;
}

// The console output as usual, plus each benchmark's mean real time per
// iteration for the table: the mean over repetitions when there are some
// (the only figure left with --benchmark_report_aggregates_only).
class CollectingReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> iterations;  // name: ms of the single run
  std::map<std::string, double> means;       // name: ms over repetitions

  explicit CollectingReporter(OutputOptions options) : ConsoleReporter(options) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      double ms = run.GetAdjustedRealTime() *
                  (1e3 / benchmark::GetTimeUnitMultiplier(run.time_unit));
      const std::string& name = run.run_name.function_name;
      if (run.run_type == Run::RT_Iteration) iterations[name] = ms;
      else if (run.aggregate_name == "mean") means[name] = ms;
    }
  }

  bool Find(const std::string& name, double* ms) const {
    auto mean = means.find(name);
    if (mean != means.end()) {
      *ms = mean->second;
      return true;
    }
    auto single = iterations.find(name);
    if (single == iterations.end()) return false;
    *ms = single->second;
    return true;
  }
};

std::string SizeLabel(const Picture& picture) {
  if (picture.format == "GIF") return "640x480x" + std::to_string(kAnimationFrames);
  return std::to_string(picture.size) + "x" + std::to_string(picture.height != 0 ? picture.height : picture.size);
}

void PrintRatios(const CollectingReporter& reporter, const std::vector<Picture>& pictures) {
  printf("\nReal time per picture (ms) and ratio velmora / bare library, this run\n");
  printf("%-13s %-10s %10s %10s %7s   %10s %10s %7s   %10s %7s\n", "fmt", "size", "velm mem",
         "bare mem", "ratio", "velm file", "bare+read", "ratio", "read only", "ratio");
  const char* pairs[3][2] = {
      {kVelmoraMemory, kBareMemory}, {kVelmoraFile, kBareFile}, {kVelmoraMemory, kBareReadMemory}};
  for (const Picture& picture : pictures) {
    double unused = 0;
    bool any = false;
    for (auto& pair : pairs) {
      for (const char* kind : pair) any = any || reporter.Find(CaseName(picture, kind), &unused);
    }
    // A picture whose cases were all filtered out gets no row.
    if (!any) continue;
    printf("%-13s %-10s", picture.format.c_str(), SizeLabel(picture).c_str());
    for (int i = 0; i < 3; ++i) {
      double velmora = 0, bare = 0;
      bool haveVelmora = reporter.Find(CaseName(picture, pairs[i][0]), &velmora);
      bool haveBare = reporter.Find(CaseName(picture, pairs[i][1]), &bare);
      // A filtered-out or failed case leaves a dash; the third pair's
      // velmora time is the first's.
      if (i == 2) {
      } else if (haveVelmora) printf(" %10.3f", velmora); else printf(" %10s", "-");
      if (haveBare) printf(" %10.3f", bare); else printf(" %10s", "-");
      if (haveVelmora && haveBare && bare > 0) printf(" %7.3f", velmora / bare);
      else printf(" %7s", "-");
      if (i < 2) printf("  ");
    }
    printf("\n");
  }
}

void PrintInfoRatios(const CollectingReporter& reporter, const std::vector<Picture>& pictures) {
  printf("\nGetPictureInfo (ms) against GetPicture and IsSupported, this run\n");
  printf("%-13s %-10s %10s %10s %7s   %10s %10s %7s   %10s %7s\n", "fmt", "size", "info mem", "velm mem",
         "ratio", "info file", "velm file", "ratio", "probe", "ratio");
  for (const Picture& picture : pictures) {
    double infoMemory = 0, velmoraMemory = 0, infoFile = 0, velmoraFile = 0, probe = 0;
    if (!reporter.Find(CaseName(picture, kInfoMemory), &infoMemory)) continue;
    bool haveMemory = reporter.Find(CaseName(picture, kVelmoraMemory), &velmoraMemory);
    bool haveFile = reporter.Find(CaseName(picture, kInfoFile), &infoFile) &&
                    reporter.Find(CaseName(picture, kVelmoraFile), &velmoraFile);
    bool haveProbe = reporter.Find(CaseName(picture, kProbe), &probe);
    printf("%-13s %-10s %10.3f", picture.format.c_str(), SizeLabel(picture).c_str(), infoMemory);
    if (haveMemory && velmoraMemory > 0) printf(" %10.3f %7.3f  ", velmoraMemory, infoMemory / velmoraMemory);
    else printf(" %10s %7s  ", "-", "-");
    if (haveFile && velmoraFile > 0) printf(" %10.3f %10.3f %7.3f  ", infoFile, velmoraFile, infoFile / velmoraFile);
    else printf(" %10s %10s %7s  ", "-", "-", "-");
    if (haveProbe && probe > 0) printf(" %10.3f %7.3f\n", probe, infoMemory / probe);
    else printf(" %10s %7s\n", "-", "-");
  }
}

// The photo with a profile against the same photo without one, both through
// velmora: what its conversion to sRGB costs.
void PrintProfileCost(const CollectingReporter& reporter, const std::vector<Picture>& pictures) {
  const Picture* plain = nullptr;
  const Picture* tagged = nullptr;
  for (const Picture& picture : pictures) {
    if (picture.height == 0) continue;
    (picture.format == "JPEG" ? plain : tagged) = &picture;
  }
  if (plain == nullptr || tagged == nullptr) return;
  printf("\nColour profile: the Adobe RGB photo against the same photo without a profile, this run\n");
  for (const char* kind : {kVelmoraMemory, kVelmoraFile}) {
    double withProfile = 0, without = 0;
    if (reporter.Find(CaseName(*tagged, kind), &withProfile) && reporter.Find(CaseName(*plain, kind), &without) &&
        without > 0) {
      printf("%-15s %10.3f ms %10.3f ms %7.3f\n", kind, withProfile, without, withProfile / without);
    }
  }
}

bool HasFlag(int argc, char** argv, const char* prefix) {
  for (int i = 1; i < argc; ++i) {
    if (strncmp(argv[i], prefix, strlen(prefix)) == 0) return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  // The program and the module share one loaded library; it is started here
  // first, and the module's own start then finds it running.
  MagickWandGenesis();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

  std::string error;
  std::string path = ModulePath();
  if (!LoadPluginModule(path, &module, &error) || module.getPicture == nullptr) {
    fprintf(stderr, "velmora_bench: %s\n",
            error.empty() ? ("no GetPicture in " + path).c_str() : error.c_str());
    return 1;
  }

  std::vector<Picture> pictures;
  for (int size : {256, 1024, 4096}) {
    for (const char* format : {"PNG", "JPEG"}) {
      Picture picture;
      picture.format = format;
      picture.size = size;
      picture.bytes = MakePicture(format, size);
      picture.path = picture.bytes.empty() ? std::string() : WriteTemporaryFile(picture.bytes);
      if (picture.bytes.empty() || picture.path.empty()) {
        fprintf(stderr, "velmora_bench: cannot make the %s picture at %d\n", format, size);
        return 1;
      }
      fprintf(stderr, "%s %dx%d: %zu bytes\n", format, size, size, picture.bytes.size());
      pictures.push_back(picture);
    }
  }

  // A 12-megapixel photo with an Adobe RGB profile, which velmora converts
  // to sRGB, and the same photo without it: what the conversion costs.
  std::vector<unsigned char> adobeRgb;
  std::vector<unsigned char> photos[2];
  if (!ReadFile(kAdobeRgbProfile, &adobeRgb) || !MakePhotos(adobeRgb, &photos[0], &photos[1])) {
    fprintf(stderr, "velmora_bench: cannot make the photos with %s\n", kAdobeRgbProfile);
    return 1;
  }
  for (int tagged = 0; tagged < 2; ++tagged) {
    Picture photo;
    photo.format = tagged ? "JPEG-AdobeRGB" : "JPEG";
    photo.size = 4000;
    photo.height = 3000;
    photo.bytes = photos[tagged];
    photo.path = WriteTemporaryFile(photo.bytes);
    if (photo.path.empty()) {
      fprintf(stderr, "velmora_bench: cannot write the %s photo\n", photo.format.c_str());
      return 1;
    }
    fprintf(stderr, "%s 4000x3000: %zu bytes\n", photo.format.c_str(), photo.bytes.size());
    pictures.push_back(photo);
  }

  {
    Picture animation;
    animation.format = "GIF";
    animation.size = 640;
    animation.bytes = MakeAnimation();
    animation.path = animation.bytes.empty() ? std::string() : WriteTemporaryFile(animation.bytes);
    if (animation.bytes.empty() || animation.path.empty()) {
      fprintf(stderr, "velmora_bench: cannot make the animation\n");
      return 1;
    }
    fprintf(stderr, "GIF 640x480, %d frames: %zu bytes\n", kAnimationFrames, animation.bytes.size());
    pictures.push_back(animation);
  }

  // Pictures whose ping has to tell more than their header: for the ping alone.
  struct Tagged {
    const char* name;
    const char* format;
    void (*tag)(MagickWand*);
  };
  for (const Tagged& tagged : {Tagged{"TIFF-alpha", "TIFF", AddAlpha}, Tagged{"WEBP-Exif", "WEBP", AddTurnedExif}}) {
    Picture picture;
    picture.format = tagged.name;
    picture.size = 1024;
    picture.bytes = MakePicture(tagged.format, picture.size, tagged.tag);
    picture.path = picture.bytes.empty() ? std::string() : WriteTemporaryFile(picture.bytes);
    if (picture.bytes.empty() || picture.path.empty()) {
      fprintf(stderr, "velmora_bench: cannot make the %s picture\n", tagged.name);
      return 1;
    }
    fprintf(stderr, "%s 1024x1024: %zu bytes\n", tagged.name, picture.bytes.size());
    pictures.push_back(picture);
  }

  // A command-line minimum time replaces the default one.
  bool ownMinTime = !HasFlag(argc, argv, "--benchmark_min_time");
  // The four ways for one picture run next to each other, so drift hits them alike.
  for (const Picture& picture : pictures) {
    const Picture* p = &picture;
    benchmark::internal::Benchmark* cases[] = {
        benchmark::RegisterBenchmark(CaseName(picture, kVelmoraMemory).c_str(), VelmoraMemory, p),
        benchmark::RegisterBenchmark(CaseName(picture, kBareMemory).c_str(), BareMemory, p),
        benchmark::RegisterBenchmark(CaseName(picture, kBareReadMemory).c_str(), BareReadMemory, p),
        benchmark::RegisterBenchmark(CaseName(picture, kVelmoraFile).c_str(), VelmoraFile, p),
        benchmark::RegisterBenchmark(CaseName(picture, kBareFile).c_str(), BareFile, p),
        benchmark::RegisterBenchmark(CaseName(picture, kInfoMemory).c_str(), InfoMemory, p),
        benchmark::RegisterBenchmark(CaseName(picture, kInfoFile).c_str(), InfoFile, p),
        benchmark::RegisterBenchmark(CaseName(picture, kProbe).c_str(), Probe, p)};
    for (benchmark::internal::Benchmark* b : cases) {
      // The library decodes on several threads, so only wall time is meaningful.
      b->Unit(benchmark::kMillisecond)->UseRealTime();
      // The largest pictures take about a second each, so they get longer
      // to reach a few iterations.
      if (ownMinTime) b->MinTime(picture.size >= 4000 ? 2.0 : 0.5);
    }
  }

  // One untimed pass loads the coders, so the first case does not pay for it.
  for (const Picture& picture : pictures) {
    if (picture.size != 256) continue;
    VelmoraPicture(picture.bytes.data(), picture.bytes.size(), kInputMemory);
    BareSequence(picture.bytes.data(), picture.bytes.size());
  }

  // A reporter of one's own does not follow --benchmark_color, so colour only
  // goes to a terminal.
  CollectingReporter reporter(isatty(fileno(stdout)) ? benchmark::ConsoleReporter::OO_ColorTabular
                                                     : benchmark::ConsoleReporter::OO_Tabular);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  PrintRatios(reporter, pictures);
  PrintInfoRatios(reporter, pictures);
  PrintProfileCost(reporter, pictures);
  fflush(stdout);

  for (const Picture& picture : pictures) unlink(picture.path.c_str());
  // Unloading the module ends the library too (its start and end are not
  // counted), so the program makes no call to it after this.
  UnloadPluginModule(&module);
  benchmark::Shutdown();
  return 0;
}
