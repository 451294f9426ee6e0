"""A table created the way the table designer asks for one (three fields, one
of them indexed, which makes a tag of its production index) is read by
python3-dbf and python3-dbfread; the tag stays sound (dbfdump --check) through
appends, a copy of the table and a rename of the copy. Run with Debian's own
/usr/bin/python3."""
import datetime
import os
import shutil
import subprocess
import sys
import tempfile

engctl, dbfdump = sys.argv[1], sys.argv[2]


def run(*args, ok=True):
    r = subprocess.run(list(args), capture_output=True, text=True)
    if (r.returncode == 0) != ok:
        raise SystemExit("%s %s:\n%s%s" % (" ".join(args), "failed" if ok else "succeeded", r.stdout, r.stderr))
    return r.stdout


work = tempfile.mkdtemp(prefix="family-")
try:
    people = os.path.join(work, "PEOPLE.DBF")
    run(engctl, "create", people, "--indexed", "NAME", "NAME:C:20", "AMOUNT:N:10:2", "BORN:D")
    assert os.path.exists(os.path.join(work, "PEOPLE.MDX")), "the indexed field's tag was made with the table"
    assert not os.path.exists(os.path.join(work, "NAME.NDX"))
    run(engctl, "append", people,
        "NAME=Cy", "AMOUNT=3", "BORN=20010101", "--", "NAME=Ann", "AMOUNT=1.5", "BORN=19991231", "--",
        "NAME=Bob", "AMOUNT=-20")
    expected = [("Cy", 3.0, datetime.date(2001, 1, 1)), ("Ann", 1.5, datetime.date(1999, 12, 31)), ("Bob", -20.0, None)]

    import dbf
    table = dbf.Table(people)
    table.open()
    try:
        assert table.field_names == ["name", "amount", "born"], table.field_names
        got = [(r.name.strip(), r.amount, r.born) for r in table]
    finally:
        table.close()
    assert got == expected, got

    import dbfread
    got = [(r["NAME"], r["AMOUNT"], r["BORN"]) for r in dbfread.DBF(people, load=True).records]
    assert got == expected, got

    assert "sound, 3 records" in run(dbfdump, "--check", people)
    copy = os.path.join(work, "COPY.DBF")
    run(engctl, "copy", people, copy)
    run(engctl, "copy", people, copy, ok=False)  # the copy exists
    assert "sound, 3 records" in run(dbfdump, "--check", copy)
    moved = os.path.join(work, "MOVED.DBF")
    run(engctl, "rename", copy, moved)
    assert not os.path.exists(copy)
    assert "sound, 3 records" in run(dbfdump, "--check", moved)
    assert not os.path.exists(os.path.join(work, "COPY.MDX")) and os.path.exists(os.path.join(work, "MOVED.MDX"))
finally:
    shutil.rmtree(work)
print("ok")
