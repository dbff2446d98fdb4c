#!/usr/bin/env python3
"""The morvek package on real Japanese text: its speed against what it cannot
do without, its speed-up with threads, its peak memory, and the cost of a
call.

    python3 bench/python_bench.py [MEGABYTES]    (default 10; RUNS=11)

The text is Debian's Japanese manual pages (manpages-ja) in UTF-8, repeated to
the size. Printed, as medians of rounds in which the ways take turns:

- romanize against the library's own time on the same UTF-8 bytes
  (morvek.convert) plus Python's str.encode and bytes.decode of them;
- the speed-up of 4 threads, each converting a text of that size, against
  one thread converting the 4 in turn: romanize, convert, and a Converter
  fed 1 MB pieces, one each;
- the peak memory of one romanize and one convert in a process of their own,
  beyond what the process held before, against the sizes of the input and
  output (ROMANIZE_CHARS=n sets the length of romanize's text, by default
  the text's);
- the time of a call on 10 characters: romanize with a style's name, with a
  Style, and the extension's own call that romanize makes.
"""
import gzip
import glob
import os
import statistics
import subprocess
import sys
import threading
import time

import morvek
from morvek import _morvek


def pages(size):
    files = sorted(glob.glob("/usr/share/man/ja/man*/*.gz"))
    if not files:
        sys.exit("python_bench: no Japanese manual pages (apt-get install manpages-ja)")
    text = "".join(gzip.open(f, "rt", encoding="utf-8", errors="replace").read() for f in files)
    while len(text.encode()) < size:
        text += text
    data = text.encode()[:size]
    return data.decode("utf-8", "ignore")


def resident(field):
    with open("/proc/self/status") as f:
        return next(int(line.split()[1]) * 1024 for line in f if line.startswith(field))


def memory():
    """The peak memory of romanize or convert (argv[2]) in this process, on
    the text file argv[3], made argv[4] characters long."""
    how, path, chars = sys.argv[2], sys.argv[3], int(sys.argv[4])
    with open(path, encoding="utf-8") as f:
        text = f.read()
    while len(text) < chars:
        text += text
    text = text[:chars]
    data = text.encode() if how == "convert" else None
    with open("/proc/self/clear_refs", "w") as f:
        f.write("5")  # the peak resident size starts again from now
    before = resident("VmRSS:")
    if how == "romanize":
        out = morvek.romanize(text)
        sizes = sys.getsizeof(text), sys.getsizeof(out)
    else:
        out = morvek.convert(data, encoding="utf-8")
        sizes = sys.getsizeof(data), sys.getsizeof(out)
    print(resident("VmHWM:") - before, *sizes)


def paired(ways, runs):
    """Each way (a function that returns its time) once a round, the order
    turning; the medians."""
    times = {name: [] for name in ways}
    names = list(ways)
    for r in range(runs + 1):  # the first round warms up
        for name in names[r % len(names):] + names[:r % len(names)]:
            t = ways[name]()
            if r > 0:
                times[name].append(t)
    return {name: statistics.median(t) for name, t in times.items()}


def timed(f):
    def run():
        start = time.perf_counter()
        f()
        return time.perf_counter() - start
    return run


def in_threads(work, n):
    threads = [threading.Thread(target=work) for _ in range(n)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()


def main():
    size = int(float(sys.argv[1]) * 1e6) if len(sys.argv) > 1 else 10_000_000
    runs = int(os.environ.get("RUNS", "11"))
    text = pages(size)
    data = text.encode()
    mb = len(data) / 1e6
    print(f"{len(text):,} characters, {mb:.1f} MB in UTF-8; medians of {runs} rounds")

    assert morvek.romanize(text) == morvek.convert(data, encoding="utf-8").decode()
    median = paired({
        "romanize": timed(lambda: morvek.romanize(text)),
        "encode + convert + decode": timed(lambda: morvek.convert(text.encode(), encoding="utf-8").decode()),
        "convert alone": timed(lambda: morvek.convert(data, encoding="utf-8")),
    }, runs)
    for k, v in median.items():
        print(f"  {k:27} {v * 1e3:8.1f} ms  {mb / v:7.0f} MB/s")
    print(f"  romanize / (encode + convert + decode): {median['romanize'] / median['encode + convert + decode']:.2f}")

    # Threads: 4 texts, in turn in one thread and at once in 4.
    piece = 1 << 20

    def fed():
        c = morvek.Converter()
        for i in range(0, len(data), piece):
            c.feed(data[i:i + piece])
        c.finish()

    print(f"  speed-up of 4 threads over one, each a text of {mb:.1f} MB:")
    for name, work in [("romanize", lambda: morvek.romanize(text)),
                       ("convert", lambda: morvek.convert(data, encoding="utf-8")),
                       ("Converter, 1 MB pieces", fed)]:
        m = paired({"one": timed(lambda: [work() for _ in range(4)]), "four": timed(lambda: in_threads(work, 4))},
                   max(3, runs // 2))
        print(f"    {name:24} {m['one'] / m['four']:.2f}")

    # Memory, in processes of their own.
    scratch = os.path.join(os.environ.get("TMPDIR", "/tmp"), f"python-bench-{os.getpid()}.txt")
    with open(scratch, "w", encoding="utf-8") as f:
        f.write(text)
    try:
        for how, chars in [("romanize", int(os.environ.get("ROMANIZE_CHARS", len(text)))), ("convert", len(text))]:
            out = subprocess.run([sys.executable, __file__, "--memory", how, scratch, str(chars)], check=True,
                                 capture_output=True, text=True).stdout.split()
            peak, size_in, size_out = map(int, out)
            kind = "str" if how == "romanize" else "bytes"
            print(f"  peak memory of {how} ({chars:,} characters): {peak / 1e6:.1f} MB, "
                  f"{peak / (size_in + size_out):.2f} times the input and output {kind} "
                  f"({size_in / 1e6:.1f} + {size_out / 1e6:.1f} MB)")
    finally:
        os.remove(scratch)

    # The cost of a call.
    short = "きょうはいい天気"[:8] + "です"
    calls = 20_000

    def per_call(f):
        def run():
            start = time.perf_counter()
            for _ in range(calls):
                f()
            return (time.perf_counter() - start) / calls
        return run

    m = paired({
        "romanize(s, 'lower')": per_call(lambda: morvek.romanize(short, "lower")),
        "romanize(s, Style.LOWER)": per_call(lambda: morvek.romanize(short, morvek.Style.LOWER)),
        "the extension's call": per_call(lambda: _morvek.romanize(short, 1)),
    }, max(5, runs))
    print(f"  a call on {len(short)} characters:")
    for k, v in m.items():
        print(f"    {k:26} {v * 1e6:6.2f} µs")
    base = m["the extension's call"]
    print(f"    with a Style against a name: {m['romanize(s, Style.LOWER)'] / m['romanize(s, ' + repr('lower') + ')']:.2f}; "
          f"romanize against the extension's call: {m['romanize(s, ' + repr('lower') + ')'] / base:.2f}")


if __name__ == "__main__":
    if len(sys.argv) > 2 and sys.argv[1] == "--memory":
        memory()
    else:
        main()
