#!/usr/bin/env bash
# Fuzzes the game server's lines as the client reads them (the framing of
# the connection and the live handlers of the dispatcher) with libFuzzer
# under AddressSanitizer and UndefinedBehaviorSanitizer, seeded from
# tools/fuzz/seeds/server_lines/. Not part of CI.
# Usage: tools/fuzz_server_lines.sh [runs]   (default 1,000,000)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
FUZZ_RUNS=${1:-${FUZZ_RUNS:-1000000}} exec bash "$here/fuzz/run.sh" server_lines
