#!/usr/bin/env bash
# Draws every drawing and plot file of the shared test set with vv_snapshot.exe under Wine (a
# process each, as a user opens them) and prints one line per file (exit status, seconds, ink,
# message boxes) and a summary: how many were drawn, refused or ended badly, and the slowest.
#   tests/app/win32/snapshot_testdata.sh [OUTDIR]   (pictures go to OUTDIR, default a temporary folder)
# Needs the Windows build (vv_build windows). Starts its own display and Wine server.
set -uo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/../../../scripts/env.sh"
exe=$VV_BUILD/windows/tests/app/win32/vv_snapshot.exe
[ -x "$exe" ] || [ -f "$exe" ] || { echo "no $exe: build windows first" >&2; exit 1; }
# The shared drawings stand where env.sh finds them: ../shared/testdata beside the checkout, or
# the folder VV_TESTDATA names.
data=$VV_TESTDATA
[ -d "$data" ] || { echo "${0##*/}: no shared test drawings at $data (clone beside shared/testdata, or set VV_TESTDATA)" >&2; exit 1; }
out=${1:-$(mktemp -d)}
mkdir -p "$out"
started=0
if [ -z "${DISPLAY:-}" ]; then vv_start_display || exit 1; started=1; fi
vv_start_wine
drawn=0 refused=0 bad=0 slowest=0 slowest_file=""
for f in "$data"/dwg/* "$data"/dxf/* "$data"/dxf-binary/* "$data"/hpgl/*; do
  case $f in *.json) continue ;; esac
  [ -f "$f" ] || continue
  rel=${f#"$data"/}
  png=$out/$(echo "$rel" | tr / _).png
  t0=$(date +%s.%N)
  line=$(timeout 60 wine "$exe" "$(winepath -w "$f" 2>/dev/null)" "$(winepath -w "$png" 2>/dev/null)" 2>&1 </dev/null)
  rc=$?
  t1=$(date +%s.%N)
  secs=$(echo "$t1 - $t0" | bc)
  info=$(grep -o 'open [0-9]* draw [0-9]* ink [0-9]* boxes [0-9]*' <<<"$line" | tail -1)
  printf '%-60s rc %3d %6.2f s  %s\n' "$rel" "$rc" "$secs" "$info"
  if [ $rc -eq 0 ]; then drawn=$((drawn + 1)); elif [ $rc -eq 2 ]; then refused=$((refused + 1)); else bad=$((bad + 1)); fi
  if [ "$(echo "$secs > $slowest" | bc)" = 1 ]; then slowest=$secs; slowest_file=$rel; fi
done
echo "snapshot: $drawn drawn, $refused not drawings, $bad ended badly; slowest $slowest s ($slowest_file); pictures in $out"
[ $started = 1 ] && vv_stop_display
[ $bad = 0 ]
