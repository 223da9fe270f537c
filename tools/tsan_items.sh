#!/usr/bin/env bash
# The item loaders under ThreadSanitizer: builds build-tsan with KV_TSAN and
# runs the item-loading suites in it, the drawing ones under Xvfb. Not part
# of CI (a second full build).
#
#   bash tools/tsan_items.sh
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-4}
cmake -S . -B build-tsan -G Ninja -DKV_TSAN=ON
cmake --build build-tsan -j "$jobs" --target kv_tests kv_gl_tests resources
export TSAN_OPTIONS="halt_on_error=1" SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1
./build-tsan/kv_tests --gtest_filter='ItemLoading*'
cd build-tsan
cmake -DFROM=resources -DTO=gl-resources -P ../cmake/fresh_copy.cmake
cd gl-resources
SDL_VIDEODRIVER=x11 xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" ../kv_gl_tests \
    --gtest_filter='ItemsDrawTest.FourPlayers*:TextureTest.FourWorkers*'
