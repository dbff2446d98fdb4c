#!/usr/bin/env python3
"""morvek.romanize on real Japanese text, against what it cannot do without:
the library's own time on the same UTF-8 bytes (morvek.convert) plus
Python's str.encode and bytes.decode of them; and the memory it takes.

    python3 bench/python_bench.py [MEGABYTES]    (default 10; RUNS=11)

The text is Debian's Japanese manual pages (manpages-ja) in UTF-8, repeated to
the size. Each round times both ways, taking turns; the medians are printed,
and the peak memory of one romanize in a process of its own beyond what the
process held before it, against the sizes of the input and output.
"""
import gzip
import glob
import os
import statistics
import subprocess
import sys
import time

import morvek


def pages(size):
    files = sorted(glob.glob("/usr/share/man/ja/man*/*.gz"))
    if not files:
        sys.exit("python_bench: no Japanese manual pages (apt-get install manpages-ja)")
    text = "".join(gzip.open(f, "rt", encoding="utf-8", errors="replace").read() for f in files)
    while len(text.encode()) < size:
        text += text
    data = text.encode()[:size]
    return data.decode("utf-8", "ignore")


def memory():
    """The peak memory of romanize in this process, on the text file argv[2]."""
    with open(sys.argv[2], encoding="utf-8") as f:
        text = f.read()
    with open("/proc/self/clear_refs", "w") as f:
        f.write("5")  # the peak resident size starts again from now

    def resident(field):
        with open("/proc/self/status") as f:
            return next(int(line.split()[1]) * 1024 for line in f if line.startswith(field))

    before = resident("VmRSS:")
    out = morvek.romanize(text)
    print(resident("VmHWM:") - before, sys.getsizeof(text), sys.getsizeof(out), len(text.encode()), len(out.encode()))


def main():
    size = int(float(sys.argv[1]) * 1e6) if len(sys.argv) > 1 else 10_000_000
    runs = int(os.environ.get("RUNS", "11"))
    text = pages(size)
    data = text.encode()

    def plain():
        start = time.perf_counter()
        out = morvek.convert(text.encode(), encoding="utf-8").decode()
        return time.perf_counter() - start, out

    def through_romanize():
        start = time.perf_counter()
        out = morvek.romanize(text)
        return time.perf_counter() - start, out

    def library():
        start = time.perf_counter()
        morvek.convert(data, encoding="utf-8")
        return time.perf_counter() - start

    assert plain()[1] == through_romanize()[1]
    times = {"romanize": [], "encode + convert + decode": [], "convert alone": []}
    for r in range(runs + 1):
        order = [through_romanize, plain] if r % 2 == 0 else [plain, through_romanize]
        got = {f: f()[0] for f in order}
        lib = library()
        if r > 0:
            times["romanize"].append(got[through_romanize])
            times["encode + convert + decode"].append(got[plain])
            times["convert alone"].append(lib)
    median = {k: statistics.median(v) for k, v in times.items()}
    mb = len(data) / 1e6
    print(f"{len(text):,} characters, {mb:.1f} MB in UTF-8; medians of {runs} runs")
    for k, v in median.items():
        print(f"  {k:27} {v * 1e3:8.1f} ms  {mb / v:7.0f} MB/s")
    print(f"  romanize / (encode + convert + decode): {median['romanize'] / median['encode + convert + decode']:.2f}")

    scratch = os.path.join(os.environ.get("TMPDIR", "/tmp"), f"python-bench-{os.getpid()}.txt")
    with open(scratch, "w", encoding="utf-8") as f:
        f.write(text)
    try:
        out = subprocess.run([sys.executable, __file__, "--memory", scratch], check=True, capture_output=True,
                             text=True).stdout.split()
    finally:
        os.remove(scratch)
    peak, str_in, str_out, utf8_in, utf8_out = map(int, out)
    print(f"  peak memory of romanize: {peak / 1e6:.1f} MB, "
          f"{peak / (str_in + str_out):.2f} times the input and output str "
          f"({str_in / 1e6:.1f} + {str_out / 1e6:.1f} MB; in UTF-8 {utf8_in / 1e6:.1f} + {utf8_out / 1e6:.1f} MB)")


if __name__ == "__main__":
    if len(sys.argv) > 2 and sys.argv[1] == "--memory":
        memory()
    else:
        main()
