#!/usr/bin/env python3
"""Compares two builds of morvek on the same files, in paired rounds.

    bench/compare.py [-n ROUNDS] [-s STYLE] OLD NEW FILE...

In each round OLD and NEW convert each file once, taking turns (which of them
goes first alternates), so that both meet the same moods of a shared machine.
Prints, per file, the median time of each and the median of the per-round
ratios NEW/OLD, and checks that both wrote the same bytes. Pin it as the
benchmark does: taskset -c 0,1 bench/compare.py ...
"""
import argparse, os, statistics, subprocess, sys, tempfile, time

ap = argparse.ArgumentParser()
ap.add_argument("-n", "--rounds", type=int, default=11)
ap.add_argument("-s", "--style", default="")
ap.add_argument("old")
ap.add_argument("new")
ap.add_argument("files", nargs="+")
args = ap.parse_args()
style = [args.style] if args.style else []
scratch = tempfile.mkdtemp(dir="/dev/shm" if os.path.isdir("/dev/shm") else None)
outs = {"old": f"{scratch}/old.out", "new": f"{scratch}/new.out"}


def run(binary, path, out):
    start = time.perf_counter()
    subprocess.run([binary, *style, path, out], stdout=subprocess.DEVNULL, check=True)
    return time.perf_counter() - start


print(f"{'file':28} {'old ms':>8} {'new ms':>8} {'new/old':>8}")
for path in args.files:
    times = {"old": [], "new": []}
    for r in range(args.rounds + 1):  # the first round warms up
        order = ("old", "new") if r % 2 == 0 else ("new", "old")
        got = {name: run(getattr(args, name), path, outs[name]) for name in order}
        if r > 0:
            for name in order:
                times[name].append(got[name])
    same = open(outs["old"], "rb").read() == open(outs["new"], "rb").read()
    ratio = statistics.median(n / o for n, o in zip(times["new"], times["old"]))
    print(f"{os.path.basename(path):28} {statistics.median(times['old']) * 1e3:8.1f} "
          f"{statistics.median(times['new']) * 1e3:8.1f} {ratio:8.3f}{'' if same else '  OUTPUT DIFFERS'}")
    if not same:
        sys.exit(1)
for f in outs.values():
    os.remove(f)
os.rmdir(scratch)
