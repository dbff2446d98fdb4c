#!/usr/bin/env bash
# Times morvek against `cat IN > OUT` (and kakasi, when it is installed) on
# real text (Debian's Japanese manual pages, where manpages-ja is installed)
# and on generated corpora, and prints MB/s, the ratio to cat and peak memory.
#
#   bench/run.sh [MEGABYTES]      (default 100; RUNS=9, SCRATCH=a folder,
#                                 BUILD=a build with MORVEK_BENCHMARKS=ON)
#
# The timed commands run pinned to two processors, as the smallest machines
# have them: CPUS=0,1 by default, CPUS=all for no pinning.
#
# Everything it writes goes into the scratch folder, which it leaves behind
# for a look (a new one under /dev/shm, or /tmp where memory is short,
# unless SCRATCH is set).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
size=${1:-100}
runs=${RUNS:-9}
cpus=${CPUS:-0,1}
pin=()
[ "$cpus" = all ] || pin=(taskset -c "$cpus")
# In memory (tmpfs) where there is room: the disk's writeback of earlier
# outputs would otherwise land in later runs' times.
base=/tmp
need_kb=$(awk -v mb="$size" 'BEGIN { print int(mb * 12 * 1024 + 1048576) }')
if [ -d /dev/shm ] && [ "$(df -Pk /dev/shm | awk 'NR == 2 { print $4 }')" -gt "$need_kb" ]; then
  base=/dev/shm
fi
scratch=${SCRATCH:-$(mktemp -d "$base/morvek-bench.XXXXXX")}
mkdir -p "$scratch"
for tool in python3 /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "bench: $tool is missing (apt-get install python3 time)" >&2; exit 1; }
done

# A build of the caller's (the default preset's has the benchmarks), or one
# made here.
build=${BUILD:-$scratch/build}
if [ -z "${BUILD:-}" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DMORVEK_BENCHMARKS=ON -DBUILD_TESTING=OFF >/dev/null
fi
cmake --build "$build" -j "$(nproc)" --target morvek morvek-filter make_corpus convert_file pieces_bench \
  >/dev/null
morvek=$build/morvek

# Synthetic corpora. One kana run of half the size stands for "a very long
# run without a break".
run_size=$(python3 -c "print($size / 2)")
"$build/bench/make_corpus" ascii "$size" "$scratch/ascii.txt"
sed 's/$/\r/' "$scratch/ascii.txt" > "$scratch/ascii-crlf.txt"
"$build/bench/make_corpus" japanese "$size" "$scratch/japanese.txt"
"$build/bench/make_corpus" kana "$size" "$scratch/kana.txt"
"$build/bench/make_corpus" kana-run "$run_size" "$scratch/kana-run.txt"
synthetic=(ascii ascii-crlf japanese kana kana-run)

# Real Japanese text, where Debian's manpages-ja is installed: its pages in
# Shift-JIS (code page 932) with LF and with CR LF line ends, their kana
# alone, line breaks kept, and the same pages in UTF-8 (converted by the
# library, since the programs read Shift-JIS). Only Ctrl-Z is taken out,
# which would end the input.
real=()
if ls /usr/share/man/ja/man*/*.gz >/dev/null 2>&1; then
  for f in /usr/share/man/ja/man*/*.gz; do zcat "$f"; done | tr -d '\032' > "$scratch/pages.utf8"
  iconv -c -f UTF-8 -t CP932 "$scratch/pages.utf8" > "$scratch/pages.sjis" 2>/dev/null || true
  iconv -f CP932 -t UTF-8 "$scratch/pages.sjis" > "$scratch/pages.sjis.utf8"
  python3 "$root/bench/real_corpora.py" "$scratch/pages.utf8" "$scratch/pages.sjis" "$scratch/pages.sjis.utf8" "$size" \
    "$scratch"
  real=(ja-manpages ja-manpages-crlf kana-text ja-manpages-utf8)
fi
corpora=("${real[@]}" "${synthetic[@]}")

have_kakasi=no
command -v kakasi >/dev/null && have_kakasi=yes

# The command that converts a corpus, with its input and output last.
converter() {
  if [ "$1" = ja-manpages-utf8 ]; then echo "$build/bench/convert_file utf-8 1"; else echo "$morvek"; fi
}
for corpus in "${corpora[@]}"; do
  "${pin[@]}" /usr/bin/time -f %M -o "$scratch/$corpus.mem" $(converter "$corpus") "$scratch/$corpus.txt" \
    "$scratch/out-morvek" >/dev/null
done

# The commands of a corpus take turns, one run each per round, so that all of
# them meet the same moods of a shared machine, and each ratio compares runs
# made at the same time. A run's time includes starting the process and
# opening (emptying) its output, as a shell's `cmd > out` would.
"${pin[@]}" python3 - "$scratch" "$morvek" "$runs" "$have_kakasi" "${real[*]}" "${corpora[@]}" <<'PY'
import json, os, statistics, subprocess, sys, time
scratch, morvek, runs, have_kakasi, real, corpora = (sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4],
                                                     sys.argv[5].split(), sys.argv[6:])
convert_file = os.path.join(os.path.dirname(morvek), "bench", "convert_file")

def timed(argv, stdin, stdout):
    start = time.perf_counter()
    with open(stdin or os.devnull, "rb") as i, open(stdout or os.devnull, "wb") as o:
        subprocess.run(argv, stdin=i, stdout=o, check=True)
    return time.perf_counter() - start

