#!/usr/bin/env bash
# Sets up, builds and runs every test. By default the tests are built with
# AddressSanitizer and UndefinedBehaviorSanitizer; VELMORA_SANITIZE=OFF builds
# them plainly.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

sanitize="${VELMORA_SANITIZE:-ON}"
build="build/test-$( [ "$sanitize" = ON ] && echo asan || echo plain )"
jobs="$(nproc)"

cmake -S . -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=Debug \
  -DVELMORA_SANITIZE="$sanitize" \
  -DVELMORA_BENCHMARKS=ON
cmake --build "$build" -j "$jobs"
ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 300
