"""dbfdump --check on a table whose production index holds a tag on an
expression (made by velmo's INDEX ON): the tag's structure is checked and it
is named as one whose keys were not recomputed; damage in what the check
reads (a leaf's record number, the key order, the tag header) is reported."""
import os
import shutil
import subprocess
import sys
import tempfile

engctl, velmo, dbfdump = sys.argv[1], sys.argv[2], sys.argv[3]
work = tempfile.mkdtemp(prefix="dbfdump-tag-")
try:
    table = os.path.join(work, "p.dbf")
    subprocess.run([engctl, "create", table, "--level", "4", "NAME:C:10"], check=True)
    subprocess.run([engctl, "append", table, "NAME=zed", "--", "NAME=ash", "--", "NAME=Bob"], check=True,
                   stdout=subprocess.DEVNULL)
    with open(os.path.join(work, "mk.js"), "w") as f:
        f.write("use p exclusive\nindex on upper(name) tag uname\nuse\n")
    settings = os.path.join(work, "settings")
    os.mkdir(settings)
    env = dict(os.environ, VELMORA_SETTINGS_DIR=settings)
    subprocess.run([velmo, "-C" + settings, "--no-display", "mk"], cwd=work, env=env, check=True, timeout=120,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    mdx = os.path.join(work, "p.mdx")
    with open(mdx, "rb") as f:
        sound = f.read()

    def check():
        r = subprocess.run([dbfdump, "--check", table], capture_output=True, text=True)
        return r.returncode, r.stdout

    code, out = check()
    assert code == 0, out
    assert "tag UNAME: keys not recomputed (upper(name)" in out and "sound, 3 records" in out, out

    def u32(data, at):
        return int.from_bytes(data[at:at + 4], "little")

    tag = u32(sound, 544) * 512
    root = u32(sound, tag) * 512  # one leaf: ASH, BOB, ZED in 16-byte items from offset 8
    assert u32(sound, root) == 3 and sound[root + 12:root + 15] == b"ASH", sound[root:root + 60]

    def damaged(what, change, expected):
        data = bytearray(sound)
        change(data)
        with open(mdx, "wb") as f:
            f.write(data)
        code, out = check()
        assert code == 1 and expected in out, (what, out)

    def record(data):
        data[root + 8:root + 12] = (9).to_bytes(4, "little")

    def swap(data):
        first, second = data[root + 12:root + 22], data[root + 28:root + 38]
        data[root + 12:root + 22], data[root + 28:root + 38] = second, first

    def letter(data):
        data[tag + 9] = ord("Q")

    damaged("a record past the table", record, "an entry points at record 9 of 3")
    damaged("two keys swapped", swap, "out of order")
    damaged("a key type no key has", letter, "states a key")
    print("dbfdump --check: an expression tag's structure is checked and its damage reported")
finally:
    shutil.rmtree(work)
