"""Multiple-index files against another reader: engctl makes a table, its
production index with a character tag, a numeric tag (packed-decimal keys)
and a descending date tag, fills them by bulk builds and by appends that
split pages; dbfdump --check finds every tag sound; the Perl XBase module
(whose .mdx reader reads pages of the default 1024 bytes) lists the
character and numeric tags with the records and the character keys that
dbfdump lists, in the records' own order by key; a damaged copy is
reported."""
import os
import random
import shutil
import subprocess
import sys
import tempfile

engctl, dbfdump = sys.argv[1], sys.argv[2]
PERL_LIST = ('use XBase::Index; my $i = XBase::Index->new(shift, "tag" => shift) or die XBase::Index->errstr;'
             ' $i->prepare_select; while (my ($k, $v) = $i->fetch) { print "$v\\t", unpack("H*", $k), "\\n" }')


def run(*args):
    r = subprocess.run(list(args), capture_output=True, text=True)
    if r.returncode != 0:
        raise SystemExit("%s failed:\n%s%s" % (" ".join(args), r.stdout, r.stderr))
    return r.stdout


if subprocess.run(["perl", "-MXBase::Index", "-e", "1"], capture_output=True).returncode != 0:
    raise SystemExit("the Perl XBase module is missing: run scripts/setup.sh (libdbd-xbase-perl)")

rng = random.Random(8)
work = tempfile.mkdtemp(prefix="mdx-")
try:
    table = os.path.join(work, "BENCH.DBF")
    production = os.path.join(work, "BENCH.MDX")
    run(engctl, "create", table, "ID:N:8", "NAME:C:12", "CITY:C:4", "BORN:D")
    names = ["ADAMS", "BAKER", "CLARK", "DAVIS", "EVANS", "FOX", "GRANT"]

    def append(count, indexes):
        args = [engctl, "append", table]
        for i in indexes:
            args += ["--index", i]
        for n in range(count):
            if n:
                args.append("--")
            args += ["ID=%d" % rng.randrange(-99999, 999999), "NAME=" + rng.choice(names) + str(rng.randrange(100)),
                     "CITY=" + rng.choice(["BERN", "OSLO", "ROME"]),
                     "BORN=%04d%02d%02d" % (rng.randrange(1900, 2030), rng.randrange(1, 13), rng.randrange(1, 29))]
        run(*args)

    append(300, [])
    run(engctl, "index", table, production, "NAME")
    run(engctl, "index", table, production, "ID")
    run(engctl, "index", table, production, "BORN", "--descending")
    append(400, [production])

    out = run(dbfdump, "--check", table)
    assert "sound, 700 records" in out, out

    listing = run(dbfdump, table).splitlines()

    def ours(tag, field):
        start = listing.index("index %s tag %s on %s" % (production, tag, field)) + 1
        end = next((i for i in range(start, len(listing)) if listing[i].startswith("index ")), len(listing))
        return [line.split(" ", 1) for line in listing[start:end]]

    for tag in ("NAME", "ID"):
        perl = [line.split("\t") for line in run("perl", "-e", PERL_LIST, production, tag).splitlines()]
        mine = ours(tag, tag)
        assert len(perl) == len(mine) == 700, (tag, len(perl), len(mine))
        for (precord, pkey), (orecord, okey) in zip(perl, mine):
            assert precord == orecord, (tag, precord, orecord)
            if tag == "NAME":
                assert bytes.fromhex(pkey).decode().rstrip() == okey.rstrip(), (tag, pkey, okey)
        keys = [(okey if tag == "NAME" else float(okey), int(orecord)) for orecord, okey in mine]
        assert keys == sorted(keys), tag
    born = [(float(k), -int(r)) for r, k in ours("BORN", "BORN")]
    assert born == sorted(born, reverse=True), "BORN descends"

    # A tag's root beyond the file is reported, not followed.
    for ext in ("DBF", "MDX"):
        shutil.copy(os.path.join(work, "BENCH." + ext), os.path.join(work, "BAD." + ext))
    bad = os.path.join(work, "BAD.MDX")
    with open(bad, "rb") as f:
        data = bytearray(f.read())
    header = int.from_bytes(data[544:548], "little") * 512
    data[header:header + 4] = (len(data) // 512 + 8).to_bytes(4, "little")
    with open(bad, "wb") as f:
        f.write(data)
    r = subprocess.run([dbfdump, "--check", os.path.join(work, "BAD.DBF")], capture_output=True, text=True)
    assert r.returncode == 1 and "damaged" in r.stdout, r.stdout
    print("mdx oracle: Perl XBase lists two tags of our production index in our order; a damaged copy is reported")
finally:
    shutil.rmtree(work)
