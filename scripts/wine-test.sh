#!/bin/sh
# Runs one Windows test program under Wine. A program that dies before its first line of output
# (a DLL that does not load, a broken prefix) leaves ctest nothing to show, so its exit status is
# said here; Wine passes the low byte of the Windows status (0x35 for a DLL not found).
# On a loaded machine Wine now and then ends a program before its own code has run, with status 1
# and no output at all; such a start is tried once more. A test that failed printed its failures,
# so a real failure is never run twice.
# A test program that crashes can end with status 0 (Wine's crash handler answers for it), so a
# program that began a test run and never printed the run's end is failed here.
# Both output streams go to files, not to ctest's pipes: a Wine process that the test's start
# brings up (the desktop's process when none runs, a service, the debugger of a crash) inherits
# the standard error of the program that started it and keeps it open for its own life, which
# the process that keeps the desktop up (scripts/env.sh) makes the whole run; ctest, which waits
# for its pipes to close, then waited for a test that had ended until its time-out.
# A window test runs in the lane ctest handed it (scripts/env.sh, vv_start_lanes): that lane's
# display and Wine prefix. Given none (a plain ctest run), window tests take the one display in
# turn.
lane=$(printf '%s' "${CTEST_RESOURCE_GROUP_0_LANES:-}" | sed -n 's/^id:\([0-9]*\),.*/\1/p')
if [ -n "$lane" ]; then
  eval "lane_display=\${VV_DISPLAY_$lane:-} lane_prefix=\${VV_WINEPREFIX_$lane:-}"
  if [ -n "$lane_display" ] && [ -n "$lane_prefix" ]; then
    export DISPLAY="$lane_display" WINEPREFIX="$lane_prefix"
  fi
elif [ -n "${VV_WINDOW_TEST:-}" ] && [ -z "${VV_WINDOW_TURN:-}" ] && command -v flock >/dev/null; then
  VV_WINDOW_TURN=1 exec flock "${WINEPREFIX:-/tmp}/.vv-window-tests.lock" "$0" "$@"
fi
out=$(mktemp)
err=$(mktemp)
run() {
  wine "$@" >"$out" 2>"$err" </dev/null
  rc=$?
  cat "$out"
  cat "$err" >&2
}
run "$@"
if [ "$rc" -ne 0 ] && [ ! -s "$out" ]; then
  echo "wine-test: $1 ended with exit status $rc before any output; starting it once more" >&2
  run "$@"
fi
if [ "$rc" -eq 0 ] && grep -q '^\[==========\] Running' "$out" &&
   ! grep -q '^\[==========\] .* ran\.' "$out"; then
  echo "wine-test: $1 began its tests but ended before their summary (it crashed)" >&2
  rc=1
fi
rm -f "$out" "$err"
if [ "$rc" -ne 0 ]; then
  echo "wine-test: $1 ended with exit status $rc" >&2
fi
exit "$rc"
