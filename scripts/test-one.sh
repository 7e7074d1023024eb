#!/usr/bin/env bash
# Builds and runs one test program, the way the full run does, without building the rest.
#   scripts/test-one.sh [--windows] NAME [GTEST_FILTER]
# NAME is the test program's name as ctest lists it (the target of the same name, e.g.
# dxf_reader_test or app_win_print_shell_test); `ctest --test-dir build/native -N` and
# `ctest --test-dir build/windows -N` list them once a build has been configured. A program of the
# portable libraries runs natively under the sanitizers unless --windows asks for its Windows build;
# a program that only the Windows build has runs under Wine on a private display, with the print
# system started as in the full run. GTEST_FILTER (e.g. 'VlrTest.*') picks cases of the program.
set -uo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/env.sh"
kind=native
if [ "${1:-}" = --windows ]; then kind=windows; shift; fi
name=${1:?usage: scripts/test-one.sh [--windows] NAME [GTEST_FILTER]}
[ -n "${2:-}" ] && export GTEST_FILTER=$2
"$VV_ROOT/scripts/setup.sh" || exit 1

# A program run in shards is listed as NAME_1 to NAME_n: all of them are its run.
entries="^$name(_[0-9]+)?\$"
listed() { ctest --test-dir "$VV_BUILD/$1" -N -R "$entries" 2>/dev/null | grep -q 'Total Tests: [1-9]'; }

vv_configure "$kind" || exit 1
if [ "$kind" = native ] && ! listed native; then
  kind=windows
  vv_configure windows || exit 1
fi
if ! listed "$kind"; then
  echo "test-one: no test program named $name in the native or Windows build" >&2
  exit 2
fi
targets=("$name")
# The keeper of Wine's desktop the run holds it with (env.sh, vv_keep_desktop).
[ "$kind" = windows ] && targets+=(vv_desktop_keeper)
cmake --build "$VV_BUILD/$kind" -j "$VV_JOBS" --target "${targets[@]}" || exit 1
if [ "$kind" = windows ]; then
  vv_start_print
  [ -n "${VV_PRINT_SKIP:-}" ] && echo "test-one: printing tests will skip: $VV_PRINT_SKIP" >&2
  vv_start_display && vv_start_wine && vv_keep_desktop || exit 1
fi
ctest --test-dir "$VV_BUILD/$kind" -R "$entries" --output-on-failure
rc=$?
if [ "$kind" = windows ]; then
  vv_stop_wine
  vv_stop_print
  vv_stop_display
fi
exit $rc
