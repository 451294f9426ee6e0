#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Velmora need.
# Idempotent: packages already present are not touched, and the package index
# is refreshed at most once, only when something is missing.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config ccache
  # A faster linker, used with -DVELMORA_FAST_LINKER=ON (mold serves too).
  lld
  libgtest-dev libgmock-dev libbenchmark-dev
  libicu-dev libffi-dev
  # The engine's SQL: local SQL and SQLite aliases; PostgreSQL aliases
  # through libpq, tested on a private cluster of the server.
  libsqlite3-dev libpq-dev postgresql
  # ODBC aliases through unixODBC; the SQLite and PostgreSQL ODBC drivers
  # serve their tests.
  unixodbc-dev odbc-postgresql libsqliteodbc
  # The engine's security system and protected Paradox tables: scrypt and AES
  # through libcrypto.
  libssl-dev
  libmicrohttpd-dev libcurl4-gnutls-dev openssl
  libcairo2-dev libpixman-1-dev libfreetype-dev libfontconfig-dev fonts-liberation2
  # Printing: the PostScript spool compresses its pages with zlib; the print
  # tests render the PDF spool back to pixels with pdftoppm (tests only).
  zlib1g-dev poppler-utils
  python3
  # Peers of bench/scripts only: the same programs in Lua and plain ECMAScript;
  # callgrind counts the instructions of each run there.
  lua5.4 duktape valgrind
  # Peer of bench/editor_kernel_vs_vim.sh only (GNU sed, its other peer, is
  # always there).
  vim
  # CI's compiler: the tests and the fuzz targets in one build.
  clang libclang-rt-14-dev
  # Test oracles for Koral tables (tests only): other programs' readers and
  # writers of .dbf/.dbt, and PostgreSQL for a private cluster pgdbf loads into.
  python3-dbf python3-dbfread pgdbf postgresql
  # The kill tests' killer (tests only): strace's fault injection kills a
  # program at a chosen system call.
  strace
  # Test oracle for single-index files (tests only): the Perl XBase reader.
  libdbd-xbase-perl
  # Test oracle for Paradox tables (tests only, never shipped): pxlib, built
  # into a helper process that reads and writes .DB/.PX/.MB files.
  pxlib-dev pkg-config
  # The JPEG bridge's library.
  libjpeg62-turbo-dev
  # Test oracles for the image readers (tests only): ImageMagick decodes and
  # writes the fixtures, with giflib's, libtiff's and libjpeg-turbo's tools
  # and PIL for what it does not write.
  imagemagick giflib-tools libtiff-tools python3-pil libjpeg-turbo-progs
  # The X11 display back end: libxcb with its keyboard extension, xkbcommon's
  # key maps and cairo's xcb surfaces; its tests (label x11) run on a private
  # Xvfb with the small window manager twm, press keys through XTest, read
  # the pointer's image through XFixes and exchange the clipboard with xclip
  # (tests only).
  libxcb1-dev libxcb-xkb-dev libxkbcommon-dev libxkbcommon-x11-dev libxcb-xtest0-dev libxcb-xfixes0-dev
  xvfb twm xclip
  # Browser tests (label browser, tests only): Chromium driven through its
  # driver by Selenium, fonts pinned to Liberation.
  chromium chromium-driver python3-selenium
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
