#!/usr/bin/env bash
# Every test: installs what is needed, builds each preset and runs its tests,
# then replays and briefly runs the fuzzers. Fails when any test fails.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-packages.sh
bash scripts/build-windows-library.sh
for preset in native asan tsan win32 win64; do
  echo "== $preset"
  cmake --preset "$preset"
  cmake --build --preset "$preset"
  ctest --preset "$preset"
done
echo "== fuzz"
bash scripts/run-fuzzers.sh 30
