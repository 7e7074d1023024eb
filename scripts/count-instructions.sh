#!/usr/bin/env bash
# The processor instructions one row of the drawing-load benchmark spends on a drawing, counted by
# callgrind (the host's performance counters are often not to be had, as in a virtual machine):
#   scripts/count-instructions.sh DRAWING [ROW]     (ROW default BM_Load: the open and close)
# Prints the count as valgrind counts it and the count with each REP-prefixed string instruction
# (the inlined copies and clears of large structures) taken once per execution instead of once per
# iteration; processors' instruction counters differ between the two, and a change that swaps a
# copy of a few kilobytes for a few dozen plain instructions moves them apart. Compare two builds
# by running it in each checkout: it uses this checkout's bench configuration (vv_build bench), or
# COUNT_BENCH=PATH to another tk_drawing_load_bench. A developer tool, not part of the test run;
# needs valgrind, objdump and python3.
set -uo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/env.sh"
drawing=${1:?usage: scripts/count-instructions.sh DRAWING [ROW]}
row=${2:-BM_Load}
bench=${COUNT_BENCH:-$VV_BUILD/bench/tests/toolkit/display/tk_drawing_load_bench}
if [ ! -x "$bench" ]; then
  echo "count-instructions: no $bench (vv_build bench builds it)" >&2
  exit 1
fi
out=$(mktemp)
trap 'rm -f "$out" "$out.log"' EXIT
VV_BENCH_DRAWING=$(realpath "$drawing") valgrind --tool=callgrind --collect-atstart=no \
  --toggle-collect="*$row(*" --dump-instr=yes --compress-strings=no --compress-pos=no \
  --callgrind-out-file="$out" "$bench" --benchmark_filter="^$row/" >"$out.log" 2>&1 ||
  { cat "$out.log" >&2; exit 1; }
/usr/bin/python3 "$VV_ROOT/scripts/count_instructions.py" "$out"
