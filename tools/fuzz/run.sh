#!/usr/bin/env bash
# Builds every fuzz harness (tools/fuzz/fuzz_*.cpp) with clang's libFuzzer,
# AddressSanitizer and UndefinedBehaviorSanitizer against the program's own
# modules (build-fuzz, configured with KV_SANITIZE and KV_FUZZ), then runs
# each for a number of inputs, seeded from tools/fuzz/seeds/<name>/ and
# from tests/fixtures/<name>/ where the tests keep files for that parser.
#
#   bash tools/fuzz/run.sh                      # every harness, 1,000,000 runs
#   bash tools/fuzz/run.sh replay rules         # only fuzz_replay, fuzz_rules
#   FUZZ_RUNS=10000 bash tools/fuzz/run.sh      # fewer inputs
#   FUZZ_TIME=1200 bash tools/fuzz/run.sh       # at most 20 minutes each
#   FUZZ_NO_BUILD=1 bash tools/fuzz/run.sh NAME # no build: run what is built
#
# A harness that needs libFuzzer options of its own (longest input, closed
# output) keeps them in tools/fuzz/fuzz_<name>.flags.
#
# The corpus grows in build-fuzz/corpus/<name>/; a crash leaves its input
# in build-fuzz/crashes/<name>/ and the script ends with an error. Each
# harness reports its count of inputs and its time at the end. Not part of
# CI: a million inputs of every harness take far longer than a CI run.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
runs=${FUZZ_RUNS:-1000000}
max_time=${FUZZ_TIME:-0}
jobs=${FUZZ_JOBS:-$(nproc)}

names=()
for arg in "$@"; do
    name=${arg#fuzz_}
    name=${name%.cpp}
    [ -f "tools/fuzz/fuzz_$name.cpp" ] || { echo "no harness tools/fuzz/fuzz_$name.cpp" >&2; exit 2; }
    names+=("$name")
done
if [ ${#names[@]} -eq 0 ]; then
    for src in tools/fuzz/fuzz_*.cpp; do
        name=$(basename "$src" .cpp)
        names+=("${name#fuzz_}")
    done
fi

# FUZZ_NO_BUILD=1 runs what build-fuzz holds (several runs side by side).
if [ -z "${FUZZ_NO_BUILD:-}" ]; then
    bash tools/install-deps.sh
    # clang and its libFuzzer runtime: needed here only, not by CI.
    if ! command -v clang++ >/dev/null || ! dpkg-query -W libclang-rt-dev >/dev/null 2>&1; then
        apt-get install -y clang libclang-rt-dev
    fi
    cmake -S . -B build-fuzz -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
        -DKV_SANITIZE=ON -DKV_FUZZ=ON >/dev/null
    targets=()
    for name in "${names[@]}"; do targets+=("fuzz_$name"); done
    cmake --build build-fuzz -j "$jobs" --target "${targets[@]}"
fi

export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=1"
export LSAN_OPTIONS="suppressions=$root/tools/lsan.supp:print_suppressions=0"
export SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=dummy
summary=()
status=0
for name in "${names[@]}"; do
    corpus=build-fuzz/corpus/$name
    crashes=build-fuzz/crashes/$name
    mkdir -p "$corpus" "$crashes"
    seeds=()
    for dir in "tools/fuzz/seeds/$name" "tests/fixtures/$name"; do
        [ -d "$dir" ] && seeds+=("$dir")
    done
    # Each harness runs in a scratch folder of its own: some parsers read
    # and write files relative to the working folder.
    # In memory where there is a tmpfs: the file parsers write their input
    # as a file for every run.
    scratch=$(mktemp -d -p /dev/shm 2>/dev/null || mktemp -d)
    # A harness's own libFuzzer options: tools/fuzz/fuzz_<name>.flags, words
    # separated by blanks or lines, "#" lines are comments.
    flags=()
    if [ -f "tools/fuzz/fuzz_$name.flags" ]; then
        read -r -a flags <<<"$(grep -v '^#' "tools/fuzz/fuzz_$name.flags" | tr '\n' ' ')"
    fi
    start=$(date +%s.%N)
    log=build-fuzz/fuzz_$name.log
    set +e
    (cd "$scratch" && "$root/build-fuzz/fuzz_$name" -runs="$runs" -max_total_time="$max_time" \
        -artifact_prefix="$root/$crashes/" -print_final_stats=1 "${flags[@]}" \
        "$root/$corpus" "${seeds[@]/#/$root/}") >"$log" 2>&1
    rc=$?
    set -e
    end=$(date +%s.%N)
    rm -rf "$scratch"
    done_runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    line=$(printf '%-14s %10s inputs %8.1f s' "$name" "${done_runs:-?}" "$(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }')")
    if [ $rc -ne 0 ]; then
        line="$line  FAILED (exit $rc, see $log)"
        status=1
    fi
    echo "$line"
    summary+=("$line")
done
echo "---"
printf '%s\n' "${summary[@]}"
exit $status
