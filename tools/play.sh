#!/usr/bin/env bash
# Installs the dependencies, builds the game and starts it on its bundled
# default data.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
cmake -S . -B build -G Ninja
cmake --build build -j "$(nproc)" --target kavoslam
exec ./build/kavoslam "$@"
