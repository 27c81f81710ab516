# shellcheck shell=bash disable=SC2034
# Shared by the scripts of this folder; sourced, not run.
# Sets: HERE CACHE_ROOT SRC QUANTUM REVISIONS and helpers.

HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
CACHE_ROOT=${VELMORA_CACHE:-$HOME/.cache/velmora}
SRC=$CACHE_ROOT/src
# Bits per channel of the library's pixels: quantum-depth holds the choice;
# VELMORA_QUANTUM_DEPTH builds the other one beside it, for measuring.
QUANTUM=${VELMORA_QUANTUM_DEPTH:-$(cat "$HERE/quantum-depth")}
case $QUANTUM in
  8|16) ;;
  *) echo "error: quantum depth $QUANTUM: 8 or 16" >&2; exit 2 ;;
esac

# The targets: the Windows DLL of either architecture, and the Linux
# library, plain or instrumented for the fuzzers.
check_arch() {
  case "${1:-}" in
    i686|x86_64|linux|linux-fuzz) ;;
    *) echo "usage: $(basename "$0") i686|x86_64|linux|linux-fuzz" >&2; exit 2 ;;
  esac
}

# The package names of sources.txt, comments dropped.
source_packages() {
  sed -e 's/#.*//' -e '/^[[:space:]]*$/d' "$HERE/sources.txt" | awk '{ print $1 }'
}

# What select-revisions.sh took for this package list: lines
# "package revision newest", newest being the newest revision listed.
REVISIONS=$CACHE_ROOT/revisions-$(sha256sum < "$HERE/sources.txt" | cut -c1-12).txt

# The revision taken of one package.
revision_of() {
  awk -v p="$1" '$1 == p { print $2 }' "$REVISIONS"
}

# Anything that changes the result must be in this hash: the scripts, the
# patches, and the revisions taken (not the newest listed, which only
# changes what is written down).
compute_key() {
  if [ ! -f "$REVISIONS" ]; then
    echo "error: no revisions selected yet; run scripts/build-windows-library.sh" >&2
    return 1
  fi
  (
    cd "$HERE" || exit 1
    for f in sources.txt common.sh build.sh patches/*/*.patch; do
      printf '%s\n' "$f"
      cat "$f"
    done
    echo "quantum depth $QUANTUM"
    awk '{ print $1, $2 }' "$REVISIONS"
  ) | sha256sum | cut -c1-12
}
