#!/bin/bash
# Prints the folder build.sh fills for ARCH (for CMake/CTest to find it).
set -euo pipefail
. "$(dirname "$0")/common.sh"
check_arch "${1:-}"
KEY=$(compute_key)
echo "$CACHE_ROOT/imagemagick-$KEY/$1"
