#!/usr/bin/env bash
# Runs the same small programs in velmo, Lua 5.4 and duktape as whole
# processes and prints, per program, the median wall time of each and the
# ratios velmo/Lua and duktape/velmo. Rounds alternate the three
# interpreters so that a drift in the machine's speed touches all alike.
# Beside the times it prints the machine instructions of each whole run
# (counted by callgrind) per unit of the program's work, start-up included,
# and the same ratios by them: counts that a loaded machine does not move.
#   bash bench/scripts/run.sh [rounds]      (default 5 rounds)
set -euo pipefail
top="$(cd "$(dirname "$0")/../.." && pwd)"
here="$top/bench/scripts"
rounds="${1:-5}"

bash "$top/scripts/setup.sh"
build="$top/build/release"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMORA_TESTS=OFF >/dev/null
cmake --build "$build" --target velmo >/dev/null
velmo="$build/bin/velmo"

# velmo writes each program's compiled twin beside it and settings into its
# folder: run everything from a scratch copy.
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp -r "$here/velmo" "$here/lua" "$here/duktape" "$work/"
cd "$work"

# Wall time of one run in microseconds; a run that fails stops the whole
# comparison, so a broken twin cannot look fast.
run_us() {
  local start end
  start=$(date +%s%N)
  "$@" >"$work/out" 2>&1 || { echo "failed: $*" >&2; cat "$work/out" >&2; exit 1; }
  end=$(date +%s%N)
  echo $(( (end - start) / 1000 ))
}
# The units of work of each program (loop iterations, calls, elements): the
# instructions are shown per unit. A program missing here stops the run.
declare -A units=(
  [array]=2000000 [empty]=1 [fib]=2692537 [loop]=10000000
  [methods]=3000000 [properties]=5000000 [sort]=200000 [strings]=1000000
)
# Machine instructions of one whole run, counted by callgrind.
instructions() {
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
    awk '/Collected :/ { n = $NF } END { if (n == "") exit 1; print n }' ||
    { echo "callgrind failed: $*" >&2; exit 1; }
}
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

printf '%-11s %10s %10s %10s %9s %9s %9s %9s %9s %9s %9s\n' program velmo_ms lua_ms duk_ms velmo/lua duk/velmo \
  velmo_ipu lua_ipu duk_ipu velmo/lua duk/velmo
for js in "$work"/velmo/*.js; do
  name="$(basename "$js" .js)"
  [[ -n "${units[$name]:-}" ]] || { echo "no units of work given for $name" >&2; exit 1; }
  cmd_velmo=("$velmo" "-C$work/velmo" "$js")
  cmd_lua=(lua5.4 "$work/lua/$name.lua")
  cmd_duk=(duk "$work/duktape/$name.js")
  # The first velmo run compiles the program; the timed runs load its twin.
  "${cmd_velmo[@]}" >/dev/null
  : >"$work/v"; : >"$work/l"; : >"$work/d"
  for ((r = 0; r < rounds; r++)); do
    run_us "${cmd_velmo[@]}" >>"$work/v"
    run_us "${cmd_lua[@]}" >>"$work/l"
    run_us "${cmd_duk[@]}" >>"$work/d"
  done
  v=$(median <"$work/v"); l=$(median <"$work/l"); d=$(median <"$work/d")
  vi=$(instructions "${cmd_velmo[@]}"); li=$(instructions "${cmd_lua[@]}"); di=$(instructions "${cmd_duk[@]}")
  awk -v n="$name" -v v="$v" -v l="$l" -v d="$d" -v vi="$vi" -v li="$li" -v di="$di" -v u="${units[$name]}" \
    'BEGIN { printf "%-11s %10.1f %10.1f %10.1f %9.2f %9.2f %9.0f %9.0f %9.0f %9.2f %9.2f\n", n, v / 1000, l / 1000, d / 1000,
             v / l, d / v, vi / u, li / u, di / u, vi / li, di / vi }'
done
