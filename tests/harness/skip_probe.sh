#!/bin/sh
# What ctest and the test run's summary are told by a test program (tests/support/TestMain.cpp):
#   a skipped test makes the program end with the skip status, and names itself and its reason;
#   with VV_NO_SKIPS set (the full test run) the same skip fails the program;
#   a filter that selects no test fails the program.
# Usage: skip_probe.sh SKIP_STATUS PROGRAM... (the program may be prefixed by its runner)
set -u
skip_status=$1
shift
out=$(mktemp)
trap 'rm -f "$out"' EXIT
bad=0

expect() {  # expect NAME STATUS PATTERN -- the probe ran with its arguments; check status and output
  name=$1 want=$2 pattern=$3 got=$4
  if [ "$got" != "$want" ]; then
    echo "FAIL $name: status $got, expected $want"; cat "$out"; bad=1
  elif [ -n "$pattern" ] && ! grep -q "$pattern" "$out"; then
    echo "FAIL $name: output lacks \"$pattern\""; cat "$out"; bad=1
  else
    echo "ok   $name"
  fi
}

env -u VV_NO_SKIPS "$@" >"$out" 2>&1
expect "a skip is reported as a skip" "$skip_status" '^vv-skipped: Probe.Skips: the probe.s reason' $?

VV_NO_SKIPS=1 "$@" >"$out" 2>&1
expect "a skip fails the full run" 1 '^vv-skips-fail:' $?

env -u VV_NO_SKIPS "$@" --gtest_filter=Probe.Passes >"$out" 2>&1
expect "a run without skips passes" 0 '' $?

env -u VV_NO_SKIPS "$@" --gtest_filter=NoSuchSuite.* >"$out" 2>&1
expect "a filter that selects nothing fails" 1 '^vv-no-tests:' $?

exit $bad
