#!/usr/bin/env bash
# The picture study: every drawing and plot file of the shared test set, and drawings that the
# study writes with ezdxf (one per entity kind and release, text and binary), drawn by the
# program's own road (vv_snapshot.exe under Wine: model space, and the paper-space layout the
# program shows when the drawing has one) and by an independent renderer (ezdxf's "draw" for DXF,
# and for a DWG the DXF of the same name that its own CAD program wrote; hp2xx for plot files),
# side by side in one folder with a table of how much they differ (scripts/picture_study.py says
# how the pictures are measured and where SAME, MINOR and MAJOR begin).
#   scripts/picture-study.sh [OUTDIR]    (default build/picture-study; never inside the sources)
# STUDY_REFERENCES_ONLY=1 draws only the references (while the Windows build is still under way).
# STUDY_PROGRAM=PATH draws with another vv_snapshot.exe (one built from an earlier commit, to see
# what a change moved: run the study twice into two folders and set the tables side by side).
# A developer tool, not part of the test run. Needs the Windows build (vv_build windows), Debian's
# python3-ezdxf and python3-matplotlib (with numpy and PIL, which it brings), and hp2xx.
set -uo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/env.sh"
helper=$VV_ROOT/scripts/picture_study.py
py=/usr/bin/python3
exe=${STUDY_PROGRAM:-$VV_BUILD/windows/tests/app/win32/vv_snapshot.exe}
# The shared drawings stand where env.sh finds them: ../shared/testdata beside the checkout, or
# the folder VV_TESTDATA names.
data=$VV_TESTDATA
[ -d "$data" ] || { echo "${0##*/}: no shared test drawings at $data (clone beside shared/testdata, or set VV_TESTDATA)" >&2; exit 1; }
out=${1:-$VV_BUILD/picture-study}

missing=""
$py -c 'import ezdxf' 2>/dev/null || missing="$missing python3-ezdxf"
$py -c 'import matplotlib' 2>/dev/null || missing="$missing python3-matplotlib"
$py -c 'import numpy, PIL' 2>/dev/null || missing="$missing python3-numpy python3-pil"
command -v hp2xx >/dev/null || missing="$missing hp2xx"
if [ -n "$missing" ]; then
  echo "picture-study: missing:$missing (the reference pictures need them: apt-get install$missing)" >&2
  exit 1
