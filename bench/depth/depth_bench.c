/* Times one decode of a picture in memory under Wine (or Windows), and
 * reports the process's peak memory: through velmora's GetPicture, or
 * through the bare library doing the same work (read, BMP write). Usage:
 *   depth_bench.exe velmora|bare PLUGIN FILE REPEATS
 * The plug-in's folder holds the CORE_RL_wand_.dll to use; the bare run
 * loads that DLL itself. Prints "milliseconds peak-working-set-MiB
 * peak-private-MiB", the time being the fastest of REPEATS decodes after
 * an untimed one. */
#include <windows.h>
#include <psapi.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

typedef int32_t(WINAPI *GetPictureFunction)(const void *, LONG_PTR, uint32_t, HLOCAL *, HLOCAL *,
                                            void *, LONG_PTR);
typedef int32_t(WINAPI *IsSupportedFunction)(const char *, UINT_PTR);
typedef void *(*NewWandFunction)(void);
typedef void *(*DestroyWandFunction)(void *);
typedef int (*ReadBlobFunction)(void *, const void *, size_t);
typedef void (*ResetFunction)(void *);
typedef int (*SetFormatFunction)(void *, const char *);
typedef unsigned char *(*GetBlobFunction)(void *, size_t *);
typedef void *(*RelinquishFunction)(void *);

static GetPictureFunction getPicture;
static NewWandFunction newWand;
static DestroyWandFunction destroyWand;
static ReadBlobFunction readBlob;
static ResetFunction resetIterator;
static SetFormatFunction setFormat;
static GetBlobFunction getBlob;
static RelinquishFunction relinquish;

static void fail(const char *what) {
  fprintf(stderr, "depth_bench: %s\n", what);
  exit(1);
}

static FARPROC need(HMODULE module, const char *name) {
  FARPROC function = GetProcAddress(module, name);
  if (function == NULL) fail(name);
  return function;
}

static int decodeVelmora(const unsigned char *data, size_t size) {
  HLOCAL info = NULL, bits = NULL;
  if (getPicture(data, (LONG_PTR)size, 1, &info, &bits, NULL, 0) != 0) return 0;
  LocalFree(info);
  LocalFree(bits);
  return 1;
}

/* The calls velmora makes, without its copies into the host's blocks. */
static int decodeBare(const unsigned char *data, size_t size) {
  void *wand = newWand();
  size_t length = 0;
  unsigned char *blob = NULL;
  if (readBlob(wand, data, size)) {
    resetIterator(wand);
    if (setFormat(wand, "BMP")) blob = getBlob(wand, &length);
  }
  if (blob != NULL) relinquish(blob);
  destroyWand(wand);
  return blob != NULL;
}

int main(int argc, char **argv) {
  if (argc != 5) fail("usage: depth_bench.exe velmora|bare PLUGIN FILE REPEATS");
  int bare = strcmp(argv[1], "bare") == 0;
  int repeats = atoi(argv[4]);

  FILE *file = fopen(argv[3], "rb");
  if (file == NULL) fail("cannot open the picture");
  fseek(file, 0, SEEK_END);
  long size = ftell(file);
  fseek(file, 0, SEEK_SET);
  unsigned char *data = malloc((size_t)size);
  if (data == NULL || fread(data, 1, (size_t)size, file) != (size_t)size) fail("cannot read the picture");
  fclose(file);

  /* The plug-in, loaded as a host does; its folder is searched for the DLL. */
  HMODULE plugin = LoadLibraryExA(argv[2], NULL, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (plugin == NULL) fail("cannot load the plug-in");
  getPicture = (GetPictureFunction)need(plugin, "GetPicture");

  /* The plug-in loads and starts the library, with its security policy,
   * when it is first asked about a header; then one untimed decode of the
   * kind timed. */
  IsSupportedFunction isSupported = (IsSupportedFunction)need(plugin, "IsSupported");
  unsigned char header[2048] = {0};
  memcpy(header, data, size < 2048 ? (size_t)size : 2048);
  isSupported(NULL, (UINT_PTR)header);
  HMODULE wand = GetModuleHandleA("CORE_RL_wand_.dll");
  if (wand == NULL) fail("the plug-in did not load CORE_RL_wand_.dll");
  newWand = (NewWandFunction)need(wand, "NewMagickWand");
  destroyWand = (DestroyWandFunction)need(wand, "DestroyMagickWand");
  readBlob = (ReadBlobFunction)need(wand, "MagickReadImageBlob");
  resetIterator = (ResetFunction)need(wand, "MagickResetIterator");
  setFormat = (SetFormatFunction)need(wand, "MagickSetFormat");
  getBlob = (GetBlobFunction)need(wand, "MagickGetImageBlob");
  relinquish = (RelinquishFunction)need(wand, "MagickRelinquishMemory");
  if (!(bare ? decodeBare(data, (size_t)size) : decodeVelmora(data, (size_t)size)))
    fail("the picture does not decode");
  LARGE_INTEGER frequency, start, end;
  QueryPerformanceFrequency(&frequency);
  double best = 1e30;
  for (int i = 0; i < repeats; ++i) {
    QueryPerformanceCounter(&start);
    int decoded = bare ? decodeBare(data, (size_t)size) : decodeVelmora(data, (size_t)size);
    QueryPerformanceCounter(&end);
    if (!decoded) fail("the picture does not decode");
    double ms = (double)(end.QuadPart - start.QuadPart) * 1000.0 / (double)frequency.QuadPart;
    if (ms < best) best = ms;
  }
  PROCESS_MEMORY_COUNTERS memory;
  memory.cb = sizeof memory;
  if (!GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof memory)) fail("no memory counters");
  printf("%.1f %.1f %.1f\n", best, memory.PeakWorkingSetSize / 1048576.0,
         memory.PeakPagefileUsage / 1048576.0);
  return 0;
}
