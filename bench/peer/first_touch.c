/* first_touch.c: what a fresh block of a DIB's size costs under Wine before
 * any pixel is in it.
 *
 *   first_touch.exe MEBIBYTES ROUNDS
 *
 * Per round, with and without LMEM_ZEROINIT: LocalAlloc, one write to each
 * 4 KiB page (the first touch), a memset of the whole block once touched,
 * LocalFree. Prints the medians in ms.
 */
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "bench_clock.h"

int main(int argc, char **argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: %s MEBIBYTES ROUNDS\n", argv[0]);
    return 2;
  }
  SIZE_T size = (SIZE_T)atoi(argv[1]) << 20;
  int rounds = atoi(argv[2]);
  double *times = malloc(4 * rounds * sizeof *times);
  for (int zeroed = 0; zeroed < 2; ++zeroed) {
    for (int r = 0; r < rounds; ++r) {
      double start = Now();
      unsigned char *block = LocalAlloc(zeroed ? LPTR : LMEM_FIXED, size);
      if (block == NULL) return 1;
      double allocated = Now();
      for (SIZE_T i = 0; i < size; i += 4096) block[i] = 1;
      double touched = Now();
      memset(block, 2, size);
      double filled = Now();
      LocalFree(block);
      double freed = Now();
      times[r] = allocated - start;
      times[rounds + r] = touched - allocated;
      times[2 * rounds + r] = filled - touched;
      times[3 * rounds + r] = freed - filled;
    }
    printf("%s %s MiB: alloc %.2f  first touch %.2f  fill %.2f  free %.2f ms\n",
           zeroed ? "LMEM_ZEROINIT" : "LMEM_FIXED   ", argv[1], Median(times, rounds),
           Median(times + rounds, rounds), Median(times + 2 * rounds, rounds), Median(times + 3 * rounds, rounds));
  }
  return 0;
}
