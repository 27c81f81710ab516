#!/usr/bin/env bash
# Builds the Windows ImageMagick of both architectures (once per machine;
# cached outside the repository), side by side.
set -euo pipefail
cd "$(dirname "$0")/.."

logs=$(mktemp -d)
status=0
for arch in i686 x86_64; do
  bash scripts/windows-imagemagick/build.sh "$arch" >"$logs/$arch.log" 2>&1 &
done
for job in $(jobs -p); do wait "$job" || status=1; done
if [ $status -ne 0 ]; then
  tail -n 40 "$logs"/*.log >&2
  echo "build-windows-library: the Windows ImageMagick did not build (logs in $logs)" >&2
  exit 1
fi
# Each build's time, or nothing when it was built already.
cat "$logs"/*.log | grep '^== \[.*\] done in' || true
rm -rf "$logs"
