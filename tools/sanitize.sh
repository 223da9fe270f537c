#!/usr/bin/env bash
# The sanitizer pass: builds build-san with AddressSanitizer,
# UndefinedBehaviorSanitizer and LeakSanitizer, runs every CTest suite in
# it, then each test program once more in a single process in shuffled
# order, which shows a test that leaves global state behind.
#
#   bash tools/sanitize.sh             # everything
#   bash tools/sanitize.sh -L unit     # arguments go to ctest
#
# Not part of CI (.ci/run): on two cores the sanitizer build alone takes
# about as long as CI may take in all (about 17 minutes with -j2, against
# 10 for the normal build), and its suites run three to four times slower.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
jobs=${SAN_JOBS:-$(nproc)}
cmake -S . -B build-san -G Ninja -DKV_SANITIZE=ON
cmake --build build-san -j "$jobs"

export SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1
# The X server lives for the whole run ("-noreset": it would otherwise reset
# each time its last client leaves, and a test starting then finds none), and
# the drawing suites fail when they cannot reach it rather than let SDL fall
# back to another video driver, whose libraries leak.
export LSAN_OPTIONS="suppressions=$PWD/tools/lsan.supp:print_suppressions=0"
# Undefined behaviour ends the test that shows it, as any other finding.
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# Mesa's driver and GLX library are unloaded when the display closes, and
# what they hold would be reported without a library name to suppress it
# by: preloaded, they stay. They then come before the sanitizer runtime.
export ASAN_OPTIONS="verify_asan_link_order=0"
lib=/usr/lib/$(gcc -print-multiarch)
preload=""
for so in "$lib/dri/swrast_dri.so" "$lib/libGLX_mesa.so.0"; do
    if [ -e "$so" ]; then preload="${preload:+$preload:}$so"; fi
done

cd build-san
xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" env LD_PRELOAD="$preload" \
    ctest --output-on-failure -j "$jobs" "$@"
XDG_DATA_HOME=$(mktemp -d) ./kv_tests --gtest_shuffle --gtest_brief=1
# In a copy of the resources, as under ctest: what the tests save stays out
# of the folder the program plays from.
cmake -DFROM=resources -DTO=gl-resources -P ../cmake/fresh_copy.cmake
(cd gl-resources && xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" env LD_PRELOAD="$preload" \
    SDL_VIDEODRIVER=x11 ../kv_gl_tests --gtest_shuffle --gtest_brief=1)
