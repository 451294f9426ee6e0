#!/usr/bin/env bash
# Measures pages per second of the customers form at one record through
# velmosrv and two velmo agents against nginx with php-fpm, whose PHP script
# reads the same record of the same table and prints the same page; prints
# both medians, velmosrv's rate as a share of the peer's, and the agents'
# resident memory after the 2,000th and the 10,000th page. nginx and php-fpm
# are installed here as benchmark peers only (Debian's nginx-light and
# php-fpm); neither the build nor the tests need them. Builds without
# sanitizers into build/bench.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
missing=()
for package in nginx-light php-fpm; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update
  $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi

cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMORA_BENCHMARKS=ON -DVELMORA_TESTS=OFF
cmake --build build/bench --target served_form_bench
# Four clients at once, five turns of the two servers in random order, so
# that a machine busy with other work weighs on both alike.
build/bench/bin/served_form_bench \
  --benchmark_repetitions=5 \
  --benchmark_enable_random_interleaving=true \
  --benchmark_out=build/bench/served_form.json --benchmark_out_format=json
python3 - build/bench/served_form.json <<'PY'
import json, sys
medians, memory = {}, None
for run in json.load(open(sys.argv[1]))["benchmarks"]:
    if run.get("error_occurred"):
        continue
    name = run["name"].split("/")[0]
    if run.get("aggregate_name") == "median":
        medians[name] = run
    elif name == "AgentMemoryOverTenThousandPages" and run.get("run_type") == "iteration":
        memory = run
front, php = medians.get("CustomersFormThroughVelmosrv"), medians.get("CustomersPageFromPhp")
for label, run in (("velmosrv + 2 agents", front), ("nginx + php-fpm", php)):
    print(f"{label}: {run['items_per_second']:.0f} pages/s (median of 5)" if run else f"{label}: did not run")
if front and php:
    print(f"ratio {front['items_per_second'] / php['items_per_second']:.0%} (goal: at least 100%)")
if memory:
    before, after = memory["agents_rss_kb_at_2000"], memory["agents_rss_kb_at_10000"]
    print(f"agents' resident memory: {before / 1024:.1f} MB after 2,000 pages, {after / 1024:.1f} MB after 10,000 "
          f"({(after - before) / 1024:+.1f} MB; goal: no growth)")
PY
