#!/bin/sh
# velmo-imgtool as a user runs it: images saved by extension read back in
# ImageMagick to the pixels it reads from the source, several pairs convert
# in one run, a name without extension is refused with the name, and `web`
# picks GIF for palette images and JPEG for deep ones.
# Usage: check_writers.sh TOOL
command -v convert >/dev/null 2>&1 || { echo "oracle missing: convert (see scripts/setup.sh)"; exit 77; }
tool=$1
dir=$(mktemp -d) || exit 1
trap 'rm -rf "$dir"' EXIT
cd "$dir" || exit 1
# The web files go to the temporary folder; keep them in the scratch one.
export TMP="$dir"
fail() { echo "FAIL: $*"; exit 1; }
same() { convert "$1[0]" -alpha off -depth 8 rgb:a.rgb && convert "$2[0]" -alpha off -depth 8 rgb:b.rgb && cmp -s a.rgb b.rgb; }

convert rose: -colors 16 -type palette -compress None BMP3:p4.bmp || exit 1
convert rose: -colors 200 -type palette -compress None BMP3:p8.bmp || exit 1
convert rose: -monochrome -type bilevel BMP3:p1.bmp || exit 1
convert rose: -type truecolor BMP3:p24.bmp || exit 1
"$tool" convert p4.bmp o4.gif p8.bmp o8.gif p8.bmp o8.bmp p24.bmp o24.bmp p1.bmp o1.xbm p1.bmp o1.gif || fail "convert"
for pair in "p4.bmp o4.gif" "p8.bmp o8.gif" "p8.bmp o8.bmp" "p24.bmp o24.bmp" "p1.bmp o1.xbm" "p1.bmp o1.gif"; do
  # shellcheck disable=SC2086
  same $pair || fail "pixels differ: $pair"
done
"$tool" convert p24.bmp o24.jpg && "$tool" info o24.jpg | grep -q '^format 8 ' || fail "JPEG"

"$tool" convert p4.bmp noextension 2> err && fail "a name without extension was saved"
grep -q "noextension" err || fail "the error does not name the file: $(cat err)"

for case in "p1.bmp 21" "p4.bmp 21" "p8.bmp 21" "p24.bmp 22"; do
  # shellcheck disable=SC2086
  set -- $case
  "$tool" web "$1" > web.out || fail "web $1"
  grep -q "^file type $2 " web.out || fail "web $1: $(cat web.out)"
done
"$tool" web "$tool" 2> err && fail "web accepted a program"
exit 0
