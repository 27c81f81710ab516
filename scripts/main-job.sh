#!/usr/bin/env bash
# The main job: installs what is needed, builds the module, and decodes a
# sample picture of the corpus through it into build/sample.bmp.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-packages.sh
cmake --preset native
cmake --build --preset native

sample=../shared/corpus/pngsuite/png/basn6a08.png
build/native/tools/velmora-host decode build/native/velmora.so "$sample" build/sample.bmp
