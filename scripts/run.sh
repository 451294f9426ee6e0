#!/usr/bin/env bash
# Sets up, builds and runs the main program: on the bundled sample, or on the
# command string or script file given, e.g.
#   bash scripts/run.sh 'x = 0; while (x < 5) x += 1; ? x'
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_TESTS=OFF
cmake --build "$build" -j "$(nproc)" --target velmo
if [ $# -eq 0 ]; then
  exec "$build/bin/velmo" samples/tour.js
fi
exec "$build/bin/velmo" "$@"
