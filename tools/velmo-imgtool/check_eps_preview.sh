#!/bin/sh
# An EPS shown by its TIFF preview converts to a PNG with the pixels its BMP
# save writes, and those are the preview's own (the fixture's preview is as
# large as its bounding box, so it is drawn 1:1).
# Usage: check_eps_preview.sh TOOL EPS
tool=$1
eps=$2
dir=$(mktemp -d) || exit 1
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

"$tool" info "$eps" > "$dir/info" || fail "info"
grep -q '^format 7 ' "$dir/info" || fail "not read as an EPS: $(cat "$dir/info")"
"$tool" convert "$eps" "$dir/eps.png" "$eps" "$dir/eps.bmp" || fail "convert"
"$tool" convert "$dir/eps.bmp" "$dir/bmp.png" || fail "convert the BMP save"
cmp -s "$dir/eps.png" "$dir/bmp.png" || fail "the PNG's pixels are not the BMP save's"

# The preview cut out of the binary header's offset and length.
set -- $(od -An -t u4 -j 20 -N 8 "$eps")
dd if="$eps" of="$dir/preview.tif" bs=1 skip="$1" count="$2" 2> /dev/null || fail "cut the preview"
"$tool" convert "$dir/preview.tif" "$dir/preview.png" || fail "convert the preview"
cmp -s "$dir/eps.png" "$dir/preview.png" || fail "the PNG is not the preview's pixels"
exit 0
