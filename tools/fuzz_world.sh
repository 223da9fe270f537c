#!/usr/bin/env bash
# Fuzzes the world-file parser, the physics world built from its result
# and server-origin console lines (tools/fuzz/fuzz_world.cpp) with
# libFuzzer under AddressSanitizer and UndefinedBehaviorSanitizer, seeded
# from the shipped worlds. Not part of CI.
#   tools/fuzz_world.sh [runs]     (default 1000000)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-1000000}
if [ -x "$root/tools/fuzz/run.sh" ]; then
    exec "$root/tools/fuzz/run.sh" world -runs="$runs"
fi
out="$root/build-fuzz"
cmake -S "$root" -B "$out" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DKV_SANITIZE=ON -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link" >/dev/null
cmake --build "$out" -j4 --target kvcore
# The libraries the program links, as CMake found them.
libs=$(grep -m1 'LINK_LIBRARIES = libkvcore.a' "$out/build.ninja" | sed 's/.*libkvcore\.a//')
clang++ -std=c++17 -g -O1 -fsanitize=fuzzer,address,undefined -I"$root/src" \
    "$root/tools/fuzz/fuzz_world.cpp" "$out/libkvcore.a" $libs -o "$out/fuzz_world"
mkdir -p "$out/corpus_world" "$out/fuzz_world_run"
# The program's files (logs, redirects) land in a scratch folder.
cd "$out/fuzz_world_run"
# -close_fd_mask=2: the log's refusals stay out of libFuzzer's report.
UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 ./fuzz_world -runs="$runs" -max_len=4096 \
    -close_fd_mask=2 \
    -print_funcs=0 ../corpus_world "$root/tools/fuzz/seeds/world"
