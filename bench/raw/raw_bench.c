/* Times the shipped library's read of a camera raw in memory, as the DNG
 * coder develops it with each of LibRaw's demosaics, against the read of a
 * JPEG of the same size; and the ping that velmora's size check makes.
 * Usage: raw_bench RAW JPEG REPEATS
 * Prints one line per case: its name and the fastest of REPEATS reads
 * after an untimed one, in milliseconds. */
#include <MagickWand/MagickWand.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static double Now(void) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

static unsigned char *ReadWhole(const char *path, size_t *size) {
  FILE *file = fopen(path, "rb");
  if (file == NULL) return NULL;
  fseek(file, 0, SEEK_END);
  *size = (size_t)ftell(file);
  rewind(file);
  unsigned char *bytes = malloc(*size);
  if (bytes != NULL && fread(bytes, 1, *size, file) != *size) {
    free(bytes);
    bytes = NULL;
  }
  fclose(file);
  return bytes;
}

/* One read (or ping) of the bytes; the format and the demosaic as given. */
static double Once(const unsigned char *bytes, size_t size, const char *format,
                   const char *quality, int ping) {
  MagickWand *wand = NewMagickWand();
  if (format != NULL) MagickSetFormat(wand, format);
  if (quality != NULL) MagickSetOption(wand, "dng:interpolation-quality", quality);
  double start = Now();
  MagickBooleanType done = ping ? MagickPingImageBlob(wand, bytes, size)
                                : MagickReadImageBlob(wand, bytes, size);
  double elapsed = Now() - start;
  if (done == MagickFalse || MagickGetImageWidth(wand) == 0) {
    fprintf(stderr, "raw_bench: the %s read failed\n", format != NULL ? format : "JPEG");
    exit(1);
  }
  DestroyMagickWand(wand);
  return elapsed;
}

static void Case(const char *name, const unsigned char *bytes, size_t size, const char *format,
                 const char *quality, int ping, int repeats) {
  double best = Once(bytes, size, format, quality, ping);
  for (int i = 0; i < repeats; ++i) {
    double t = Once(bytes, size, format, quality, ping);
    if (t < best) best = t;
  }
  printf("%s\t%.1f\n", name, best);
  fflush(stdout);
}

int main(int argc, char **argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: raw_bench RAW JPEG REPEATS\n");
    return 2;
  }
  int repeats = atoi(argv[3]);
  size_t rawSize = 0, jpegSize = 0;
  unsigned char *raw = ReadWhole(argv[1], &rawSize), *jpeg = ReadWhole(argv[2], &jpegSize);
  if (raw == NULL || jpeg == NULL) {
    fprintf(stderr, "raw_bench: cannot read the pictures\n");
    return 1;
  }
  MagickWandGenesis();
  /* LibRaw's user_qual: -1 its default (AHD); 0 linear, 1 VNG, 2 PPG, 3 AHD,
     4 DCB, 11 DHT, 12 AAHD. */
  static const char *const qualities[][2] = {
      {"raw default (AHD)", NULL}, {"raw linear (0)", "0"}, {"raw VNG (1)", "1"},
      {"raw PPG (2)", "2"},        {"raw AHD (3)", "3"},    {"raw DCB (4)", "4"},
      {"raw DHT (11)", "11"},      {"raw AAHD (12)", "12"}};
  Case("jpeg", jpeg, jpegSize, NULL, NULL, 0, repeats);
  Case("raw ping (size check)", raw, rawSize, "DNG", NULL, 1, repeats);
  for (size_t i = 0; i < sizeof qualities / sizeof *qualities; ++i) {
    Case(qualities[i][0], raw, rawSize, "DNG", qualities[i][1], 0, repeats);
  }
  MagickWandTerminus();
  free(raw);
  free(jpeg);
  return 0;
}
