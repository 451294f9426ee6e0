#!/usr/bin/env bash
# A 20,000-row report into an HTML file: velmo rendering a report (one
# detail band of three texts per row, 60 rows to a page) against a Python 3
# script that reads the same table with dbfread and writes its rows as an
# HTML table. Both read the same customers.dbf made by velmo. Five turns,
# the two runs of a turn in random order, the median of each; every run's
# file must hold all the rows. Prints the seconds of each side and the ratio
# ours / Python (the goal is at most 1). Builds without sanitizers into
# build/bench (REPORT_BENCH_BIN names a folder with a velmo to use instead);
# CMAKE_BUILD_PARALLEL_LEVEL limits the build.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
rows=${REPORT_BENCH_ROWS:-20000}
turns=${REPORT_BENCH_TURNS:-5}

if [ -n "${REPORT_BENCH_BIN:-}" ]; then
  bin=$(cd "$REPORT_BENCH_BIN" && pwd)
else
  cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMORA_BENCHMARKS=ON -DVELMORA_TESTS=OFF >/dev/null
  cmake --build build/bench --target velmo velm0009 zlw32 corda32 >/dev/null
  bin=$root/build/bench/bin
fi
/usr/bin/python3 -c "import dbfread" || { echo "python3-dbfread is needed" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export VELMORA_SETTINGS_DIR=$work/settings
mkdir -p "$VELMORA_SETTINGS_DIR"
cd "$work"
velmo() { "$bin/velmo" -C"$VELMORA_SETTINGS_DIR" --no-display "$@"; }

cat > make.js <<JS
d = _sys.databases[0]
d.executeSQL('CREATE TABLE "customers.dbf" (CUSTNO NUMERIC(6,0), NAME CHAR(24), BALANCE NUMERIC(9,2))')
for (i = 1; i <= $rows; i++) {
   d.executeSQL("INSERT INTO customers VALUES (" + i + ", 'Customer " + i + "', " + (i % 997) + ".25)")
}
JS
velmo make.js

cat > ours.js <<'JS'
r = new ListReport()
r.output = 5
r.outputFilename = "ours"
r.render()
class ListReport extends Report {
   this.autoSort = false;
   with (this.rows = new Query()) {
      sql = "select * from customers.dbf";
      active = true;
   }
   this.page = new PageTemplate(this);
   this.source = new StreamSource(this);
   this.source.rowset = this.rows.rowset;
   this.frame = new StreamFrame(this.page);
   this.frame.width = 9000;
   this.frame.height = 12600;
   this.frame.streamSource = this.source;
   this.source.detailBand.height = 210;
   this.no = new HTML(this.source.detailBand);
   this.no.width = 1000;
   this.no.height = 210;
   this.no.text = {|| this.form.rows.rowset.fields["CUSTNO"].value};
   this.name = new HTML(this.source.detailBand);
   this.name.left = 1100;
   this.name.width = 4000;
   this.name.height = 210;
   this.name.text = {|| this.form.rows.rowset.fields["NAME"].value};
   this.balance = new HTML(this.source.detailBand);
   this.balance.left = 5200;
   this.balance.width = 2000;
   this.balance.height = 210;
   this.balance.text = {|| this.form.rows.rowset.fields["BALANCE"].value};
   this.firstPageTemplate = this.page;
}
JS

cat > theirs.py <<'PY'
import html
from dbfread import DBF
with open("theirs.htm", "w", encoding="cp1252") as out:
    out.write("<html>\n<head>\n<title>Report</title>\n</head>\n<body bgcolor=\"ffffff\">\n<form><table>\n")
    for row in DBF("customers.dbf", encoding="cp1252"):
        out.write("<tr><td>%s</td><td>%s</td><td>%s</td></tr>\n"
                  % (row["CUSTNO"], html.escape(row["NAME"].rstrip()), row["BALANCE"]))
    out.write("</table>\n</form>\n</body>\n</html>")
PY

run() {
  case $1 in
    ours) velmo ours.js ;;
    theirs) /usr/bin/python3 theirs.py ;;
  esac
}
check() {
  local file=$1.htm found
  found=$(grep -c "Customer $rows<" "$file" || true)
  [ "$found" -ge 1 ] || { echo "$file lacks the last row" >&2; exit 1; }
  found=$(grep -o "Customer [0-9]*<" "$file" | sort -u | wc -l)
  [ "$found" -eq "$rows" ] || { echo "$file holds $found rows of $rows" >&2; exit 1; }
}
declare -A times
for turn in $(seq 1 "$turns"); do
  for side in $(printf 'ours\ntheirs\n' | shuf); do
    rm -f "$side.htm"
    start=$(date +%s.%N)
    run "$side"
    end=$(date +%s.%N)
    check "$side"
    times[$side]+="$(echo "$end - $start" | bc) "
  done
done
median() { tr ' ' '\n' | grep . | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
ours=$(echo "${times[ours]}" | median)
theirs=$(echo "${times[theirs]}" | median)
printf 'rows %d: velmo %.3f s, python3-dbfread %.3f s, ratio %.2f (goal <= 1)\n' "$rows" "$ours" "$theirs" \
  "$(echo "$ours / $theirs" | bc -l)"
