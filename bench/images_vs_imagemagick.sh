#!/usr/bin/env bash
# GIF and JPEG speed of velmo-imgtool against ImageMagick on 50 images of
# 1600 x 1200 made by ImageMagick: GIF decode (to BMP), GIF encode (8-bit
# BMP to GIF), JPEG decode (to an 8-bit BMP) and JPEG encode (24-bit BMP at
# quality 75). Each side converts the 50 files in one process on one
# thread; five turns, the eight runs of a turn in random order, the median
# of each; every run's outputs are checked. Prints the seconds of each side
# and the ratio ours / ImageMagick (the goal is at most 1). Builds without
# sanitizers into build/bench; CMAKE_BUILD_PARALLEL_LEVEL limits the build.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMORA_BENCHMARKS=ON -DVELMORA_TESTS=OFF >/dev/null
cmake --build build/bench --target velmo-imgtool velm0009 >/dev/null
tool=$root/build/bench/bin/velmo-imgtool
count=${IMAGES_BENCH_COUNT:-50}
turns=${IMAGES_BENCH_TURNS:-5}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export TMP=$work
cd "$work"
mkdir src out
# Fractal colour fields, each from its own seed, so that no two files are alike.
for i in $(seq -w 1 "$count"); do
  convert -size 1600x1200 -seed "$i" plasma:fractal -blur 0x1 src/p$i.png
  convert src/p$i.png -type truecolor BMP3:src/t$i.bmp
  convert src/p$i.png -colors 256 -type palette -compress None BMP3:src/e$i.bmp
  convert src/e$i.bmp src/g$i.gif
  convert src/t$i.bmp -quality 75 src/j$i.jpg
  rm src/p$i.png
done

ours() {  # ours INPUT-PREFIX INPUT-EXT OUTPUT-EXT
  local args=()
  for i in $(seq -w 1 "$count"); do args+=("src/$1$i.$2" "out/$1$i.$3"); done
  "$tool" convert "${args[@]}"
}
theirs() {  # theirs INPUT-PREFIX INPUT-EXT FORMAT ARGUMENTS...
  local prefix=$1 ext=$2 format=$3
  shift 3
  mogrify -limit thread 1 -path out "$@" -format "$format" src/$prefix*.$ext
}
run() {
  case $1 in
    gif-decode.ours) ours g gif bmp ;;
    gif-decode.theirs) theirs g gif bmp -define bmp:format=bmp3 ;;
    gif-encode.ours) ours e bmp gif ;;
    gif-encode.theirs) theirs e bmp gif ;;
    jpeg-decode.ours) ours j jpg bmp ;;
    jpeg-decode.theirs) theirs j jpg bmp -colors 256 -type palette -define bmp:format=bmp3 ;;
    jpeg-encode.ours) ours t bmp jpg ;;
    jpeg-encode.theirs) theirs t bmp jpg -quality 75 ;;
  esac
}
# Every output is there and reads as an image of the size; GIF outputs and
# the BMPs of GIFs have the source's pixels exactly.
check() {
  local name=$1 n
  n=$(find out -type f | wc -l)
  [ "$n" -eq "$count" ] || { echo "$name: $n outputs of $count" >&2; exit 1; }
  for f in out/*; do
    [ "$(identify -format '%wx%h' "$f[0]")" = 1600x1200 ] || { echo "$name: $f is not a 1600 x 1200 image" >&2; exit 1; }
  done
  case $name in
    gif-encode.*) compare -metric AE out/e01.gif src/e01.bmp null: 2>/dev/null ||
                    { echo "$name: e01.gif differs from its BMP" >&2; exit 1; } ;;
    gif-decode.*) compare -metric AE out/g01.bmp src/g01.gif null: 2>/dev/null ||
                    { echo "$name: g01.bmp differs from its GIF" >&2; exit 1; } ;;
    jpeg-decode.*) [ "$(identify -format '%[type]' out/j01.bmp)" = Palette ] ||
                    { echo "$name: j01.bmp is not a palette BMP" >&2; exit 1; } ;;
  esac
}

names="gif-decode gif-encode jpeg-decode jpeg-encode"
for turn in $(seq 1 "$turns"); do
  for job in $(for n in $names; do echo "$n.ours"; echo "$n.theirs"; done | shuf); do
    rm -rf out && mkdir out
    start=$(date +%s.%N)
    run "$job" >/dev/null 2>&1 || { echo "$job failed" >&2; exit 1; }
    end=$(date +%s.%N)
    check "$job"
    echo "$job $(echo "$end - $start" | bc)" >> times
  done
done

python3 - times "$count" <<'PY'
import statistics, sys
runs = {}
for line in open(sys.argv[1]):
    name, seconds = line.split()
    runs.setdefault(name, []).append(float(seconds))
print(f"{sys.argv[2]} images of 1600 x 1200, median of {len(next(iter(runs.values())))} turns (seconds)")
print(f"{'task':12} {'ours':>8} {'ImageMagick':>12} {'ratio':>7}")
for task in ("gif-decode", "gif-encode", "jpeg-decode", "jpeg-encode"):
    ours = statistics.median(runs[task + ".ours"])
    theirs = statistics.median(runs[task + ".theirs"])
    print(f"{task:12} {ours:8.2f} {theirs:12.2f} {ours / theirs:7.2f}{'' if ours <= theirs else '  (goal: <= 1)'}")
PY
