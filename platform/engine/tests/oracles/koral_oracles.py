"""Koral tables against programs written by others: python3-dbf reads the
level-3 tables engctl writes and engctl reads the ones python3-dbf writes;
python3-dbfread reads level-5 tables with IV memo files; pgdbf converts our
tables with their memos and the result loads into a private PostgreSQL
cluster with the same values. Run with Debian's own /usr/bin/python3."""
import datetime
import glob
import hashlib
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

ENGCTL = sys.argv.pop(1)
BIG = "".join(chr(ord("a") + i % 26) for i in range(70000))
MEDIUM = "line of text\r\n" * 92 + "end."  # 1,300 bytes


def fnv(data):
    h = 0xCBF29CE484222325
    for b in data:
        h = ((h ^ b) * 0x100000001B3) & 0xFFFFFFFFFFFFFFFF
    return "%016x" % h


class Work(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="koral-oracles-")
        self.addCleanup(shutil.rmtree, self.dir)

    def path(self, name):
        return os.path.join(self.dir, name)

    def memo(self, text):
        name = self.path("memo-%d.txt" % len(text))
        with open(name, "w", newline="") as f:
            f.write(text)
        return "@" + name

    def engctl(self, *args):
        return subprocess.run([ENGCTL] + list(args), check=True, capture_output=True, text=True).stdout

    def people(self, name, level, memo_type="M"):
        """A table of the values every oracle compares: three records, the
        second deleted, memos empty, 1,300 and 70,000 bytes."""
        table = self.path(name)
        self.engctl("create", table, "--level", str(level), "NAME:C:12", "AMOUNT:N:9:2", "BORN:D", "OK:L",
                    "NOTE:" + memo_type)
        self.engctl("append", table, "NAME=Ann", "AMOUNT=1234.5", "BORN=19991231", "OK=T", "NOTE=",
                    "--", "--deleted", "NAME=Bob", "AMOUNT=-7", "BORN=20000229", "OK=F", "NOTE=" + self.memo(MEDIUM),
                    "--", "NAME=Cy", "NOTE=" + self.memo(BIG))
        return table


EXPECTED = [
    ("Ann", 1234.5, datetime.date(1999, 12, 31), True, ""),
    ("Bob", -7.0, datetime.date(2000, 2, 29), False, MEDIUM),
    ("Cy", None, None, None, BIG),
]


class PythonDbf(Work):
    def test_reads_our_level_3_tables(self):
        import dbf
        table = dbf.Table(self.people("P3.DBF", 3))
        table.open()
        try:
            self.assertEqual(table.field_names, ["name", "amount", "born", "ok", "note"])
            got = [(r.name.strip(), r.amount, r.born, r.ok, r.note) for r in table]
            deleted = [dbf.is_deleted(r) for r in table]
        finally:
            table.close()
        self.assertEqual(got, EXPECTED)
        self.assertEqual(deleted, [False, True, False])

    def test_we_read_its_tables(self):
        import dbf
        name = self.path("THEIRS.DBF")
        table = dbf.Table(name, "NAME C(12); AMOUNT N(9,2); BORN D; OK L; NOTE M", dbf_type="db3")
        table.open(dbf.READ_WRITE)
        for values in EXPECTED:
            table.append(values)
        dbf.delete(table[1])
        table.close()
        rows = [json.loads(line) for line in self.engctl("dump", name).splitlines()]
        self.assertEqual([r["deleted"] for r in rows], [False, True, False])
        self.assertEqual([(r["NAME"], r["AMOUNT"], r["BORN"], r["OK"]) for r in rows],
                         [("Ann", "1234.50", "19991231", "T"), ("Bob", "-7.00", "20000229", "F"),
                          ("Cy", None, None, None)])
        for row, (_, _, _, _, memo) in zip(rows, EXPECTED):
            self.assertEqual(row["NOTE"], {"length": len(memo), "fnv": fnv(memo.encode())})


