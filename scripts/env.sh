# Sourced by the scripts: where the builds, caches and the Wine prefix live, and how the three
# builds are configured. Not for running on its own.
VV_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
VV_BUILD=${VV_BUILD:-$VV_ROOT/build}
# The drawings other programs wrote, beside the checkout (never inside it).
VV_TESTDATA=${VV_TESTDATA:-$(cd "$VV_ROOT/.." && pwd)/shared/testdata}
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/vellview-ccache}
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-5G}
# Paths inside the checkout hash relative to it, so that a second checkout of the tree (another
# branch beside this one) reuses what the first compiled.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$VV_ROOT}
export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
export WINEPREFIX=$VV_BUILD/wineprefix
export WINEDEBUG=-all,err+module
# Wine takes its code page for file names from the locale: with none set (a bare root or a CI
# runner started with an empty environment) it falls back to ASCII and file names outside it
# cannot be made. A UTF-8 locale is in every glibc.
if [ -z "${LC_ALL:-}${LC_CTYPE:-}${LANG:-}" ]; then export LANG=C.UTF-8; fi
export WINEDLLOVERRIDES="mscoree,mshtml="
VV_JOBS=${VV_JOBS:-$(nproc)}

# The machine's load in processors' worth (the larger of the minute's average and the processes
# running now), at least 1: the factor of the tests' timeouts. VV_TIMEOUT_SCALE sets it instead.
vv_timeout_scale() {
  if [ -n "${VV_TIMEOUT_SCALE:-}" ]; then echo "$VV_TIMEOUT_SCALE"; return; fi
  awk -v n="$(nproc)" '{ split($4, r, "/"); l = $1 > r[1] ? $1 : r[1]; s = int((l + n - 1) / n)
    print s < 1 ? 1 : s }' /proc/loadavg
}

vv_configure() {  # vv_configure native|windows|fuzz|bench
  local kind=$1 dir=$VV_BUILD/$1 args=(-G Ninja -DCMAKE_C_COMPILER_LAUNCHER=ccache
    -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DVV_WERROR=${VV_WERROR:-ON} "-DVV_TESTDATA=$VV_TESTDATA"
    "-DVV_TIMEOUT_SCALE=$(vv_timeout_scale)")
  case $kind in
    native) args+=(-DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-g -O1" "-DCMAKE_C_FLAGS_DEBUG=-g -O1") ;;
    bench)  args+=(-DCMAKE_BUILD_TYPE=Release -DVV_SANITIZE=OFF) ;;
    windows) args+=(-DCMAKE_BUILD_TYPE=Release
      -DCMAKE_TOOLCHAIN_FILE="$VV_ROOT/cmake/toolchain-mingw64.cmake"
      -DVV_DEPS_PREFIX="$("$VV_ROOT/scripts/deps-windows.sh" --prefix)") ;;
    fuzz)   args+=(-DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
      -DVV_FUZZ=ON -DVV_BENCHMARKS=OFF) ;;
  esac
  mkdir -p "$VV_BUILD"
  cmake -S "$VV_ROOT" -B "$dir" "${args[@]}" >"$VV_BUILD/$kind-configure.log" 2>&1 ||
    { cat "$VV_BUILD/$kind-configure.log"; return 1; }
}

vv_build() {  # vv_build native|windows|fuzz|bench
  vv_configure "$1" && cmake --build "$VV_BUILD/$1" -j "$VV_JOBS"
}

# A private X display for Wine; sets VV_XVFB_PID and DISPLAY. Xvfb picks the first display number
# that nobody holds and tells it when it is ready: a lock file in /tmp is not enough to know, since
# another checkout in a chroot (or a container) shares the abstract X sockets but not our /tmp.
vv_start_display() {
  local numfile n i
  numfile=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$numfile" >/dev/null 2>&1 &
  VV_XVFB_PID=$!
  for i in $(seq 100); do
    n=$(tr -dc 0-9 <"$numfile")
    if [ -n "$n" ]; then
      rm -f "$numfile"
      export DISPLAY=:$n
      return 0
    fi
    kill -0 "$VV_XVFB_PID" 2>/dev/null || break
    sleep 0.1
  done
  rm -f "$numfile"
  echo "Xvfb did not start" >&2
  return 1
}

vv_stop_display() {
  [ -n "${VV_XVFB_PID:-}" ] && kill "$VV_XVFB_PID" 2>/dev/null || true
}

