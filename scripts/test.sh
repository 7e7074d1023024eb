#!/usr/bin/env bash
# Runs every test: native (AddressSanitizer, UBSan), Windows under Wine on a private display, and a
# short libFuzzer run of every file reader; then builds the bench configuration (optimised, the
# benchmark programs with the rest), so that a benchmark that no longer builds fails the run.
# Ends with one summary line per suite ("P passed, F failed, S skipped") and the skipped tests
# with their reasons; non-zero exit on any failure or skip.
set -uo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/env.sh"
"$VV_ROOT/scripts/setup.sh" || exit 1
mkdir -p "$VV_BUILD"

summary=()
skipped_list=()
failed=0
total_pass=0
total_fail=0
total_skip=0

# The set-up installs everything a test may wait for (the oracles, the fonts, the print system,
# Wine), and the shared drawings of other programs stand beside the checkout (../shared/testdata)
# or where VV_TESTDATA says, as in CI. So in this run every skipped test is a failure, whatever
# its reason (tests/support/TestMain.cpp): a tool missing from PATH, a printer that would not
# start or drawings that are not there fail the run, each named with its reason below the
# summary. A plain ctest run keeps its skips as skips.
export VV_NO_SKIPS=1
if [ ! -d "$VV_TESTDATA" ] || [ -z "$(ls -A "$VV_TESTDATA" 2>/dev/null)" ]; then
  echo "test: the shared test drawings are missing or empty at $VV_TESTDATA:" >&2
  echo "test: every test that reads them fails. Clone the repository beside shared/testdata" >&2
  echo "test: (or set VV_TESTDATA to that folder)." >&2
else
  echo "test: shared test drawings at $VV_TESTDATA ($(find "$VV_TESTDATA" -type f | wc -l) files)"
fi

# One suite's line, "suite: P passed, F failed, S skipped", from ctest's closing lines (or a plain
# "suite: P passed, F failed[, S skipped]" line of our own scripts). S counts the entries that
# skipped: those ctest reports skipped (it counts them among the passed, so they are taken out of
# those) and those whose program failed for its skips alone ("vv-skips-fail:", taken out of the
# failed). Any skip fails the run. Each skipped test is listed with the reason its program gave
# ("vv-skipped:" lines, in ctest's log of every test's output).
record() {
  local suite=$1 log=$2 rc=$3 ctestlog=${4:-} line plain t f s skip_failed=0
  line=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -1)
  plain=$(grep -E '^[a-z]+: [0-9]+ passed, [0-9]+ failed(, [0-9]+ skipped)?$' "$log" | tail -1)
  s=0
  if [ -n "$ctestlog" ] && [ -f "$ctestlog" ]; then
    local entry="" counted="" l
    while IFS= read -r l; do
      case $l in
        *' Testing: '*) entry=${l##* Testing: } ;;
        vv-skipped:*) skipped_list+=("$suite $entry: ${l#vv-skipped: }") ;;
        vv-skips-fail:*)
          [ "$counted" = "$entry" ] || skip_failed=$((skip_failed + 1))
          counted=$entry ;;
      esac
    done < <(grep -E '^[0-9]+/[0-9]+ Testing: |^vv-skipped: |^vv-skips-fail: ' "$ctestlog")
  fi
  if [ -n "$line" ]; then
    f=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/' <<<"$line")
    t=$(sed -E 's/.* failed out of ([0-9]+).*/\1/' <<<"$line")
    s=$(grep -cE '^[[:space:]]+[0-9]+ - .* \(Skipped\)$' "$log")
    f=$((f - skip_failed)); s=$((s + skip_failed))
  elif [ -n "$plain" ]; then
    f=$(sed -E 's/^[a-z]+: [0-9]+ passed, ([0-9]+) failed.*/\1/' <<<"$plain")
    t=$(( $(sed -E 's/^[a-z]+: ([0-9]+) passed.*/\1/' <<<"$plain") + f ))
    grep -qE ', [0-9]+ skipped$' <<<"$plain" && s=$(sed -E 's/.*, ([0-9]+) skipped$/\1/' <<<"$plain")
    t=$((t + s))
  elif grep -q 'No tests were found' "$log"; then
    t=0; f=0
  else
    t=0; f=1
  fi
  [ "$rc" != 0 ] && [ "$f" = 0 ] && [ "$s" = 0 ] && f=1
  summary+=("$suite: $((t - f - s)) passed, $f failed, $s skipped")
  total_pass=$((total_pass + t - f - s)); total_fail=$((total_fail + f)); total_skip=$((total_skip + s))
  [ "$f" != 0 ] && failed=1
  [ "$s" != 0 ] && failed=1
}

