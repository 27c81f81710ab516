/* Converts pictures to BMP through the MagickWand blob calls velmora uses.
   Built natively and for Windows, so the outputs can be compared byte for
   byte. Usage: check IN OUT [IN OUT]...  (one process: Wine starts slowly) */
#include <stdio.h>
#include <stdlib.h>
#if __has_include(<MagickWand/MagickWand.h>)
#include <MagickWand/MagickWand.h> /* ImageMagick 7 */
#else
#include <wand/MagickWand.h>
#endif

/* The caller owns the returned buffer and must free it. On NULL, *size may be unset, so test the
   pointer first. */
static unsigned char *read_file(const char *path, size_t *size)
{
  FILE *f = fopen(path, "rb");
  unsigned char *data = NULL;
  long n = 0;

  if (f == NULL)
    return NULL;
  /* An empty file gives n = 0 and stops the chain before malloc, so it counts as unreadable; a
     short read discards the buffer. */
  if (fseek(f, 0, SEEK_END) == 0 && (n = ftell(f)) > 0 &&
      fseek(f, 0, SEEK_SET) == 0 && (data = malloc((size_t) n)) != NULL &&
      fread(data, 1, (size_t) n, f) != (size_t) n) {
    free(data);
    data = NULL;
  }
  *size = (size_t) n;
  fclose(f);
  return data;
}

/* Always returns 1, so a caller can report the wand's error and set its status in one statement.
   Call it before the wand is destroyed, since the text comes from there. */
static int fail(MagickWand *wand, const char *path, const char *what)
{
  ExceptionType severity;
  char *text = MagickGetException(wand, &severity);

  fprintf(stderr, "%s: %s: %s\n", path, what, text != NULL ? text : "?");
  MagickRelinquishMemory(text);
  return 1;
}

static int convert(const char *in, const char *out_path)
{
  unsigned char *input, *blob;
  size_t input_size, blob_size = 0;
  MagickWand *wand;
  FILE *out;
  int status = 0;

  input = read_file(in, &input_size);
  if (input == NULL) {
    fprintf(stderr, "%s: cannot read\n", in);
    return 1;
  }
  wand = NewMagickWand();
  if (MagickReadImageBlob(wand, input, input_size) == MagickFalse)
    status = fail(wand, in, "MagickReadImageBlob");
  else if (MagickSetFormat(wand, "BMP") == MagickFalse)
    status = fail(wand, in, "MagickSetFormat");
  else if ((blob = MagickGetImageBlob(wand, &blob_size)) == NULL)
    status = fail(wand, in, "MagickGetImageBlob");
  else {
    out = fopen(out_path, "wb");
    if (out == NULL)
      status = 1;
    else {
      if (fwrite(blob, 1, blob_size, out) != blob_size)
        status = 1;
      /* Buffered bytes may reach the disk only at the close, so a full disk can first show here. */
      if (fclose(out) != 0)
        status = 1;
    }
    if (status != 0)
      fprintf(stderr, "%s: cannot write\n", out_path);
    /* The blob is the library's memory and goes back through its own call; input came from malloc
       and takes free. */
    MagickRelinquishMemory(blob);
  }
  DestroyMagickWand(wand);
  free(input);
  return status;
}

int main(int argc, char **argv)
{
  int i, status = 0;

  /* argc counts the program name, so whole pairs make it odd: IN OUT gives 3, while a third name
     gives 4 and is refused. */
  if (argc < 3 || argc % 2 != 1) {
    fprintf(stderr, "usage: check IN OUT [IN OUT]...\n");
    return 2;
  }
  MagickWandGenesis();
  /* A failed pair doesn't stop the later ones; the OR keeps its 1 for the exit status. */
  for (i = 1; i + 1 < argc; i += 2)
    status |= convert(argv[i], argv[i + 1]);
  MagickWandTerminus();
  return status;
}
