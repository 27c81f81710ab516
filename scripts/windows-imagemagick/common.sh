# shellcheck shell=bash disable=SC2034
# Shared by build.sh and cache-dir.sh; sourced, not run.
# Sets: HERE SUITE CACHE_ROOT KEY and helpers.

HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
SUITE=bookworm
CACHE_ROOT=${VELMORA_CACHE:-$HOME/.cache/velmora}

check_arch() {
  case "${1:-}" in
    i686|x86_64) ;;
    *) echo "usage: $(basename "$0") i686|x86_64" >&2; exit 2 ;;
  esac
}

# Lines "package version" of sources.txt, comments dropped.
source_list() {
  sed -e 's/#.*//' -e '/^[[:space:]]*$/d' "$HERE/sources.txt"
}

# Anything that changes the result must be in this hash.
compute_key() {
  (
    cd "$HERE" || exit 1
    for f in sources.txt common.sh build.sh patches/*.patch; do
      printf '%s\n' "$f"
      cat "$f"
    done
  ) | sha256sum | cut -c1-12
}

KEY=$(compute_key)
