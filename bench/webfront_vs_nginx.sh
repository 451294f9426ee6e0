#!/usr/bin/env bash
# Measures pages per second through velmosrv against nginx serving the same
# page as a static file, and prints velmosrv's rate as a share of nginx's
# with what a page cost each side (CPU time and context switches).
# nginx is installed here as a benchmark peer only (Debian's nginx-light);
# neither the build nor the tests need it. Builds without sanitizers into
# build/bench.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
if ! dpkg-query -W -f='${Status}' nginx-light 2>/dev/null | grep -q 'install ok installed' &&
   ! command -v nginx >/dev/null; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update
  $sudo apt-get install -y --no-install-recommends nginx-light
fi

cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMORA_BENCHMARKS=ON -DVELMORA_TESTS=OFF
cmake --build build/bench --target webfront_bench
# Eight clients at once, measured in turns of the two servers in random
# order, so that a machine busy with other work weighs on both alike.
build/bench/bin/webfront_bench --benchmark_filter='^(PagesThroughVelmosrv|StaticPageFromNginx)/.*/threads:8$' \
  --benchmark_repetitions=5 \
  --benchmark_enable_random_interleaving=true \
  --benchmark_out=build/bench/webfront.json --benchmark_out_format=json
python3 - build/bench/webfront.json <<'PY'
import json, sys
# The median of each server's turns: its rate and what a page cost each side.
medians = {}
for run in json.load(open(sys.argv[1]))["benchmarks"]:
    if run.get("aggregate_name") == "median" and not run.get("error_occurred"):
        medians[run["name"].split("/")[0]] = run
front, nginx = medians.get("PagesThroughVelmosrv", {}), medians.get("StaticPageFromNginx", {})
for name, run in (("velmosrv", front), ("nginx", nginx)):
    if run:
        print(f"{name}: {run['items_per_second']:.0f} pages/s; per page: server CPU {run['server_cpu_us']:.1f} us, "
              f"{run['server_switches']:.2f} context switches; clients CPU {run['client_cpu_us']:.1f} us, "
              f"{run['client_switches']:.2f} context switches")
print(f"ratio {front['items_per_second'] / nginx['items_per_second']:.0%}" if front and nginx else "nginx did not run")
PY