class PythonDbfread(Work):
    def test_reads_our_level_5_tables_and_iv_memos(self):
        import dbfread
        table = self.people("P5.DBF", 5)
        with open(table, "rb") as f:
            self.assertEqual(f.read(1), b"\x8b", "a IV memo file")
        records = dbfread.DBF(table, load=True)
        got = [(r["NAME"], r["AMOUNT"], r["BORN"], r["OK"], r["NOTE"] or "") for r in records.records]
        self.assertEqual(got, [EXPECTED[0], EXPECTED[2]])
        self.assertEqual([r["NAME"] for r in records.deleted], ["Bob"])
        self.assertEqual(records.deleted[0]["NOTE"], MEDIUM)


def postgres_binaries():
    found = sorted(glob.glob("/usr/lib/postgresql/*/bin/initdb"))
    return os.path.dirname(found[-1]) if found else None


class Pgdbf(Work):
    """One private cluster for every pgdbf case: a Unix socket in its own
    folder and no TCP port, run as an unprivileged user when we are root,
    stopped and removed at the end."""

    @classmethod
    def setUpClass(cls):
        cls.bin = postgres_binaries()
        if cls.bin is None or shutil.which("pgdbf") is None:
            raise RuntimeError("PostgreSQL or pgdbf is not installed: run scripts/setup.sh")
        cls.root = tempfile.mkdtemp(prefix="koral-pg-")
        os.chmod(cls.root, 0o755)
        cls.user = []
        if os.geteuid() == 0:
            cls.user = ["runuser", "-u", "nobody", "--"]
            shutil.chown(cls.root, "nobody")
        cls.data = os.path.join(cls.root, "data")
        cls.socket = cls.root
        cls.sh([os.path.join(cls.bin, "initdb"), "-D", cls.data, "-A", "trust", "-U", "postgres",
                 "--no-sync", "-E", "UTF8", "--locale", "C"])
        options = "-c listen_addresses='' -c unix_socket_directories=%s -c fsync=off" % cls.socket
        cls.sh([os.path.join(cls.bin, "pg_ctl"), "-D", cls.data, "-l", os.path.join(cls.root, "log"),
                 "-o", options, "-w", "start"])

    @classmethod
    def tearDownClass(cls):
        cls.sh([os.path.join(cls.bin, "pg_ctl"), "-D", cls.data, "-m", "immediate", "-w", "stop"])
        shutil.rmtree(cls.root)

    @classmethod
    def sh(cls, command, stdin=None):
        return subprocess.run(cls.user + command, check=True, capture_output=True, text=True, input=stdin,
                              cwd=cls.root).stdout

    def psql(self, sql):
        return self.sh([os.path.join(self.bin, "psql"), "-h", self.socket, "-U", "postgres", "-d", "postgres",
                         "-X", "-q", "-t", "-A", "-F", "|", "-v", "ON_ERROR_STOP=1"], sql)

    def load(self, table, memo=None):
        command = ["pgdbf"] + (["-m", memo] if memo else []) + [table]
        sql = subprocess.run(command, check=True, capture_output=True, text=True).stdout
        self.psql(sql)

    def test_converts_level_3_tables_with_memos(self):
        table = self.people("PG3.DBF", 3)
        self.load(table, self.path("PG3.DBT"))
        rows = self.psql("SELECT name, amount, born, ok, length(note), md5(note) FROM pg3 ORDER BY name;")
        md5 = lambda text: hashlib.md5(text.encode()).hexdigest()
        # pgdbf keeps deleted records out.
        self.assertEqual(rows.splitlines(), [
            "Ann|1234.50|1999-12-31|t|0|" + md5(""),
            "Cy|||f|70000|" + md5(BIG),
        ])

    def test_converts_level_5_tables(self):
        table = self.path("PG5.DBF")
        self.engctl("create", table, "CODE:C:4", "PRICE:N:12:4", "SEEN:D")
        self.engctl("append", table, "CODE=A1", "PRICE=3.1416", "SEEN=20240229", "--", "CODE=B2", "PRICE=-0.5")
        self.load(table)
        rows = self.psql("SELECT code, price, seen FROM pg5 ORDER BY code;")
        self.assertEqual(rows.splitlines(), ["A1|3.1416|2024-02-29", "B2|-0.5000|"])


if __name__ == "__main__":
    unittest.main(verbosity=2)
