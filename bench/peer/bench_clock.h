/* bench_clock.h: the clock and the median that this folder's Windows bench
 * programs share (each is one file that run.sh compiles on its own). */
#pragma once

#include <windows.h>
#include <stdlib.h>

static double Now(void) {
  LARGE_INTEGER frequency, counter;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&counter);
  return counter.QuadPart * 1000.0 / frequency.QuadPart;
}

static int CompareTimes(const void *a, const void *b) {
  double x = *(const double *)a, y = *(const double *)b;
  return x < y ? -1 : x > y;
}

/* Sorts the values in place. */
static double Median(double *values, int count) {
  qsort(values, count, sizeof *values, CompareTimes);
  return count % 2 ? values[count / 2] : (values[count / 2 - 1] + values[count / 2]) / 2;
}
