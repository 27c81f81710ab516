/* peak_memory.c: the peak memory of one GetPicture, in a process of its own.
 *
 *   peak_memory.exe PLUGIN WARMUP_PICTURE PICTURE
 *
 * Decodes WARMUP_PICTURE first (the plug-in's and its library's start), then
 * PICTURE by name, and prints how far the process's peak working set and
 * peak private commit rose over what the process held before that call, in
 * MiB and as a multiple of the DIB's two blocks.
 */
#include <windows.h>
#include <psapi.h>
#include <stdio.h>

typedef int(__stdcall *GetPictureFunction)(LPCSTR, LONG_PTR, unsigned, HLOCAL *, HLOCAL *,
                                           FARPROC, LONG_PTR);

static int Decode(GetPictureFunction getPicture, const char *name, SIZE_T *dibSize) {
  HLOCAL header = NULL, bits = NULL;
  int result = getPicture(name, 0, 0, &header, &bits, NULL, 0);
  if (result == 0) {
    *dibSize = LocalSize(header) + LocalSize(bits);
    LocalFree(header);
    LocalFree(bits);
  }
  return result;
}

int main(int argc, char **argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: %s PLUGIN WARMUP_PICTURE PICTURE\n", argv[0]);
    return 2;
  }
  HMODULE plugin = LoadLibraryA(argv[1]);
  GetPictureFunction getPicture =
      plugin != NULL ? (GetPictureFunction)(void *)GetProcAddress(plugin, "GetPicture") : NULL;
  if (getPicture == NULL) {
    fprintf(stderr, "%s: no GetPicture\n", argv[1]);
    return 2;
  }
  SIZE_T dibSize = 0;
  if (Decode(getPicture, argv[2], &dibSize) != 0) return 2;
  PROCESS_MEMORY_COUNTERS before, after;
  GetProcessMemoryInfo(GetCurrentProcess(), &before, sizeof before);
  int result = Decode(getPicture, argv[3], &dibSize);
  GetProcessMemoryInfo(GetCurrentProcess(), &after, sizeof after);
  if (result != 0) {
    printf("%s %s: result %d\n", argv[1], argv[3], result);
    return 1;
  }
  double mib = 1024.0 * 1024.0;
  double workingSet = (double)(after.PeakWorkingSetSize - before.WorkingSetSize);
  double commit = (double)(after.PeakPagefileUsage - before.PagefileUsage);
  printf("%s %s: DIB %.1f MiB, peak working set +%.1f MiB (%.2fx), peak commit +%.1f MiB (%.2fx)\n",
         argv[1], argv[3], dibSize / mib, workingSet / mib, workingSet / dibSize, commit / mib,
         commit / dibSize);
  return 0;
}
