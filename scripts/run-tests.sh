#!/usr/bin/env bash
# Every test: installs what is needed, builds each preset and runs its tests.
# Fails when any test fails.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-packages.sh
for preset in native asan; do
  echo "== $preset"
  cmake --preset "$preset"
  cmake --build --preset "$preset"
  ctest --preset "$preset"
done
