#!/usr/bin/env bash
# Builds the Windows ImageMagick of both architectures (once per machine;
# cached outside the repository), side by side.
set -euo pipefail
exec bash "$(dirname "$0")/build-libraries.sh" i686 x86_64
