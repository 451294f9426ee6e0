#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Velmora need.
# Idempotent: packages already present are not touched, and the package index
# is refreshed at most once, only when something is missing.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config ccache
  libgtest-dev libgmock-dev libbenchmark-dev
  libicu-dev libffi-dev
  libmicrohttpd-dev libcurl4-gnutls-dev openssl
  # Peers of bench/scripts only: the same programs in Lua and plain ECMAScript.
  lua5.4 duktape
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update
  $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi
