/* Windows only: path policies match the resolved path (realpath_utf8), so a
   policy denying a picture's full path must stop a read by relative path.
   Copies IN to a non-ASCII name to cover the UTF-8 round trip.
   Usage: policy-path IN   (IN relative, in the current folder tree) */
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#if __has_include(<MagickWand/MagickWand.h>)
#include <MagickWand/MagickWand.h> /* ImageMagick 7 */
#else
#include <wand/MagickWand.h>
#endif

static const wchar_t copy_w[] = L"policy-caf\u00e9.png";
static const char copy_utf8[] = "policy-caf\xc3\xa9.png";

static int copy_file(const char *from)
{
  FILE *in = fopen(from, "rb"), *out = _wfopen(copy_w, L"wb");
  char buffer[4096];
  size_t n;
  int ok = in != NULL && out != NULL;

  while (ok && (n = fread(buffer, 1, sizeof buffer, in)) > 0)
    ok = fwrite(buffer, 1, n, out) == n;
  if (in != NULL)
    fclose(in);
  if (out != NULL && fclose(out) != 0)
    ok = 0;
  return ok;
}

static int readable(const char *path)
{
  MagickWand *wand = NewMagickWand();
  MagickBooleanType ok = MagickReadImage(wand, path);

  DestroyMagickWand(wand);
  return ok != MagickFalse;
}

int main(int argc, char **argv)
{
  wchar_t full_w[MAX_PATH];
  char full[3 * MAX_PATH], pattern[12 * MAX_PATH], policy[13 * MAX_PATH];
  char *p, *q;
  MagickWand *wand;
  int status = 0;

  if (argc != 2 || !copy_file(argv[1]) ||
      GetFullPathNameW(copy_w, MAX_PATH, full_w, NULL) == 0 ||
      WideCharToMultiByte(CP_UTF8, 0, full_w, -1, full, sizeof full, NULL,
                          NULL) == 0) {
    fprintf(stderr, "usage: policy-path IN (IN must be readable)\n");
    return 2;
  }
  /* ImageMagick 7 matches a Windows path with each backslash, in the path
     and in the pattern, taken as a slash: the pattern is written so. */
  for (p = full, q = pattern; *p != '\0'; p++)
    *q++ = *p == '\\' ? '/' : *p;
  *q = '\0';
  snprintf(policy, sizeof policy,
           "<policymap><policy domain=\"path\" rights=\"none\" "
           "pattern=\"%s\"/></policymap>", pattern);

  MagickWandGenesis();
  if (!readable(copy_utf8)) {
    fprintf(stderr, "policy-path: %s unreadable before the policy\n", full);
    status = 1;
  }
  wand = NewMagickWand();
  if (MagickSetSecurityPolicy(wand, policy) == MagickFalse) {
    fprintf(stderr, "policy-path: policy refused\n");
    status = 1;
  }
  DestroyMagickWand(wand);
  if (readable(copy_utf8)) {
    fprintf(stderr, "policy-path: relative %s read despite the policy on %s\n",
            copy_utf8, full);
    status = 1;
  }
  if (readable(full)) {
    fprintf(stderr, "policy-path: %s read despite the policy\n", full);
    status = 1;
  }
  MagickWandTerminus();
  _wremove(copy_w);
  if (status == 0)
    printf("policy-path: %s denied by full and relative path\n", full);
  return status;
}
