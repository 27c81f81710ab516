#!/usr/bin/env bash
# Every test: installs what is needed, builds the libraries of all targets
# (cached after the first run), builds each preset and runs its tests, then
# replays and briefly runs the fuzzers. Fails when any test fails.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-packages.sh
bash scripts/build-libraries.sh
for preset in native shipped asan tsan win32 win64; do
  echo "== $preset"
  cmake --preset "$preset"
  cmake --build --preset "$preset"
  ctest --preset "$preset"
done
echo "== fuzz"
# 10 s a target, about two minutes on two cores, so that a cold two-core
# machine stays within the hour. The search itself is the long run by hand
# (tests/fuzz/README.md).
bash scripts/run-fuzzers.sh 10