# The Wine prefix in the build tree, created on first use, and a persistent wineserver so each
# test program starts in a tenth of a second.
vv_start_wine() {
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    mkdir -p "$WINEPREFIX"
    wineboot -i >/dev/null 2>&1
    wineserver -w
  fi
  wineserver -p >/dev/null 2>&1
  # The first program of a session starts Wine's services, which inherit its standard output and
  # keep it open: start them here, on /dev/null, so a test's output pipe closes when the test ends.
  wine cmd /c exit >/dev/null 2>&1 </dev/null
  # TrueType text in drawings finds its fonts as under Windows: by face in the registry's font
  # list, whose file name it takes, and by file in the Fonts folder. Wine lists the host's
  # fonts in the registry with their Unix paths, but its Fonts folder holds none of them; the
  # set-up installs DejaVu (fonts-dejavu-core) and each prefix gets it in the Fonts folder and
  # the registry.
  local dejavu=/usr/share/fonts/truetype/dejavu
  local fonts="$WINEPREFIX/drive_c/windows/Fonts" face file
  local fontkey='HKLM\Software\Microsoft\Windows NT\CurrentVersion\Fonts'
  mkdir -p "$fonts"
  for face in "DejaVu Sans:DejaVuSans" "DejaVu Sans Bold:DejaVuSans-Bold" \
              "DejaVu Sans Mono:DejaVuSansMono" "DejaVu Sans Mono Bold:DejaVuSansMono-Bold" \
              "DejaVu Serif:DejaVuSerif" "DejaVu Serif Bold:DejaVuSerif-Bold"; do
    file=${face#*:}.ttf
    [ -f $dejavu/$file ] || continue
    [ -f "$fonts/$file" ] || cp $dejavu/$file "$fonts/$file"
    # Wine drops its own value of a font it then finds in the Fonts folder, so ours is set at
    # every start.
    wine reg add "$fontkey" /v "${face%%:*} (TrueType)" /t REG_SZ /d "$file" /f \
      >/dev/null 2>&1 </dev/null || true
  done
  # No window manager runs on the private display; a managed window makes Wine wait for one on
  # every close of a top-level window (about 2 s each, minutes over the dialog tests).
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f \
    >/dev/null 2>&1 </dev/null || true
  # A crashing program must fail its test at once with a backtrace on stderr, not wait behind
  # the debugger's crash dialog on a display nobody looks at until ctest's timeout.
  if [ ! -f "$WINEPREFIX/.vv-no-crash-dialog" ]; then
    wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f \
      >/dev/null 2>&1 </dev/null && touch "$WINEPREFIX/.vv-no-crash-dialog"
  fi
}

# Wine ends its desktop's process a few seconds after the last program on the desktop has gone,
# and a program that starts while that process is ending gets no desktop: it can make no window
# for its whole life, so every test of that program fails at its start. A program that waits on
# a pipe until the run ends keeps the desktop up from one test to the next.
# The keeper also starts the desktop's process and waits for it as long as it takes, and the
# run begins once the desktop stands (tests/harness/desktop_keeper.cpp): started by the first
# test program that makes a window, the desktop's process held that program's standard error for
# the whole run, and on a loaded machine a desktop that took Wine more than its ten seconds to
# bring up was lost to every program of the run.
vv_keep_desktop() {
  local keeper=$VV_BUILD/windows/tests/harness/vv_desktop_keeper.exe line=""
  if [ ! -f "$keeper" ]; then
    echo "wine: no $keeper to hold the desktop (build windows first)" >&2
    return 1
  fi
  coproc VV_DESKTOP_KEEPER { exec wine "$keeper" 2>/dev/null; }
  IFS= read -r -t 600 line <&"${VV_DESKTOP_KEEPER[0]}"
  [ "${line%$'\r'}" = vv-desktop-up ] && return 0
  echo "wine: the desktop did not come up (keeper said '${line%$'\r'}')" >&2
  return 1
}

vv_stop_wine() {
  wineserver -k 2>/dev/null || true
  if [ -n "${VV_DESKTOP_KEEPER_PID:-}" ]; then wait "$VV_DESKTOP_KEEPER_PID" 2>/dev/null; fi
}

# The window tests take the focus and the foreground, so on one display they run one at a time,
# and in a whole run they took most of its time. Each lane is a private display of its own with a
# Wine prefix of its own (so a wineserver, a desktop, a focus, a foreground, a registry and a
# profile of its own), held up by its own desktop keeper: window tests of different lanes never
# see each other, and none sees the tests without windows, which keep the first display and
# prefix. Only the print system is the machine's, a resource of one slot that the printing tests
# take beside their lane.
# vv_start_lanes N starts N lanes (2..N+1) beside the display and prefix already started, and
# writes the resource file that hands each window test one lane (VV_LANES_FILE, for ctest's
# --resource-spec-file); scripts/wine-test.sh runs a test in the lane it was given. A lane that
# cannot be had is left out; the run goes on with those that stand, or with the first display
# and prefix as its one lane when none does.
vv_start_lanes() {  # vv_start_lanes N
  local want=$1 i line fifo out keeper=$VV_BUILD/windows/tests/harness/vv_desktop_keeper.exe
  local display=$DISPLAY prefix=$WINEPREFIX xvfb=${VV_XVFB_PID:-} ids=''
  export VV_DISPLAY_1=$DISPLAY VV_WINEPREFIX_1=$WINEPREFIX
  VV_LANE_XVFB=() VV_LANE_PREFIXES=() VV_LANE_FDS=()
  for i in $(seq 2 $((want + 1))); do
    export WINEPREFIX=$VV_BUILD/wineprefix-$i
    vv_start_display || break
    VV_LANE_XVFB+=("$VV_XVFB_PID")
    VV_LANE_PREFIXES+=("$WINEPREFIX")
    vv_start_wine
    fifo=$VV_BUILD/.lane-$i.in out=$VV_BUILD/.lane-$i.out
    rm -f "$fifo" "$out"
    mkfifo "$fifo" || break
    wine "$keeper" <"$fifo" >"$out" 2>/dev/null &
    # The keeper holds the desktop until its standard input ends: with the run.
    exec {fd}>"$fifo"
    VV_LANE_FDS+=("$fd")
    line=""
    for _ in $(seq 6000); do
      line=$(tr -d '\r' <"$out" 2>/dev/null | head -1)
      [ -n "$line" ] && break
      sleep 0.1
    done
    if [ "$line" != vv-desktop-up ]; then
      echo "wine: lane $i's desktop did not come up (keeper said '$line'): left out" >&2
      break
    fi
    export "VV_DISPLAY_$i=$DISPLAY" "VV_WINEPREFIX_$i=$WINEPREFIX"
    ids+="${ids:+,}{\"id\":\"$i\",\"slots\":1}"
  done
  [ -n "$ids" ] || ids='{"id":"1","slots":1}'
  export DISPLAY=$display WINEPREFIX=$prefix VV_XVFB_PID=$xvfb
  export VV_LANES_FILE=$VV_BUILD/lanes.json
  printf '{"version":{"major":1,"minor":0},"local":[{"lanes":[%s],"printer":[{"id":"1","slots":1}]}]}\n' \
    "$ids" >"$VV_LANES_FILE"
}

vv_stop_lanes() {
  local p fd x
  for p in "${VV_LANE_PREFIXES[@]}"; do WINEPREFIX=$p wineserver -k 2>/dev/null || true; done
  for fd in "${VV_LANE_FDS[@]}"; do exec {fd}>&-; done
  for x in "${VV_LANE_XVFB[@]}"; do kill "$x" 2>/dev/null || true; done
  VV_LANE_XVFB=() VV_LANE_PREFIXES=() VV_LANE_FDS=()
}

# The print system the printing tests print through: CUPS with the cups-pdf printer "PDF", which
# Wine lists as a Windows printer and which writes each job as a PDF into $HOME/PDF (exported as
# VV_PDF_DIR). A scheduler that already runs is used as it is and left running; one started here
# is stopped by vv_stop_print. When none can run, VV_PRINT_SKIP says why and the tests that need
# it report themselves skipped with that reason.
vv_start_print() {
  VV_CUPSD_STARTED=0
  unset VV_PRINT_SKIP
  export VV_PDF_DIR=$HOME/PDF
  if ! command -v cupsd >/dev/null || ! command -v lpadmin >/dev/null; then
    export VV_PRINT_SKIP="CUPS is not installed (packages cups, cups-bsd, printer-driver-cups-pdf)"
    return 0
  fi
  if ! lpstat -r 2>/dev/null | grep -q 'is running'; then
    if cupsd 2>/dev/null; then
      VV_CUPSD_STARTED=1
      local i
      for i in $(seq 50); do
        lpstat -r 2>/dev/null | grep -q 'is running' && break
        sleep 0.2
      done
    fi
    if ! lpstat -r 2>/dev/null | grep -q 'is running'; then
      export VV_PRINT_SKIP="the CUPS scheduler cupsd could not be started (it needs root)"
      return 0
    fi
  fi
  if ! lpstat -p PDF >/dev/null 2>&1; then
    lpadmin -p PDF -E -v cups-pdf:/ -m lsb/usr/cups-pdf/CUPS-PDF_opt.ppd >/dev/null 2>&1 ||
      { export VV_PRINT_SKIP="the cups-pdf printer PDF could not be added"; return 0; }
  fi
  lpstat -d 2>/dev/null | grep -q ': PDF$' || lpadmin -d PDF >/dev/null 2>&1 || true
  mkdir -p "$VV_PDF_DIR" 2>/dev/null || true
}

vv_stop_print() {
  if [ "${VV_CUPSD_STARTED:-0}" = 1 ]; then
    local pid
    pid=$(cat /run/cups/cupsd.pid 2>/dev/null || cat /var/run/cups/cupsd.pid 2>/dev/null || true)
    [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  fi
  VV_CUPSD_STARTED=0
}
