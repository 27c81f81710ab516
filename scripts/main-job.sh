#!/usr/bin/env bash
# The main job: installs what is needed, builds both Windows deliverables
# (velmora.spi, velmora.sph) and the native module, bundles the deliverables,
# and decodes a sample picture of the corpus through the module into
# build/sample.bmp.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-packages.sh
bash scripts/build-windows-library.sh
for preset in native win32 win64; do
  cmake --preset "$preset"
  cmake --build --preset "$preset"
done
bash scripts/make-bundles.sh

sample=../shared/corpus/pngsuite/png/basn6a08.png
build/native/tools/velmora-host decode build/native/velmora.so "$sample" build/sample.bmp
