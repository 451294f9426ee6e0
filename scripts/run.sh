#!/usr/bin/env bash
# Sets up, builds and runs the main program on the bundled sample.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_TESTS=OFF
cmake --build "$build" -j "$(nproc)" --target velmo
exec "$build/bin/velmo" "$@"
