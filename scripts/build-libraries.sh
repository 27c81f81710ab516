#!/usr/bin/env bash
# Builds ImageMagick for the given targets of scripts/windows-imagemagick/build.sh
# (i686, x86_64, linux, linux-fuzz; by default all four), once per machine and
# cached outside the repository, side by side. Each build runs as many jobs as
# there are cores (VELMORA_JOBS, by default all): the longest, the
# instrumented one, then has them all once the others are done.
#   build-libraries.sh [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."

targets=("$@")
[ ${#targets[@]} -ne 0 ] || targets=(i686 x86_64 linux linux-fuzz)

# The revisions first, once: every build's folder depends on them.
bash scripts/windows-imagemagick/select-revisions.sh
jobs=${VELMORA_JOBS:-$(nproc)}

logs=$(mktemp -d)
status=0
for target in "${targets[@]}"; do
  VELMORA_JOBS=$jobs bash scripts/windows-imagemagick/build.sh "$target" >"$logs/$target.log" 2>&1 &
done
for job in $(jobs -p); do wait "$job" || status=1; done
if [ $status -ne 0 ]; then
  tail -n 40 "$logs"/*.log >&2
  echo "build-libraries: ImageMagick did not build (logs in $logs)" >&2
  exit 1
fi
# Each build's time, or nothing when it was built already.
cat "$logs"/*.log | grep '^== \[.*\] done in' || true
rm -rf "$logs"
