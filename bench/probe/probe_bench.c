/* probe_bench.c: the time of one IsSupported call, for several plug-ins on the same files.
 *
 *   probe_bench CALLS ROUNDS -j LABEL PLUGIN [-j LABEL PLUGIN ...] FILE...
 *
 * Each file's first 2048 bytes are read once, before timing. For each round, each plug-in (-j)
 * in turn makes CALLS timed calls of IsSupported(name, buffer) on each file, so that plug-ins
 * alternate round by round. Prints, per file and plug-in, the median time of a call in
 * microseconds over all rounds and the answer. Builds natively (dlopen) and with mingw-w64.
 */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#if defined(_WIN32)
#include <windows.h>
/* The calling convention has to match the plug-in's export: on 32-bit x86 a __stdcall callee pops
   its own arguments, so a plain cdecl pointer would unbalance the stack. */
typedef int(__stdcall *IsSupportedFunction)(const char *name, UINT_PTR headerSource);
static void *LoadPlugin(const char *path) {
  HMODULE module = LoadLibraryA(path);
  return module != NULL ? (void *)GetProcAddress(module, "IsSupported") : NULL;
}
static double Now(void) {
  LARGE_INTEGER frequency, count;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&count);
  return (double)count.QuadPart * 1e6 / (double)frequency.QuadPart;
}
#else
#include <dlfcn.h>
#include <time.h>
typedef int (*IsSupportedFunction)(const char *name, uintptr_t headerSource);
/* The module handle is dropped and never closed, which keeps the returned function pointer valid
   until the process ends. */
static void *LoadPlugin(const char *path) {
  void *module = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  return module != NULL ? dlsym(module, "IsSupported") : NULL;
}
static double Now(void) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (double)now.tv_sec * 1e6 + (double)now.tv_nsec / 1e3;
}
#endif

enum { kMaxPlugins = 4, kMaxFiles = 64, kHeader = 2048 };

struct Plugin {
  const char *label;
  IsSupportedFunction isSupported;
};

struct File {
  const char *name;
  unsigned char header[kHeader];
};

/* Compares instead of subtracting, since a difference such as 0.4 us would become 0 when converted
   to int. */
static int CompareTimes(const void *a, const void *b) {
  double x = *(const double *)a, y = *(const double *)b;
  return x < y ? -1 : x > y;
}

int main(int argc, char **argv) {
  /* Static storage keeps the 64 headers of 2048 bytes (128 KiB) off the stack. */
  static struct Plugin plugins[kMaxPlugins];
  static struct File files[kMaxFiles];
  int pluginCount = 0, fileCount = 0;
  if (argc < 5) {
    fprintf(stderr, "usage: probe_bench CALLS ROUNDS -j LABEL PLUGIN [-j ...] FILE...\n");
    return 2;
  }
  int calls = atoi(argv[1]), rounds = atoi(argv[2]);
  for (int i = 3; i < argc; ++i) {
    if (strcmp(argv[i], "-j") == 0 && i + 2 < argc && pluginCount < kMaxPlugins) {
      plugins[pluginCount].label = argv[i + 1];
      plugins[pluginCount].isSupported = (IsSupportedFunction)LoadPlugin(argv[i + 2]);
      if (plugins[pluginCount].isSupported == NULL) {
        fprintf(stderr, "probe_bench: no IsSupported in %s\n", argv[i + 2]);
        return 1;
      }
      ++pluginCount;
      /* Steps over the label and the path; the loop's own increment then steps past the path to
         the next argument. */
      i += 2;
    } else if (fileCount < kMaxFiles) {
      FILE *stream = fopen(argv[i], "rb");
      if (stream == NULL) {
        fprintf(stderr, "probe_bench: cannot read %s\n", argv[i]);
        return 1;
      }
      /* A file shorter than 2048 bytes leaves zeros after its data, so the plug-in is handed a
         full-sized header either way. */
      memset(files[fileCount].header, 0, kHeader);
      if (fread(files[fileCount].header, 1, kHeader, stream) == 0) fprintf(stderr, "probe_bench: %s is empty\n", argv[i]);
      fclose(stream);
      files[fileCount++].name = argv[i];
    }
  }
  /* atoi gives 0 for text that is not a number, which this rejects too. Past this point each
     median has at least one sample. */
  if (calls < 1 || rounds < 1 || pluginCount == 0 || fileCount == 0) return 2;
  double *times = malloc(sizeof(double) * (size_t)calls * (size_t)rounds * kMaxPlugins * kMaxFiles);
  int answers[kMaxPlugins][kMaxFiles];
  if (times == NULL) return 1;
/* Sample n of plug-in p on file f. The stride uses kMaxFiles, not fileCount, so the allocation
   above is sized by the maxima as well. With 10 calls and 5 rounds, p = 1 and f = 2 start at (64 +
   2) * 50 = 3300, and their 50 samples lie side by side, as qsort needs. */
#define TIME_AT(p, f, n) times[(((size_t)(p) * kMaxFiles + (f)) * (size_t)calls * rounds) + (n)]
  for (int r = 0; r < rounds; ++r) {
    for (int p = 0; p < pluginCount; ++p) {
      for (int f = 0; f < fileCount; ++f) {
        for (int c = 0; c < calls; ++c) {
          double start = Now();
          /* Every call overwrites the answer, so the table shows the one from the last call. */
          answers[p][f] = plugins[p].isSupported(files[f].name, (uintptr_t)files[f].header);
          TIME_AT(p, f, (size_t)r * calls + c) = Now() - start;
        }
      }
    }
  }
  printf("%-28s", "file (us a call, answer)");
  for (int p = 0; p < pluginCount; ++p) printf(" %14s", plugins[p].label);
  if (pluginCount > 1) printf(" %8s", "ratio");
  printf("\n");
  double sums[kMaxPlugins] = {0};
  for (int f = 0; f < fileCount; ++f) {
    const char *base = files[f].name;
    for (const char *c = base; *c != 0; ++c) {
      if (*c == '/' || *c == '\\') base = c + 1;
    }
    printf("%-28s", base);
    double medians[kMaxPlugins];
    for (int p = 0; p < pluginCount; ++p) {
      size_t n = (size_t)calls * rounds;
      /* Sorting in place loses the round order, which nothing after this uses. */
      qsort(&TIME_AT(p, f, 0), n, sizeof(double), CompareTimes);
      medians[p] = n % 2 ? TIME_AT(p, f, n / 2) : (TIME_AT(p, f, n / 2 - 1) + TIME_AT(p, f, n / 2)) / 2;
      sums[p] += medians[p];
      printf(" %11.1f %2d", medians[p], answers[p][f]);
    }
    /* Compares the first two plug-ins only, first over second. The 1e-3 avoids a division by zero
       when the second median is 0. */
    if (pluginCount > 1) printf(" %8.1f", medians[0] / (medians[1] > 0 ? medians[1] : 1e-3));
    printf("\n");
  }
  printf("%-28s", "mean of the medians");
  for (int p = 0; p < pluginCount; ++p) printf(" %11.1f   ", sums[p] / fileCount);
  /* The file count cancels out, so this is the ratio of the two means, not the mean of the ratios
     above. */
  if (pluginCount > 1) printf(" %8.1f", sums[0] / (sums[1] > 0 ? sums[1] : 1e-3));
  printf("\n");
  free(times);
  return 0;
}
