"""Single-index files against another reader: engctl makes a table with three
.ndx files (character, numeric and date keys), fills them by bulk builds and
by appends that split pages, and then the Perl XBase module lists every file
in the order and with the keys dbfdump lists, which is the records' own order
by key and record number; dbfdump --check finds the files sound and reports a
damaged copy."""
import os
import random
import shutil
import subprocess
import sys
import tempfile

engctl, dbfdump = sys.argv[1], sys.argv[2]
PERL_LIST = ('use XBase::Index; my $i = XBase::Index->new(shift) or die XBase::Index->errstr;'
             ' $i->prepare_select; while (my ($k, $v) = $i->fetch) { print "$v\\t$k\\n" }')


def run(*args):
    r = subprocess.run(list(args), capture_output=True, text=True)
    if r.returncode != 0:
        raise SystemExit("%s failed:\n%s%s" % (" ".join(args), r.stdout, r.stderr))
    return r.stdout


def perl_has_xbase():
    return subprocess.run(["perl", "-MXBase::Index", "-e", "1"], capture_output=True).returncode == 0


if not perl_has_xbase():
    raise SystemExit("the Perl XBase module is missing: run scripts/setup.sh (libdbd-xbase-perl)")

rng = random.Random(24)
work = tempfile.mkdtemp(prefix="ndx-")
try:
    table = os.path.join(work, "PEOPLE.DBF")
    run(engctl, "create", table, "NAME:C:12", "AMOUNT:N:7:1", "BORN:D")
    names = ["ADAMS", "baker", "Clark", "DAVIS", "evans", "Fox", "GRANT"]

    def record():
        name = rng.choice(names) + ("" if rng.random() < 0.5 else str(rng.randrange(100)))
        amount = "%.1f" % rng.uniform(-500, 500)
        born = "" if rng.random() < 0.1 else "%04d%02d%02d" % (rng.randrange(1900, 2030), rng.randrange(1, 13),
                                                              rng.randrange(1, 29))
        args = ["NAME=" + name, "AMOUNT=" + amount]
        if born:
            args.append("BORN=" + born)
        return args

    def append(count, indexes):
        args = [engctl, "append", table]
        for i in indexes:
            args += ["--index", i]
        for n in range(count):
            if n:
                args.append("--")
            args += record()
        run(*args)

    append(300, [])
    files = {}
    for field in ("NAME", "AMOUNT", "BORN"):
        files[field] = os.path.join(work, field + "S.NDX")
        run(engctl, "index", table, files[field], field)
    append(400, list(files.values()))

    out = run(dbfdump, "--check", table, *files.values())
    assert "sound, 700 records" in out, out

    # Each file: Perl's listing, dbfdump's listing and the order the records call for agree.
    for field, path in files.items():
        perl = [line.split("\t") for line in run("perl", "-e", PERL_LIST, path).splitlines()]
        listing = run(dbfdump, table, path).splitlines()
        ours = [line.split(" ", 1) for line in listing[listing.index("index %s on %s" % (path, field)) + 1:]]
        assert len(perl) == len(ours) == 700, (field, len(perl), len(ours))
        for (precord, pkey), (orecord, okey) in zip(perl, ours):
            assert precord == orecord, (field, precord, orecord)
            if field == "NAME":
                assert pkey.rstrip() == okey.rstrip(), (field, pkey, okey)
            else:
                assert float(pkey) == float(okey), (field, pkey, okey)
        # Keys ascend, equal keys by record number.
        keys = [(okey if field == "NAME" else float(okey), int(orecord)) for orecord, okey in ours]
        assert keys == sorted(keys), field

    # A root page beyond the file is reported, not followed.
    bad = os.path.join(work, "BAD.NDX")
    with open(files["NAME"], "rb") as f:
        data = bytearray(f.read())
    data[0:4] = (len(data) // 512 + 7).to_bytes(4, "little")
    with open(bad, "wb") as f:
        f.write(data)
    r = subprocess.run([dbfdump, "--check", table, bad], capture_output=True, text=True)
    assert r.returncode == 1 and "damaged" in r.stdout, r.stdout
    print("ndx oracle: Perl XBase lists our three files in our order; a damaged copy is reported")
finally:
    shutil.rmtree(work)
