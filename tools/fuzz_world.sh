#!/usr/bin/env bash
# Fuzzes the world-file parser, the physics world built from its result
# and server-origin console lines (tools/fuzz/fuzz_world.cpp) with
# libFuzzer under AddressSanitizer and UndefinedBehaviorSanitizer, seeded
# from the shipped worlds: tools/fuzz/run.sh builds and runs it with the
# options of tools/fuzz/fuzz_world.flags. Not part of CI.
#   tools/fuzz_world.sh [runs]     (default 1000000)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
FUZZ_RUNS=${1:-1000000} exec bash "$root/tools/fuzz/run.sh" world
