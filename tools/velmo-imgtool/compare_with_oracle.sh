#!/bin/sh
# Makes a file from ImageMagick's rose with the given arguments and output
# format, checks velmo-imgtool's info line for format code, file type and
# bits, and compares the PNG it writes with ImageMagick's decode of the file.
# Usage: compare_with_oracle.sh TOOL "CONVERT ARGUMENTS" FORMAT:NAME "CODE TYPE BITS"
command -v convert >/dev/null 2>&1 || { echo "oracle missing: convert (see scripts/setup.sh)"; exit 77; }
tool=$1 arguments=$2 output=$3 expected=$4
dir=$(mktemp -d) || exit 1
trap 'rm -rf "$dir"' EXIT
file=$dir/${output#*:}
prefix=
case $output in *:*) prefix=${output%%:*}: ;; esac
# shellcheck disable=SC2086
convert rose: $arguments "$prefix$file" || exit 1
set -- $expected
"$tool" info "$file" > "$dir/info" || exit 1
grep -q "^format $1 " "$dir/info" && grep -q "^file type $2 " "$dir/info" && grep -q "^bits $3\$" "$dir/info" ||
  { cat "$dir/info"; exit 1; }
"$tool" convert "$file" "$dir/ours.png" || exit 1
convert "$dir/ours.png" -alpha off -depth 8 rgb:"$dir/ours.rgb" && convert "$file[0]" -alpha off -depth 8 rgb:"$dir/theirs.rgb" || exit 1
cmp "$dir/ours.rgb" "$dir/theirs.rgb"
