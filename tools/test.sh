#!/usr/bin/env bash
# Installs the dependencies, builds everything and runs every test suite.
# Suites that draw run under a virtual X server with Mesa's software
# renderer; sound uses SDL's dummy driver.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
jobs=$(nproc)
cmake -S . -B build -G Ninja
cmake --build build -j "$jobs"
export SDL_AUDIODRIVER=dummy
export LIBGL_ALWAYS_SOFTWARE=1
cd build
xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" ctest --output-on-failure -j "$jobs" "$@"
