#!/bin/bash
# Instructions of a benchmark's code measured and of its baseline, under
# callgrind: the benchmark runs twice, once collecting only its measured
# parts (KVBENCH_COUNT=measured) and once only its baseline's, and each
# total is divided by the number of times its part ran. The counts do not
# depend on the machine's load.
#   bench/count_instructions.sh build/bench_items --benchmark_filter=load_customs/2
# Extra callgrind options go in CALLGRIND_OPTS.
set -euo pipefail
if [ $# -lt 1 ]; then
    echo "usage: $0 BENCHMARK [ARGS...]" >&2
    exit 2
fi
out=$(mktemp -d /tmp/kvcount.XXXXXX)
trap 'rm -rf "$out"' EXIT
declare -A per
for part in measured baseline; do
    KVBENCH_COUNT=$part valgrind --tool=callgrind --collect-atstart=no --instr-atstart=no \
        --callgrind-out-file="$out/$part.out.%p" ${CALLGRIND_OPTS:-} "$@" \
        >"$out/$part.stdout" 2>"$out/$part.stderr" || {
        echo "$part run failed; its last lines:" >&2
        tail -5 "$out/$part.stderr" >&2
        exit 1
    }
    # One file a process: a child the program forks (the game's network
    # code does) would otherwise write over the parent's counts.
    total=$(awk '/^(summary|totals):/ {t += $2; nextfile} END {print t}' "$out/$part".out.*)
    runs=$(sed -n "s/^kvbench counted parts: .*$part \([0-9]*\).*/\1/p" "$out/$part.stderr" | tail -1)
    if [ -z "$runs" ] || [ "$runs" = 0 ] || [ -z "$total" ]; then
        echo "the $part part never ran under the count" >&2
        exit 1
    fi
    per[$part]=$(awk -v t="$total" -v n="$runs" 'BEGIN {printf "%.0f", t / n}')
    echo "$part: $total instructions in $runs runs, ${per[$part]} a run"
done
awk -v m="${per[measured]}" -v b="${per[baseline]}" \
    'BEGIN {printf "instructions, measured / baseline: %.3f\n", m / b}'
