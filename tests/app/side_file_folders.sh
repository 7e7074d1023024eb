#!/bin/sh
# Runs the side-file test program with two folders a user can meet beside a drawing: one that
# takes no new file (made immutable, so that not even root writes there) and one on a full file
# system (a small tmpfs filled to the last block). Each holds a small drawing, written before the
# folder is closed. Making them needs root; where that is not possible the program runs without
# them and reports those cases skipped. The folders go when the program ends.
# Usage: side_file_folders.sh RUNNER TEST_PROGRAM [ARGS...]
set -u
base=$(mktemp -d /tmp/vv_side_file.XXXXXX) || exit 1
readonly_dir=$base/readonly
full_dir=$base/full
mkdir "$readonly_dir" "$full_dir"
cleanup() {
  chattr -i "$readonly_dir" 2>/dev/null
  umount "$full_dir" 2>/dev/null
  rm -rf "$base"
}
trap cleanup EXIT INT TERM

# A white BMP of 8 x 8 pixels, 24 bits each: the header, then 8 rows of 24 bytes.
drawing() {
  {
    printf 'BM\366\000\000\000\000\000\000\000\066\000\000\000'
    printf '\050\000\000\000\010\000\000\000\010\000\000\000\001\000\030\000'
    printf '\000\000\000\000\300\000\000\000\000\000\000\000\000\000\000\000'
    printf '\000\000\000\000\000\000\000\000'
    head -c 192 /dev/zero | tr '\000' '\377'
  } >"$1"
}

# Wine sees the machine's root as drive Z:.
windows_path() { printf 'Z:%s' "$1" | tr / '\\'; }

drawing "$readonly_dir/locked.bmp"
if chattr +i "$readonly_dir" 2>/dev/null && ! touch "$readonly_dir/probe" 2>/dev/null; then
  VV_READONLY_DIR=$(windows_path "$readonly_dir")
  export VV_READONLY_DIR
fi
if mount -t tmpfs -o size=64k tmpfs "$full_dir" 2>/dev/null; then
  drawing "$full_dir/crowded.bmp"
  dd if=/dev/zero of="$full_dir/filler" bs=1024 2>/dev/null
  VV_FULL_DIR=$(windows_path "$full_dir")
  export VV_FULL_DIR
fi
"$@"
rc=$?
exit "$rc"
