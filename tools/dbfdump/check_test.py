"""dbfdump --check end to end: a table engctl writes (with memos) is sound,
and three damaged copies of it are reported with the fault they have."""
import os
import shutil
import subprocess
import sys
import tempfile

engctl, dbfdump = sys.argv[1], sys.argv[2]
work = tempfile.mkdtemp(prefix="dbfdump-")
try:
    table = os.path.join(work, "NOTES.DBF")
    big = os.path.join(work, "big.txt")
    with open(big, "w") as f:
        f.write("m" * 1300)
    subprocess.run([engctl, "create", table, "--level", "4", "NAME:C:8", "NOTE:M"], check=True)
    subprocess.run([engctl, "append", table, "NAME=Ann", "NOTE=@" + big, "--", "NAME=Bob", "NOTE=short",
                    "--", "NAME=Cy"], check=True)

    def check(path):
        r = subprocess.run([dbfdump, "--check", path], capture_output=True, text=True)
        return r.returncode, r.stdout

    code, out = check(table)
    assert code == 0 and "sound, 3 records" in out, out

    header = 32 + 2 * 32 + 1
    record = 1 + 8 + 10

    def damaged(name, change, expected):
        copy = os.path.join(work, name + ".DBF")
        shutil.copy(table, copy)
        shutil.copy(os.path.join(work, "NOTES.DBT"), os.path.join(work, name + ".DBT"))
        with open(copy, "r+b") as f:
            data = bytearray(f.read())
            change(data)
            f.seek(0)
            f.truncate()
            f.write(data)
        code, out = check(copy)
        assert code == 1 and expected in out, (name, out)

    def pointer(n, value):
        def change(data):
            at = header + (n - 1) * record + 9
            data[at:at + 10] = b"%10d" % value
        return change

    def count(data):
        data[4] += 1

    damaged("FAR", pointer(2, 99999), "lies outside FAR.DBT")
    damaged("SHARED", pointer(2, 1), "shares memo blocks")
    damaged("COUNT", count, "the record count")
    print("dbfdump --check: sound table passes, damaged ones are reported")
finally:
    shutil.rmtree(work)
