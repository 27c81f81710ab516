/* bare_read.c: the library's read alone under Wine, against GetPicture on
 * the same bytes in memory, alternating in one process.
 *
 *   bare_read.exe PLUGIN ROUNDS PICTURE...
 *
 * PLUGIN's folder holds the CORE_RL_wand_.dll that it loads; this program
 * loads the same DLL and times NewMagickWand, MagickReadImageBlob and
 * DestroyMagickWand. Prints per picture the median ms of each and their
 * ratio: what velmora adds to the decode (the ping for the limits, the rows
 * exported into the host's block, its blocks).
 */
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "bench_clock.h"

typedef int(__stdcall *GetPictureFunction)(const void *, LONG_PTR, unsigned, HLOCAL *, HLOCAL *,
                                           FARPROC, LONG_PTR);
typedef void *(*NewWandFunction)(void);
typedef void *(*DestroyWandFunction)(void *);
typedef int (*ReadBlobFunction)(void *, const void *, size_t);
typedef void (*GenesisFunction)(void);

int main(int argc, char **argv) {
  if (argc < 4) {
    fprintf(stderr, "usage: %s PLUGIN ROUNDS PICTURE...\n", argv[0]);
    return 2;
  }
  HMODULE plugin = LoadLibraryA(argv[1]);
  char library[MAX_PATH];
  strcpy(library, argv[1]);
  char *slash = strrchr(library, '\\');
  if (slash == NULL) slash = strrchr(library, '/');
  strcpy(slash != NULL ? slash + 1 : library, "CORE_RL_wand_.dll");
  HMODULE wand = LoadLibraryA(library);
  if (plugin == NULL || wand == NULL) {
    fprintf(stderr, "cannot load %s or %s\n", argv[1], library);
    return 2;
  }
  GetPictureFunction getPicture = (GetPictureFunction)(void *)GetProcAddress(plugin, "GetPicture");
  NewWandFunction newWand = (NewWandFunction)(void *)GetProcAddress(wand, "NewMagickWand");
  DestroyWandFunction destroyWand = (DestroyWandFunction)(void *)GetProcAddress(wand, "DestroyMagickWand");
  ReadBlobFunction readBlob = (ReadBlobFunction)(void *)GetProcAddress(wand, "MagickReadImageBlob");
  int rounds = atoi(argv[2]);
  double *velmora = malloc(rounds * sizeof *velmora), *bare = malloc(rounds * sizeof *bare);
  printf("%-22s %10s %10s %7s\n", "picture", "velmora", "bare read", "ratio");
  for (int p = 3; p < argc; ++p) {
    FILE *file = fopen(argv[p], "rb");
    if (file == NULL) return 2;
    fseek(file, 0, SEEK_END);
    long size = ftell(file);
    fseek(file, 0, SEEK_SET);
    unsigned char *bytes = malloc(size);
    if (fread(bytes, 1, size, file) != (size_t)size) return 2;
    fclose(file);
    for (int r = -1; r < rounds; ++r) {  /* round -1 starts the library and the coders */
      HLOCAL header = NULL, bits = NULL;
      double start = Now();
      int result = getPicture(bytes, size, 1, &header, &bits, NULL, 0);
      double middle = Now();
      if (result == 0) {
        LocalFree(header);
        LocalFree(bits);
      }
      double second = Now();
      void *w = newWand();
      int read = readBlob(w, bytes, size);
      destroyWand(w);
      double end = Now();
      if (result != 0 || !read) {
        fprintf(stderr, "%s: result %d, bare read %d\n", argv[p], result, read);
        return 1;
      }
      if (r >= 0) {
        velmora[r] = middle - start;
        bare[r] = end - second;
      }
    }
    const char *name = strrchr(argv[p], '/');
    double v = Median(velmora, rounds), b = Median(bare, rounds);
    printf("%-22s %10.1f %10.1f %7.2f\n", name != NULL ? name + 1 : argv[p], v, b, v / b);
    free(bytes);
  }
  return 0;
}
