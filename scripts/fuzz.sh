#!/usr/bin/env bash
# libFuzzer runs of the file readers (build/fuzz, made by scripts/test.sh or by this script).
#   scripts/fuzz.sh --smoke            every target ~20 s from its seeds, as many at once as there
#                                      are cores (the test run)
#   scripts/fuzz.sh TARGET [SECONDS]   one long run (default one hour); its corpus grows in
#                                      build/fuzz/corpus/TARGET, never in the repository
#   scripts/fuzz.sh --campaign [SECONDS [TARGET...]]  every target (or those named), SECONDS each
#                                      (default 1200), VV_JOBS of them at once, from its seeds and
#                                      the seeds other programs write (below); a table of target,
#                                      CPU-minutes, executions, findings, and time-outs and
#                                      out-of-memory stops set aside as the machine's and the
#                                      fuzzer's own at the end
# Every run holds each input to what a user's machine gives a file under 1 MB: 2 s and 512 MB
# (inputs are cut to 1 MB). Findings are written to build/fuzz/artifacts/.
#
# Besides the seeds each target names (its folders in the repository and the shared drawings),
# the runs take seeds written by other programs into build/fuzz/seeds, made once here: drawings
# of every entity kind and release by python3-ezdxf (for every target seeded with drawings),
# rasters in the layouts libtiff's tools and ImageMagick write (for those seeded with rasters) and
# hp2xx's own test plots (for those seeded with plots).
set -uo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/env.sh"
fuzz=$VV_BUILD/fuzz
if [ ! -d "$fuzz/fuzz-targets" ] || [ "${1:-}" != --smoke ]; then
  vv_build fuzz >/dev/null || exit 1
fi
mkdir -p "$fuzz/artifacts"
extra=$fuzz/seeds

