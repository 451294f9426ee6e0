#!/usr/bin/env bash
# Sets up, builds and runs the main program: on the bundled sample
# (samples/orders.js), or with the arguments given, e.g.
#   bash scripts/run.sh samples/tour.js
# Its settings file lives in build/settings.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

build=build/release
# The program as users run it is linked by the system's linker, which packs
# its relocations in the form the C library knows.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_TESTS=OFF -DVELMORA_FAST_LINKER=OFF
cmake --build "$build" -j "$(nproc)" --target velmo
mkdir -p build/settings
if [ $# -eq 0 ]; then
  exec "$build/bin/velmo" -Cbuild/settings samples/orders.js
fi
exec "$build/bin/velmo" -Cbuild/settings "$@"