medians = {}
print(f"{'corpus':16} {'kind':9} {'MB':>7} {'morvek MB/s':>12} {'cat MB/s':>9} {'ratio to cat':>13} {'peak memory':>12} {'kakasi / morvek':>16}")
for corpus in corpora:
    path = f"{scratch}/{corpus}.txt"
    commands = {
        "cat": (["cat", path], None, f"{scratch}/out-cat"),
        "morvek": (([convert_file, "utf-8", "1"] if corpus == "ja-manpages-utf8" else [morvek]) +
                   [path, f"{scratch}/out-morvek"], None, None),
    }
    if corpus in ("japanese", "ja-manpages") and have_kakasi == "yes":
        commands["kakasi"] = (["kakasi", "-Ha", "-Ka", "-i", "sjis", "-o", "sjis"], path, f"{scratch}/out-kakasi")
    times = {name: [] for name in commands}
    for round in range(runs + 1):  # the first round warms up
        for name, command in commands.items():
            t = timed(*command)
            if round > 0:
                times[name].append(t)
    with open(f"{scratch}/{corpus}.json", "w") as f:
        json.dump(times, f)
    medians[corpus] = statistics.median(times["morvek"])
    median = {name: statistics.median(t) for name, t in times.items()}
    mb = os.path.getsize(path) / 1e6
    peak = int(open(f"{scratch}/{corpus}.mem").read().split()[-1]) / 1024
    kakasi = f"{median['kakasi'] / median['morvek']:.1f}x" if "kakasi" in median else "-"
    kind = "real" if corpus in real else "synthetic"
    print(f"{corpus:16} {kind:9} {mb:7.1f} {mb / median['morvek']:12.0f} {mb / median['cat']:9.0f} "
          f"{median['morvek'] / median['cat']:13.2f} {peak:10.1f} MB {kakasi:>16}")
# The same text in other forms, against the man pages in Shift-JIS with LF.
for corpus, what in (("ja-manpages-crlf", "CR LF"), ("ja-manpages-utf8", "UTF-8")):
    if corpus in medians and "ja-manpages" in medians:
        print(f"{what} against LF Shift-JIS, time of the same pages: {medians[corpus] / medians['ja-manpages']:.2f}")
PY
echo "(medians of $runs runs, on processors $cpus; files in $scratch)"

# morvek-filter against morvek on the same file, in paired rounds: with
# --dos-text it does morvek's work and writes the same bytes; without it,
# as a Unix user runs it, it also looks for the encoding. UTF-8 has no
# morvek, so there it is against convert_file, the library's plain stream.
if [ "${#real[@]}" -gt 0 ]; then
  filter=$build/morvek-filter
  "$filter" --dos-text -o "$scratch/out-filter" "$scratch/ja-manpages.txt"
  "$morvek" "$scratch/ja-manpages.txt" "$scratch/out-morvek" >/dev/null
  cmp "$scratch/out-filter" "$scratch/out-morvek"
  "${pin[@]}" python3 - "$runs" "$scratch" <<PY
import statistics, subprocess, sys, time
runs, scratch = int(sys.argv[1]), sys.argv[2]
sjis, utf8 = f"{scratch}/ja-manpages.txt", f"{scratch}/ja-manpages-utf8.txt"
out = f"{scratch}/out-pair"
pairs = [
    ("Shift-JIS, DOS text", ["$morvek", sjis, out], ["$filter", "--dos-text", "-o", out, sjis]),
    ("Shift-JIS, as it is", ["$morvek", sjis, out], ["$filter", "-o", out, sjis]),
    ("UTF-8, DOS text", ["$build/bench/convert_file", "utf-8", "1", utf8, out], ["$filter", "--dos-text", "-o", out, utf8]),
    ("UTF-8, as it is", ["$build/bench/convert_file", "utf-8", "0", utf8, out], ["$filter", "-o", out, utf8]),
]
# The ratio is the median of each round's ratio, as in compare.py: a round's
# two runs meet the same moods of the machine.
print(f"{'morvek-filter against':22} {'the other, s':>13} {'morvek-filter, s':>17} {'ratio':>6}")
for name, other, filter in pairs:
    times = {"other": [], "filter": []}
    for round in range(runs + 1):  # the first round warms up
        for key, argv in (("other", other), ("filter", filter)) if round % 2 else (("filter", filter), ("other", other)):
            start = time.perf_counter()
            subprocess.run(argv, stdout=subprocess.DEVNULL, check=True)
            if round > 0:
                times[key].append(time.perf_counter() - start)
    o, f = statistics.median(times["other"]), statistics.median(times["filter"])
    ratio = statistics.median(b / a for a, b in zip(times["other"], times["filter"]))
    print(f"{name:22} {o:13.3f} {f:17.3f} {ratio:6.2f}")
PY
fi

# The library in memory on the real text: small pieces and one call per
# line against one call on the whole text, and the capitalised styles
# against upper case (-S against -Z), in paired rounds within one process.
if [ "${#real[@]}" -gt 0 ]; then
  for form in "ja-manpages shift_jis" "ja-manpages-utf8 utf-8"; do
    set -- $form
    "${pin[@]}" "$build/bench/pieces_bench" -r "$runs" "$scratch/$1.txt" "$2" upper capital wide-upper wide-capital
  done
fi