make_seeds() {
  [ -f "$extra/.made" ] && return 0
  mkdir -p "$extra/drawings" "$extra/rasters" "$extra/plots"
  /usr/bin/python3 "$VV_ROOT/scripts/fuzz_seed_drawings.py" "$extra/drawings" >/dev/null 2>&1 ||
    echo "fuzz: no ezdxf seed drawings (python3-ezdxf)" >&2
  "$VV_ROOT/scripts/fuzz_seed_rasters.sh" "$extra/rasters" >/dev/null 2>&1 ||
    echo "fuzz: no seed rasters (imagemagick, libtiff-tools)" >&2
  local f
  for f in /usr/share/doc/hp2xx/hp-tests/*; do
    case $f in
      *.gz) gzip -dc "$f" >"$extra/plots/$(basename "${f%.gz}")" ;;
      *) cp "$f" "$extra/plots/" ;;
    esac
  done 2>/dev/null
  touch "$extra/.made"
}

# The seed folders of a target: its own, and the written ones of the same kind.
seed_dirs() {
  local seeds=$1 dirs=() d out=()
  IFS=, read -r -a dirs <<<"$seeds"
  for d in "${dirs[@]}"; do
    [ -d "$d" ] && out+=("$d")
    case $d in
      "$VV_TESTDATA"/dxf) out+=("$extra/drawings") ;;
      "$VV_TESTDATA"/raster) out+=("$extra/rasters") ;;
      "$VV_TESTDATA"/hpgl) out+=("$extra/plots") ;;
    esac
  done
  [ ${#out[@]} -gt 0 ] && printf '%s\n' "${out[@]}" | sort -u
}

# run NAME EXE SEEDS SECONDS CORPUS
# The sanitizer keeps freed memory back to catch its later use, 256 MB of it by default, and hands
# little back to the system: a run over hundreds of drawings then passes 512 MB with no input
# taking more than 70 MB. A smaller quarantine, given back each second, leaves the bound to the
# readers.
export ASAN_OPTIONS=${ASAN_OPTIONS:-quarantine_size_mb=32:allocator_release_to_os_interval_ms=1000}

run_one() {
  local name=$1 exe=$2 seeds=$3 secs=$4 corpus=$5 dirs=()
  mkdir -p "$corpus"
  mapfile -t dirs < <(seed_dirs "$seeds")
  "$exe" -seed=1 -max_total_time="$secs" -timeout=2 -rss_limit_mb=512 -max_len=1048576 \
    -print_final_stats=1 -artifact_prefix="$fuzz/artifacts/$name-" "$corpus" "${dirs[@]}" \
    >"$fuzz/$name.log" 2>&1
}

stat_of() {
  local n
  n=$(grep -o "stat::$2: [0-9]*" "$fuzz/$1.log" | awk '{print $2}' | tail -1)
  echo "${n:-0}"
}

targets=()
[ -d "$fuzz/fuzz-targets" ] && mapfile -t targets < <(cat "$fuzz"/fuzz-targets/*.txt 2>/dev/null)
make_seeds

# libFuzzer's time-out is wall time: with targets side by side on a loaded machine (a campaign, or
# the test run beside other work) an input can pass 2 s without costing it. Each time-out is run
# again three times and stays a finding if any run's CPU time passes the bound: one run near the
# bound measures too unevenly to clear it. The others are kept apart in artifacts/loaded/ (and
# counted in a campaign's table).
recheck_timeouts() {
  local name=$1 exe=$2 f c i worst
  mkdir -p "$fuzz/artifacts/loaded"
  for f in "$fuzz/artifacts/$name"-timeout-*; do
    [ -f "$f" ] || continue
    worst=0
    for i in 1 2 3; do
      # time's own report goes to a file: the run's output, its stderr too, is not wanted.
      /usr/bin/time -f '%U %S' -o "$fuzz/artifacts/loaded/.cpu" "$exe" -rss_limit_mb=512 "$f" >/dev/null 2>&1
      c=$(tail -1 "$fuzz/artifacts/loaded/.cpu")
      worst=$(awk -v c="$c" -v w="$worst" 'BEGIN { split(c, t, " "); s = t[1] + t[2]; print (s > w) ? s : w }')
    done
    awk -v w="$worst" 'BEGIN { exit !(w < 2) }' && mv "$f" "$fuzz/artifacts/loaded/"
  done
}
# libFuzzer's memory bound is the whole process's, the inputs it holds included: an input that
# ran the process out of it is run again alone and stays a finding only if it fails there too.
recheck_memory() {
  local name=$1 exe=$2 f
  for f in "$fuzz/artifacts/$name"-oom-*; do
    [ -f "$f" ] || continue
    "$exe" -rss_limit_mb=512 "$f" >/dev/null 2>&1 && mv "$f" "$fuzz/artifacts/loaded/"
  done
}
if [ "${1:-}" = --smoke ]; then
  tmp=$(mktemp -d)
  trap 'rm -rf "$tmp"' EXIT
  pass=0; fail=0
  # As many at once as there are cores: more would stretch each input's time past its bound.
  batch=${VV_JOBS:-$(nproc)}
  for ((i = 0; i < ${#targets[@]}; i += batch)); do
    pids=(); names=(); exes=(); before=()
    for t in "${targets[@]:i:batch}"; do
      read -r name exe seeds <<<"$t"
      before+=("$(ls "$fuzz/artifacts" | grep -c "^$name-")")
      run_one "$name" "$exe" "${seeds:-}" 20 "$tmp/$name" &
      pids+=($!); names+=("$name"); exes+=("$exe")
    done
    for j in "${!pids[@]}"; do
      name=${names[$j]}
      wait "${pids[$j]}"
      rc=$?
      # A stop for time or memory that the input does not cause alone is the machine's, as in a
      # campaign: the target has run clean up to it.
      aside=""
      if [ $rc != 0 ] && grep -q "SUMMARY: libFuzzer: \(timeout\|out-of-memory\)" "$fuzz/$name.log"; then
        recheck_timeouts "$name" "${exes[$j]}"
        recheck_memory "$name" "${exes[$j]}"
        if [ "$(ls "$fuzz/artifacts" | grep -c "^$name-")" -le "${before[$j]}" ]; then
          rc=0
          aside=", a stop set aside as the machine's: $fuzz/artifacts/loaded"
        fi
      fi
      if [ $rc = 0 ]; then
        pass=$((pass + 1))
        echo "fuzz $name: ok ($(stat_of "$name" number_of_executed_units) runs$aside)"
      else
        fail=$((fail + 1))
        echo "fuzz $name: FAILED"
        tail -30 "$fuzz/$name.log"
      fi
    done
  done
  echo "fuzz: $pass passed, $fail failed"
  [ $fail = 0 ]
  exit
fi

if [ "${1:-}" = --campaign ]; then
  secs=${2:-1200}
  shift $(( $# < 2 ? $# : 2 ))
  only=" $* "
  table=$fuzz/campaign.txt
  mkdir -p "$fuzz/artifacts/loaded"
  printf '%-28s %12s %14s %9s %9s\n' target CPU-minutes executions findings "set aside" >"$table"
  # One target's whole campaign: a finding ends libFuzzer's run and the rest of the target's time
  # goes on from the corpus. Its CPU time is measured, not its wall time: targets run side by side.
  campaign_one() {
    local name=$1 exe=$2 seeds=$3 before left runs=0 cpu=0 c found aside
    before=$(ls "$fuzz/artifacts" | grep -c "^$name-")
    left=$secs
    while [ "$left" -gt 0 ]; do
      # The subshell's `times`: its second line is the CPU of the run it waited for.
      c=$( (run_one "$name" "$exe" "$seeds" "$left" "$fuzz/corpus/$name"; times) | tail -1)
      cpu=$(awk -v a="$cpu" -v b="$c" 'function s(x) { split(x, p, /[ms]/); return p[1] * 60 + p[2] }
        BEGIN { split(b, t, " "); print a + s(t[1]) + s(t[2]) }')
      runs=$((runs + $(stat_of "$name" number_of_executed_units)))
      # Until the target has had its CPU time: on a loaded machine wall time gives it less.
      left=$(awk -v s="$secs" -v c="$cpu" 'BEGIN { l = int(s - c + 0.999); print (l < 10 && l > 0) ? 10 : l }')
      [ "$(ls "$fuzz/artifacts" | grep -c "^$name-")" -gt $((before + 20)) ] && break
    done
    aside=$(ls "$fuzz/artifacts/loaded" | grep -c "^$name-")
    recheck_timeouts "$name" "$exe"
    recheck_memory "$name" "$exe"
    found=$(( $(ls "$fuzz/artifacts" | grep -c "^$name-") - before ))
    aside=$(( $(ls "$fuzz/artifacts/loaded" | grep -c "^$name-") - aside ))
    printf '%-28s %12.1f %14s %9s %9s\n' "$name" "$(awk -v c="$cpu" 'BEGIN { print c / 60 }')" "$runs" "$found" \
      "$aside" | tee -a "$table"
  }
  jobs_max=${VV_JOBS:-1}
  for t in "${targets[@]}"; do
    read -r name exe seeds <<<"$t"
    [ "$only" != "  " ] && [[ $only != *" $name "* ]] && continue
    while [ "$(jobs -rp | wc -l)" -ge "$jobs_max" ]; do wait -n; done
    campaign_one "$name" "$exe" "${seeds:-}" &
  done
  wait
  echo "table: $table"
  exit
fi

want=${1:?usage: scripts/fuzz.sh --smoke | --campaign [SECONDS] | TARGET [SECONDS]}
secs=${2:-3600}
for t in "${targets[@]}"; do
  read -r name exe seeds <<<"$t"
  if [ "$name" = "$want" ]; then
    run_one "$name" "$exe" "${seeds:-}" "$secs" "$fuzz/corpus/$name"
    rc=$?
    tail -15 "$fuzz/$name.log"
    exit $rc
  fi
done
echo "no fuzz target named $want" >&2
exit 1