build_failed() {
  summary+=("$1: 0 passed, 1 failed, 0 skipped (build)")
  total_fail=$((total_fail + 1)); failed=1
}

echo "== native build"
if vv_build native; then
  ctest --test-dir "$VV_BUILD/native" -j "$VV_JOBS" --output-on-failure 2>&1 | tee "$VV_BUILD/native-test.log"
  record native "$VV_BUILD/native-test.log" "${PIPESTATUS[0]}" \
    "$VV_BUILD/native/Testing/Temporary/LastTest.log"
else
  build_failed native
fi

echo "== windows build"
vv_build windows
windows_built=$?

# The fuzz and bench configurations build while the window tests run, at a lower priority: most
# of those tests wait on the windows they drive, and a test run on a busy machine must hold anyway.
echo "== fuzz and bench builds (beside the window tests; their logs in $VV_BUILD)"
rm -f "$VV_BUILD/fuzz-build.rc" "$VV_BUILD/bench-build.rc"
(
  renice -n 10 "$BASHPID" >/dev/null 2>&1
  vv_build fuzz >"$VV_BUILD/fuzz-build.log" 2>&1; echo $? >"$VV_BUILD/fuzz-build.rc"
  vv_build bench >"$VV_BUILD/bench-build.log" 2>&1; echo $? >"$VV_BUILD/bench-build.rc"
) &
builds=$!

if [ "$windows_built" = 0 ]; then
  vv_start_print
  [ -n "${VV_PRINT_SKIP:-}" ] && echo "test: the printing tests will fail (they skip, and a skip fails this run): $VV_PRINT_SKIP" >&2
  vv_start_display && vv_start_wine && vv_keep_desktop
  # The window tests in lanes of their own display each (scripts/env.sh): a lane for every two
  # processors, at most four.
  lanes=${VV_LANES:-$(( VV_JOBS >= 8 ? 4 : VV_JOBS >= 2 ? VV_JOBS / 2 : 1 ))}
  vv_start_lanes "$lanes"
  echo "test: window tests in $(grep -o '"lanes":\[[^]]*\]' "$VV_LANES_FILE" | grep -o '"id"' | wc -l) lanes"
  ctest --test-dir "$VV_BUILD/windows" -j "$VV_JOBS" --resource-spec-file "$VV_LANES_FILE" \
    --output-on-failure 2>&1 | tee "$VV_BUILD/windows-test.log"
  record windows "$VV_BUILD/windows-test.log" "${PIPESTATUS[0]}" \
    "$VV_BUILD/windows/Testing/Temporary/LastTest.log"
  vv_stop_lanes
  vv_stop_wine
  vv_stop_print
  vv_stop_display
else
  build_failed windows
fi

echo "== fuzz build"
wait "$builds"
tail -n 3 "$VV_BUILD/fuzz-build.log"
if [ "$(cat "$VV_BUILD/fuzz-build.rc" 2>/dev/null)" = 0 ]; then
  "$VV_ROOT/scripts/fuzz.sh" --smoke 2>&1 | tee "$VV_BUILD/fuzz-test.log"
  record fuzz "$VV_BUILD/fuzz-test.log" "${PIPESTATUS[0]}"
else
  build_failed fuzz
fi

# Built, not run: the benchmarks time the machine, which a test run must not depend on. The
# compiler cache holds the optimised objects, so a run that changed little compiles little.
echo "== bench build"
tail -n 3 "$VV_BUILD/bench-build.log"
if [ "$(cat "$VV_BUILD/bench-build.rc" 2>/dev/null)" = 0 ]; then
  echo "bench: 1 passed, 0 failed" >>"$VV_BUILD/bench-build.log"
  record bench "$VV_BUILD/bench-build.log" 0
else
  build_failed bench
fi

echo
printf '%s\n' "${summary[@]}"
if [ ${#skipped_list[@]} -gt 0 ]; then
  echo "skipped tests (each fails this run: it has every drawing and tool a test waits for):"
  printf '  %s\n' "${skipped_list[@]}"
fi
echo "all: $total_pass passed, $total_fail failed, $total_skip skipped"
exit $failed
