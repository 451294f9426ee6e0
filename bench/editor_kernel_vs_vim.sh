#!/usr/bin/env bash
# Measures the editor kernel against vim and GNU sed as whole commands on a
# generated 10 MB script of 150,000 lines: loading it (velmo-kernel-run vs
# vim -es -u NONE -c q), replacing a word everywhere and writing the file
# back (a replace-all line vs vim's %s///g and wq), and counting the matches
# of a regular expression (a count line vs sed -n -E '/.../='). Each command
# runs five turns, the turns of all commands in random order so that a busy
# machine weighs on every side alike; the medians and ratios are printed.
# vim comes from scripts/setup.sh as a benchmark peer only; neither the
# build nor the tests need it. Builds without sanitizers into build/bench.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMORA_BENCHMARKS=ON -DVELMORA_TESTS=OFF
cmake --build build/bench --target velmo-kernel-run

python3 - build/bench/bin/velmo-kernel-run build/bench/editor-kernel <<'PY'
import os, random, shutil, statistics, subprocess, sys, time

tool, work = sys.argv[1], sys.argv[2]
os.makedirs(work, exist_ok=True)
source = os.path.join(work, "script.prg")
rng = random.Random(93)
words = ["local", "return", "compute", "value", "if", "while", "endif", "next", "total"]
with open(source, "w", newline="") as out:
    for n in range(150000):
        line = "   %s item_%d = item_%d + compute(item_%d, \"%s\") // %s\r\n" % (
            rng.choice(words), rng.randrange(100000), rng.randrange(1000), rng.randrange(100),
            rng.choice(words), rng.choice(words))
        out.write(line)
size = os.path.getsize(source)
scripts = {
    "replace": 'replace-all c "compute" "evaluate"\n',
    "count": 'count r "item_[0-9]+5 "\n',
    "empty": "",
}
for name, text in scripts.items():
    with open(os.path.join(work, name + ".script"), "w") as out:
        out.write(text)
copy = os.path.join(work, "copy.prg")

def run(argv):
    subprocess.run(argv, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

commands = {
    "load: velmo-kernel-run": lambda: run([tool, copy, os.path.join(work, "empty.script")]),
    "load: vim": lambda: run(["vim", "-es", "-u", "NONE", "-c", "q", copy]),
    "replace-all and write: velmo-kernel-run": lambda: run([tool, copy, os.path.join(work, "replace.script")]),
    "replace-all and write: vim": lambda: run(["vim", "-es", "-u", "NONE", "-c", "%s/compute/evaluate/g", "-c", "wq", copy]),
    "count matches: velmo-kernel-run": lambda: run([tool, copy, os.path.join(work, "count.script")]),
    "count matches: sed": lambda: run(["sed", "-n", "-E", "/item_[0-9]+5 /=", copy]),
}
turns = [name for name in commands for _ in range(5)]
random.shuffle(turns)
times = {name: [] for name in commands}
for name in turns:
    shutil.copyfile(source, copy)  # every turn starts from the same file
    start = time.perf_counter()
    commands[name]()
    times[name].append(time.perf_counter() - start)

# Both replace-alls must leave the same text.
shutil.copyfile(source, copy)
commands["replace-all and write: velmo-kernel-run"]()
ours = open(copy, "rb").read()
shutil.copyfile(source, copy)
commands["replace-all and write: vim"]()
theirs = open(copy, "rb").read()
print(f"file: {size} bytes, 150000 lines; replace-all results {'agree' if ours == theirs else 'DIFFER'}")
median = {name: statistics.median(t) for name, t in times.items()}
for name, value in median.items():
    print(f"{name}: {value * 1000:.0f} ms")
for task, peer in (("load", "vim"), ("replace-all and write", "vim"), ("count matches", "sed")):
    ratio = median[f"{task}: velmo-kernel-run"] / median[f"{task}: {peer}"]
    print(f"{task}: velmo-kernel-run / {peer} = {ratio:.2f}")
PY
