#!/usr/bin/env bash
# Puts the web sample into a folder the web front can serve:
#   bash samples/webapp/prepare.sh BIN_DIR TARGET_DIR [--postgres CONNECTION]
# copies the sample's forms and settings there, makes customer.dbf and
# staff.dbf with velmo (make_data.js, run from a folder of its own: a
# script in the served folder is one a browser can run) where they are
# missing, and makes the security database that protects staff.dbf
# (make_security) where it is missing. Tables already there keep what was
# saved in them.
# The customers form reads its table through the engine's alias VELMOSAMPLE,
# written into the folder's velmora-engine.cfg: the folder itself, or with
# --postgres the PostgreSQL database that the libpq connection text names,
# where the table "customer" and its rows are made where they are missing.
set -euo pipefail
usage() {
  echo "usage: prepare.sh BIN_DIR TARGET_DIR [--postgres CONNECTION]" >&2
  exit 2
}
[ $# -eq 2 ] || [ $# -eq 4 ] || usage
connection=""
if [ $# -eq 4 ]; then
  [ "$3" = "--postgres" ] && [ -n "$4" ] || usage
  connection=$4
  # The text becomes one line of the engine's configuration file.
  case "$connection" in
    *$'\n'* | *$'\r'*)
      echo "prepare.sh: the connection text must be one line" >&2
      exit 2
      ;;
  esac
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

if [ -n "$connection" ]; then
  # The connection text reaches psql as one argument, never as SQL or shell.
  psql --no-psqlrc --quiet -v ON_ERROR_STOP=1 --dbname="$connection" -f "$sample/customer_pg.sql"
  printf '[DATABASES\\VELMOSAMPLE\\INFO]\nTYPE=PGSQL\nCONNINFO=%s\n' "$connection" >"$target/velmora-engine.cfg"
else
  printf '[DATABASES\\VELMOSAMPLE\\INFO]\nTYPE=STANDARD\nPATH=%s\n' "$target" >"$target/velmora-engine.cfg"
fi
# The agents read the engine's configuration named in their settings.
printf '\n[Corda]\nConfigfile01=%s\n' "$target/velmora-engine.cfg" >>"$target/VELMOSRV.INI"
