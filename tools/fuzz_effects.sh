#!/usr/bin/env bash
# Fuzzes hair and flame item lines through what the figures do with them
# (tools/fuzz/fuzz_effects.cpp): the hair placed and stepped, the strands'
# tubes extruded and the flames stepped, with libFuzzer under
# AddressSanitizer and UndefinedBehaviorSanitizer. Not part of CI.
#   tools/fuzz_effects.sh [runs]     (default 1000000)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-1000000}
FUZZ_RUNS=$runs exec "$root/tools/fuzz/run.sh" effects
