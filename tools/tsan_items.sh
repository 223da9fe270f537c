#!/usr/bin/env bash
# The item loaders under ThreadSanitizer: builds build-tsan with KV_TSAN and
# runs the item-loading suites in it. Not part of CI (a second full build).
#
#   bash tools/tsan_items.sh
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-4}
cmake -S . -B build-tsan -G Ninja -DKV_TSAN=ON
cmake --build build-tsan -j "$jobs" --target kv_tests
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"
SDL_AUDIODRIVER=dummy ./build-tsan/kv_tests --gtest_filter='ItemLoading*'
