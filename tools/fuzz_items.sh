#!/usr/bin/env bash
# Fuzzes the item readers (tools/fuzz/fuzz_items.cpp: item lines, item
# files, the flame cache and the equipment file) with libFuzzer under
# AddressSanitizer and UndefinedBehaviorSanitizer, seeded from the shipped
# item files. Not part of CI.
#   tools/fuzz_items.sh [runs]     (default 1000000)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
FUZZ_RUNS=${1:-1000000} exec bash "$root/tools/fuzz/run.sh" items
