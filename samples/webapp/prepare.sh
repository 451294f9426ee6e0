#!/usr/bin/env bash
# Puts the web sample into a folder the web front can serve:
#   bash samples/webapp/prepare.sh BIN_DIR TARGET_DIR
# copies the sample's forms and settings there, makes customer.dbf and
# staff.dbf with velmo (make_data.js, run from a folder of its own: a
# script in the served folder is one a browser can run) where they are
# missing, and makes the security database that protects staff.dbf
# (make_security) where it is missing. Tables already there keep what was
# saved in them.
set -euo pipefail
if [ $# -ne 2 ]; then
  echo "usage: prepare.sh BIN_DIR TARGET_DIR" >&2
  exit 2
fi
bin=$(cd "$1" && pwd)
sample=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$2"
target=$(cd "$2" && pwd)

for file in VELMOSRV.INI SAMPLE.INI index.html customers.jfm staff.jfm; do
  cp "$sample/$file" "$target/$file"
done
# A compiled form older than its source is compiled again; one from another
# copy of the sample may look newer. A compiled file is named after its
# source, the extension's last letter made "O" (customers.jfO).
rm -f "$target"/*.jfO "$target"/*.jO
# What an older copy of the sample left in the served folder.
rm -f "$target/make_data.js" "$target/MAKE_DATA.JO"

if [ ! -e "$target/customer.dbf" ] || [ ! -e "$target/staff.dbf" ]; then
  # velmo remembers the folder it last worked in: a settings folder of its
  # own keeps it in this one.
  settings=$(mktemp -d)
  trap 'rm -rf "$settings"' EXIT
  cp "$sample/make_data.js" "$settings/make_data.js"
  (cd "$target" && "$bin/velmo" -C"$settings" "$settings/make_data.js")
  for table in customer staff; do
    if [ ! -e "$target/$table.dbf" ]; then
      echo "prepare.sh: velmo did not make $table.dbf" >&2
      exit 1
    fi
  done
  # New tables: the old security database protects nothing of them.
  rm -rf "$target/security"
fi
if [ ! -e "$target/security/DBSYSTEM.DB" ]; then
  "$bin/make_security" "$target"
fi
