#include "image/security_policy.h"

#include "image/wand_library.h"

namespace {

// Coders that read or write other files, run scripts, fetch URLs, show
// windows or start programs, and the Ghostscript formats, which the library
// hands to an external program (PCL to GhostPCL, whose reader, pinged,
// also runs on past any sensible time for a few bytes; EPT too, PostScript
// with a TIFF preview, whose reader also leaks on a truncated header). "@" paths read a list of
// file names from a file, and the pixel cache (MPC, CACHE) reads the file
// beside it. The video formats go to ffmpeg. No delegate program may be
// started at all. The library draws SVG through MVG, so SVG cannot decode
// under this policy: it is refused at once, which also keeps the library
// from leaving its temporary copies behind.
#define VELMORA_DENIED_CODERS                                            \
  "  <policy domain=\"coder\" rights=\"none\" pattern=\"MVG\"/>\n"       \
  "  <policy domain=\"coder\" rights=\"none\" pattern=\"SVG\"/>\n"       \
  "  <policy domain=\"coder\" rights=\"none\" pattern=\"SVGZ\"/>\n"      \
  "  <policy domain=\"coder\" rights=\"none\" pattern=\"MSVG\"/>\n"      \
  "  <policy domain=\"coder\" rights=\"none\" pattern=\"MSL\"/>\n"       \
  "  <policy domain=\"coder\" rights=\"none\" pattern=\"EPHEMERAL\"/>\n" \
  "  <policy domain=\"coder\" rights=\"none\" pattern=\"TEXT\"/>\n"      \
  "  <policy domain=\"coder\" rights=\"none\" pattern=\"URL\"/>\n"       \
  "  <policy domain=\"coder\" rights=\"none\" pattern=\"HTTP\"/>\n"      \
  "  <policy domain=\"coder\" rights=\"none\" pattern=\"HTTPS\"/>\n"     \
  "  <policy domain=\"coder\" rights=\"none\" pattern=\"FTP\"/>\n"       \
  "  <policy domain=\"coder\" rights=\"none\" pattern=\"SHOW\"/>\n"      \
  "  <policy domain=\"coder\" rights=\"none\" pattern=\"WIN\"/>\n"       \
  "  <policy domain=\"coder\" rights=\"none\" pattern=\"PLT\"/>\n"       \
  "  <policy domain=\"coder\" rights=\"none\" pattern=\"PS\"/>\n"        \
  "  <policy domain=\"coder\" rights=\"none\" pattern=\"PS2\"/>\n"       \
  "  <policy domain=\"coder\" rights=\"none\" pattern=\"PS3\"/>\n"       \
  "  <policy domain=\"coder\" rights=\"none\" pattern=\"EPS\"/>\n"       \
  "  <policy domain=\"coder\" rights=\"none\" pattern=\"EPI\"/>\n"       \
  "  <policy domain=\"coder\" rights=\"none\" pattern=\"EPSF\"/>\n"      \
  "  <policy domain=\"coder\" rights=\"none\" pattern=\"EPSI\"/>\n"      \
  "  <policy domain=\"coder\" rights=\"none\" pattern=\"EPT\"/>\n"       \
  "  <policy domain=\"coder\" rights=\"none\" pattern=\"EPT2\"/>\n"      \
  "  <policy domain=\"coder\" rights=\"none\" pattern=\"EPT3\"/>\n"      \
  "  <policy domain=\"coder\" rights=\"none\" pattern=\"PDF\"/>\n"       \
  "  <policy domain=\"coder\" rights=\"none\" pattern=\"XPS\"/>\n"       \
  "  <policy domain=\"coder\" rights=\"none\" pattern=\"PCL\"/>\n"       \
  "  <policy domain=\"coder\" rights=\"none\" pattern=\"MPC\"/>\n"       \
  "  <policy domain=\"coder\" rights=\"none\" pattern=\"CACHE\"/>\n"     \
  "  <policy domain=\"coder\" rights=\"none\" pattern=\"VIDEO\"/>\n"     \
  "  <policy domain=\"coder\" rights=\"none\" pattern=\"3GP\"/>\n"       \
  "  <policy domain=\"coder\" rights=\"none\" pattern=\"3G2\"/>\n"       \
  "  <policy domain=\"coder\" rights=\"none\" pattern=\"APNG\"/>\n"      \
  "  <policy domain=\"coder\" rights=\"none\" pattern=\"AVI\"/>\n"       \
  "  <policy domain=\"coder\" rights=\"none\" pattern=\"FLV\"/>\n"       \
  "  <policy domain=\"coder\" rights=\"none\" pattern=\"MKV\"/>\n"       \
  "  <policy domain=\"coder\" rights=\"none\" pattern=\"MOV\"/>\n"       \
  "  <policy domain=\"coder\" rights=\"none\" pattern=\"MPEG\"/>\n"      \
  "  <policy domain=\"coder\" rights=\"none\" pattern=\"MPG\"/>\n"       \
  "  <policy domain=\"coder\" rights=\"none\" pattern=\"MP4\"/>\n"       \
  "  <policy domain=\"coder\" rights=\"none\" pattern=\"M2V\"/>\n"       \
  "  <policy domain=\"coder\" rights=\"none\" pattern=\"M4V\"/>\n"       \
  "  <policy domain=\"coder\" rights=\"none\" pattern=\"WEBM\"/>\n"      \
  "  <policy domain=\"coder\" rights=\"none\" pattern=\"WMV\"/>\n"       \
  "  <policy domain=\"path\" rights=\"none\" pattern=\"@*\"/>\n"         \
  "  <policy domain=\"delegate\" rights=\"none\" pattern=\"*\"/>\n"

// The limits. A decoded picture lives in the library's pixel cache at 8
// bytes a pixel (16 bits for each of four channels), some readers hold two
// copies, and the BMP that is cut into the host's blocks comes on top: the
// area bounds what a picture may cost. What exceeds the memory limit goes to
// a cache file on disk, which the library removes when the picture is done;
// the disk limit bounds it. The list length stops files of endless frames.
#define VELMORA_RESOURCE(name, value) \
  "  <policy domain=\"resource\" name=\"" name "\" value=\"" value "\"/>\n"

// 64-bit hosts: pictures up to 16384 x 16384 (2 GiB of pixel cache for each
// copy, and a BMP of up to 1 GiB) decode; either side may reach 32768 when
// the other is smaller. A library that can't tell the machine's memory
// takes 2 GiB as its memory limit, and the policy only lowers it.
const char kPolicy64[] =
    "<policymap>\n" VELMORA_DENIED_CODERS
    VELMORA_RESOURCE("width", "32768")
    VELMORA_RESOURCE("height", "32768")
    VELMORA_RESOURCE("area", "268435456")
    VELMORA_RESOURCE("memory", "3GiB")
    VELMORA_RESOURCE("map", "3GiB")
    VELMORA_RESOURCE("disk", "8GiB")
    VELMORA_RESOURCE("list-length", "4096")
    "</policymap>\n";

// 32-bit hosts have 2 GiB of address space in all, shared with the host:
// pictures up to 8192 x 8192 (512 MiB of pixel cache for each copy, and a
// BMP of up to 256 MiB), either side up to 16384.
const char kPolicy32[] =
    "<policymap>\n" VELMORA_DENIED_CODERS
    VELMORA_RESOURCE("width", "16384")
    VELMORA_RESOURCE("height", "16384")
    VELMORA_RESOURCE("area", "67108864")
    VELMORA_RESOURCE("memory", "256MiB")
    VELMORA_RESOURCE("map", "256MiB")
    VELMORA_RESOURCE("disk", "2GiB")
    VELMORA_RESOURCE("list-length", "1024")
    "</policymap>\n";

}  // namespace

uint64_t LargestPictureArea() { return sizeof(void*) == 4 ? 8192ull * 8192 : 16384ull * 16384; }

bool ApplySecurityPolicy() {
  // Reached by name: an older library without the call still loads the
  // module, and its own policy file must then hold the line.
  MagickBooleanType (*setSecurityPolicy)(MagickWand*, const char*) = nullptr;
  if (!ResolveFunction(WandLibraryModule(), "MagickSetSecurityPolicy", &setSecurityPolicy)) return false;
  MagickWand* wand = wandLibrary.NewMagickWand();
  if (wand == nullptr) return false;
  MagickBooleanType applied = setSecurityPolicy(wand, sizeof(void*) == 4 ? kPolicy32 : kPolicy64);
  wandLibrary.DestroyMagickWand(wand);
  return applied != MagickFalse;
}
