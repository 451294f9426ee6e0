#!/usr/bin/env bash
# Sets up, builds and runs every test, as CI does. The tests are built
# optimised (-O1, so that a fault that only shows in an optimised program
# shows here) with AddressSanitizer and UndefinedBehaviorSanitizer, as a
# unity build with precompiled headers, compiled by clang (so that the fuzz
# targets are programs of the same build and the libraries they drive are
# compiled once) and linked by lld; VELMORA_SANITIZE=OFF builds them
# without the sanitizers. After the tests and the fuzz targets' short runs, a
# check makes sure that every test program ran. The time of each stage is
# printed at the end.
set -euo pipefail
cd "$(dirname "$0")/.."

sanitize="${VELMORA_SANITIZE:-ON}"
build="build/check-$( [ "$sanitize" = ON ] && echo asan || echo plain )"
jobs="$(nproc)"

stage_names=()
stage_seconds=()
report_stages() {
  local status=$? i
  [ ${#stage_names[@]} -eq 0 ] && return
  echo
  echo "Stage times:"
  for i in "${!stage_names[@]}"; do
    printf '  %-12s %4d:%02d\n' "${stage_names[$i]}" $((stage_seconds[$i] / 60)) $((stage_seconds[$i] % 60))
  done
  [ "$status" -eq 0 ] || echo "  (failed in ${failed_stage:-a stage})"
}
trap report_stages EXIT
# stage NAME COMMAND...: runs the command and records how long it took.
stage() {
  local name=$1 start=$SECONDS
  shift
  echo "== $name"
  failed_stage=$name
  "$@"
  stage_names+=("$name")
  stage_seconds+=($((SECONDS - start)))
  failed_stage=
}

stage setup bash scripts/setup.sh
stage configure cmake -S . -B "$build" -G Ninja \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g1" \
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1" \
  -DVELMORA_SANITIZE="$sanitize" \
  -DVELMORA_UNITY_BUILD=ON \
  -DVELMORA_PRECOMPILED_HEADERS=ON \
  -DVELMORA_OPTIMIZE_TEST_CODE=OFF \
  -DVELMORA_FUZZ="$sanitize" \
  -DVELMORA_REQUIRE_FUZZ=ON \
  -DVELMORA_FAST_LINKER=ON \
  -DVELMORA_BENCHMARKS=ON
stage build cmake --build "$build" -j "$jobs"
rm -f "$build"/junit-*.xml
stage tests ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 300 \
  -E '^fuzz\.' --output-junit junit-tests.xml
stage "fuzz runs" ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 300 \
  -R '^fuzz\.' --output-junit junit-fuzz.xml
stage "check" python3 scripts/check_test_programs.py . "$build" \
  "$build/junit-tests.xml" "$build/junit-fuzz.xml"