fi
[ -f "$exe" ] || [ "${STUDY_REFERENCES_ONLY:-0}" = 1 ] || { echo "picture-study: no $exe: build windows first (vv_build windows)" >&2; exit 1; }
case $(realpath -m "$out")/ in
  "$VV_ROOT"/build/*) ;;
  "$VV_ROOT"/*) echo "picture-study: $out lies in the sources; use build/ or a folder outside" >&2; exit 1 ;;
esac
# A second run keeps the study's drawings and the reference pictures while the helper and the
# files they come from are older than them (the references take most of the time); everything
# of the program's is drawn anew.
mkdir -p "$out"
find "$out" -maxdepth 1 \( -name '*.ours.png' -o -name '*.side.png' -o -name '*.note' -o -name '*.layout' \) -delete
if [ ! -s "$out/generated.list" ] || [ "$helper" -nt "$out/generated.list" ]; then
  rm -rf "$out/generated" "$out"/*.ref.png
  mkdir -p "$out/generated"
  echo "picture-study: writing the study's drawings"
  $py "$helper" generate "$out/generated" >"$out/generated.list" || exit 1
fi

# The files, each with its reference: "FILE<TAB>REFERENCE" (REFERENCE empty when there is none).
list=$out/files.list
: >"$list"
for f in "$data"/dwg/*.dwg "$data"/dxf/*.dxf "$data"/dxf-binary/*.dxf "$data"/hpgl/* $(cat "$out/generated.list"); do
  [ -f "$f" ] || continue
  case $f in
    *.json) continue ;;
    *.dwg) stem=$(basename "$f" .dwg); ref=$data/dxf/$stem.dxf; [ -f "$ref" ] || ref="" ;;
    *.bin.dxf)  # ezdxf's draw reads text DXF only: the text file it was written from stands in
      ref=${f%.bin.dxf}.dxf; [ -f "$ref" ] || ref=$data/dxf/$(basename "$f" .bin.dxf).dxf; [ -f "$ref" ] || ref="" ;;
    *.dxf) ref=$f ;;
    *) ref=hpgl ;;
  esac
  printf '%s\t%s\n' "$f" "$ref" >>"$list"
done

name_of() {  # a file's name in the study's folder
  local rel=${1#"$data"/}
  rel=${rel#"$out"/}
  echo "$rel" | tr / _
}

# The references, three at a time: ezdxf takes seconds a drawing.
echo "picture-study: drawing the references"
STUDY_DATA=$data $py "$helper" plan "$out" || exit 1
jobs=$out/reference.jobs
: >"$jobs"
while IFS=$'\t' read -r f ref; do
  n=$(name_of "$f")
  [ -n "$ref" ] || continue
  if [ "$ref" = hpgl ]; then
    echo "reference: hp2xx, which plots pen widths at paper scale, labels in its own font and instructions the converter leaves out" >"$out/$n.model.note"
    [ "$out/$n.model.ref.png" -nt "$f" ] ||
      printf 'hp2xx -q -m png -f %q %q >/dev/null 2>&1\n' "$out/$n.model.ref.png" "$f" >>"$jobs"
    continue
  fi
  r=$(name_of "$ref")
  [ "$out/$r.model.ref.png" -nt "$ref" ] ||
    printf 'timeout 300 %s -m ezdxf draw --dpi 100 -o %q %q >/dev/null 2>&1\n' "$py" "$out/$r.model.ref.png" "$ref" >>"$jobs"
  if [ -f "$out/$n.layout" ] && [ ! "$out/$r.paper.ref.png" -nt "$ref" ]; then
    printf 'timeout 300 %s -m ezdxf draw --dpi 100 -l %q -o %q %q >/dev/null 2>&1\n' "$py" "$(cat "$out/$n.layout")" \
      "$out/$r.paper.ref.png" "$ref" >>"$jobs"
  fi
done <"$list"
# Each reference DXF is drawn once; the files that share it (a DWG or binary DXF and its text
# DXF) share its pictures.
sort -u "$jobs" | xargs -P 3 -I{} sh -c '{}'
while IFS=$'\t' read -r f ref; do
  case $ref in ""|hpgl|"$f") continue ;; esac
  n=$(name_of "$f") r=$(name_of "$ref")
  for v in model paper; do
    [ -f "$out/$r.$v.ref.png" ] && [ "$r" != "$n" ] && cp "$out/$r.$v.ref.png" "$out/$n.$v.ref.png"
  done
done <"$list"

[ "${STUDY_REFERENCES_ONLY:-0}" = 1 ] && { echo "picture-study: references only, as asked"; exit 0; }

# The program's pictures, one process each as a user opens them.
echo "picture-study: drawing through the program"
started=0
if [ -z "${DISPLAY:-}" ]; then vv_start_display || exit 1; started=1; fi
vv_start_wine
while IFS=$'\t' read -r f ref; do
  n=$(name_of "$f")
  views=model
  [ -f "$out/$n.layout" ] && views="model paper"
  for v in $views; do
    flag=""
    [ $v = paper ] && flag=--paper
    msg=$(timeout 120 wine "$exe" "$(winepath -w "$f" 2>/dev/null)" "$(winepath -w "$out/$n.$v.ours.png" 2>/dev/null)" \
      --size 1200x900 $flag 2>&1 </dev/null)
    rc=$?
    if [ $rc -ne 0 ]; then
      echo "program: exit $rc" >>"$out/$n.$v.note"
      echo "$n $v: exit $rc" >&2
    fi
    grep -q "no paper space" <<<"$msg" && echo "program: no paper space" >>"$out/$n.$v.note"
  done
done <"$list"
vv_stop_wine
[ $started = 1 ] && vv_stop_display

# Files that the program or the reference could not draw still get a row.
while IFS=$'\t' read -r f ref; do
  n=$(name_of "$f")
  [ -f "$out/$n.model.ours.png" ] || echo "program drew no picture" >>"$out/$n.model.note"
  [ -n "$ref" ] && [ ! -f "$out/$n.model.ref.png" ] && echo "reference drew nothing (failed or timed out)" >>"$out/$n.model.note"
  [ -n "$ref" ] || echo "no reference (no DXF of the same drawing)" >>"$out/$n.model.note"
done <"$list"
echo "picture-study: comparing"
$py "$helper" compare "$out"
echo "picture-study: pictures (NAME.VIEW.side.png: ours | reference | overlay) and table.txt in $out"

# What changes moved, study against study (the same references; only rows whose difference moved):
#   from 694561bb to 182c63d5 (proxy graphics after 160, hatch spline and elliptic edges, constant
#   attribute definitions, vertical styles, view-sized point marks, fill work bound, load speed,
#   one road per behaviour, red-lines in every view): every shared drawing pixel-identical;
#   generated_gen_R2000_viewports{,.bin}.dxf.paper 59.8 (extra 50.1 -> 50.2): a few dashes of
#   the patterned lines in the viewports one pixel lower. Classes at 182c63d5: MAJOR 37 (causes
#   in the notes), MINOR 23, NO-REF 21, SAME 98.
