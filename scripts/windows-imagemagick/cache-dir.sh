#!/bin/bash
# Prints the folder build.sh fills for a target (i686, x86_64, linux or
# linux-fuzz), for CMake and CTest to find it.
set -euo pipefail
. "$(dirname "$0")/common.sh"
check_arch "${1:-}"
KEY=$(compute_key)
echo "$CACHE_ROOT/imagemagick-$KEY/$1"
