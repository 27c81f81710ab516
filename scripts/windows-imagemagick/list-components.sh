#!/bin/bash
# Prints COMPONENTS.txt for a library that build.sh made: each part of the
# DLL with the Debian source package and revision it was built from, its
# licence, and the fixes that Debian published after that revision (from
# known-gaps.txt). Usage: list-components.sh LIBRARY_FOLDER
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
library=${1:?usage: list-components.sh LIBRARY_FOLDER}
revisions=$library/revisions.txt
[ -f "$revisions" ] || { echo "error: $revisions is missing: not a library of build.sh" >&2; exit 1; }

echo "The parts of CORE_RL_wand_.dll (ImageMagick 7), built from Debian 13's source"
echo "packages, and from Debian 12's where no Debian 13 source can be downloaded."
echo "Their licences are in licenses/; what the build does about each known"
echo "unfixed fault is in scripts/windows-imagemagick/README.md of velmora's sources."
while IFS='|' read -r package what licence; do
  case $package in ''|'#'*) continue ;; esac
  revision=$(awk -v p="$package" '$1 == p { print $2 }' "$revisions")
  # The release it came from (trixie is Debian 13, bookworm Debian 12).
  release=$(awk -v p="$package" '$1 == p { print $4 }' "$revisions")
  case $release in
    trixie) release=" (Debian 13)" ;;
    bookworm) release=" (Debian 12)" ;;
    *) release= ;;
  esac
  case $package in
    mingw-w64|gcc-mingw-w64) revision="$(awk -v p="$package" '$1 == p { print $2 }' "$revisions") (Debian's cross-compiler)" ;;
  esac
  [ -n "$revision" ] || { echo "error: no revision of $package in $revisions" >&2; exit 1; }
  gaps=$(awk -v p="$package" -v r="${revision%% *}" '$1 == p && $2 == r { for (i = 4; i <= NF; i++) printf "%s%s", (i > 4 ? " " : ""), $i }' "$HERE/known-gaps.txt")
  echo
  echo "$what"
  echo "  source package: $package $revision$release"
  echo "  licence: $licence"
  if [ -n "$gaps" ]; then
    echo "  fixed after this revision, not in it:"
    echo "$gaps" | fold -s -w 72 | sed -e 's/^/    /' -e 's/ *$//'
  else
    echo "  fixed after this revision, not in it: none known"
  fi
done < "$HERE/licences.txt"
