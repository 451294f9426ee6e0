#!/usr/bin/env bash
# Sets up, builds and runs the system. Without arguments it serves the web
# sample (samples/webapp) through velmosrv with two velmo agents until
# Ctrl-C; its folder, tables and security database live in build/webapp.
# With arguments it runs velmo on them, e.g.
#   bash scripts/run.sh samples/tour.js
# whose settings file lives in build/settings.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

build=build/release
# The program as users run it is linked by the system's linker, which packs
# its relocations in the form the C library knows.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_TESTS=OFF -DVELMORA_FAST_LINKER=OFF
if [ $# -gt 0 ]; then
  cmake --build "$build" -j "$(nproc)" --target velmo
  mkdir -p build/settings
  exec "$build/bin/velmo" -Cbuild/settings "$@"
fi

cmake --build "$build" -j "$(nproc)" --target velmo velmosrv make_security
app=build/webapp
bash samples/webapp/prepare.sh "$build/bin" "$app"
port=$(sed -n 's/^Port=\([0-9]*\).*/\1/p' "$app/VELMOSRV.INI" | head -n 1)
address=$(sed -n 's/^Address=\([0-9.]*\).*/\1/p' "$app/VELMOSRV.INI" | head -n 1)
logon() { sed -n "s/^$1=//p" "$app/SAMPLE.INI" | tr -d '\r' | head -n 1; }
echo
echo "The sample: http://${address:-127.0.0.1}:${port:-8080}/index.html"
echo "Staff logon: group $(logon Group), user $(logon User), password $(logon Password)"
echo "Ctrl-C ends it."
echo
exec "$build/bin/velmosrv" "$app"
