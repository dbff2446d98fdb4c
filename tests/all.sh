#!/usr/bin/env bash
# The whole test suite, on a fresh Debian 12 machine too: first it installs
# what the machine lacks (as root, or through sudo), then runs the normal
# build and its tests (each implementation of the pass that the processor
# has runs in them); the same tests built with AddressSanitizer and UBSan;
# the library and the programs for 32-bit x86, and their tests; the Windows
# programs, cross-built, and their tests under wine; the fuzzer
# for a bounded time; the Python package's wheel and its tests; the benchmark
# scripts on a small corpus. The 5 GiB test is left out here:
# ctest --test-dir build -L huge
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
step() { printf '\n== %s\n' "$*"; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

need=()
for pkg in cmake g++ make libgtest-dev googletest libbenchmark-dev clang libclang-rt-14-dev \
           python3 time kakasi groff-base man-db mandoc dpkg-dev file lintian pkg-config \
           manpages-ja g++-mingw-w64-x86-64-posix wine wine64 g++-i686-linux-gnu libc6-i386 \
           python3-dev python3-venv python3-setuptools python3-wheel python3-pytest python3-pip; do
  dpkg -s "$pkg" >/dev/null 2>&1 || need+=("$pkg")
done
if [ "${#need[@]}" -gt 0 ]; then
  step "installing ${need[*]}"
  sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update -qq
  "${sudo[@]}" apt-get install -y -qq "${need[@]}" >/dev/null
fi

step "build and test"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs" -LE huge

step "tests under AddressSanitizer and UBSan"
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMORVEK_SANITIZE=ON
cmake --build build-sanitize -j "$jobs"
ctest --test-dir build-sanitize --output-on-failure -j "$jobs" -LE huge

step "32-bit x86: the library and the programs, and their tests"
# Sizes of 4 bytes and another struct layout: what 64-bit padding hides.
cmake -S . -B build-i686 -DCMAKE_TOOLCHAIN_FILE=cmake/i686-linux-gnu.cmake -DCMAKE_BUILD_TYPE=Release
cmake --build build-i686 -j "$jobs"
ctest --test-dir build-i686 --output-on-failure -j "$jobs" -LE huge

step "Windows programs, cross-built, tests under wine"
# A wine prefix of its own, made before the tests so that its first start
# says nothing in their output; no installers for .NET or the browser engine.
export WINEPREFIX="$work/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wineboot -i >/dev/null 2>&1
cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/windows-x86_64.cmake -DCMAKE_BUILD_TYPE=Release
cmake --build build-windows -j "$jobs"
ctest --test-dir build-windows --output-on-failure -j "$jobs" -LE huge
# ctest keeps a skipped test's output to itself: its reason is in the log.
echo "skipped on Windows, and why:"
tr -d '\r' < build-windows/Testing/Temporary/LastTest.log | grep -A1 ': Skipped$' |
  grep -v -e ': Skipped$' -e '^--$' | sort -u | sed 's/^/  /'
wineserver -k || true

step "fuzzer, ${FUZZ_SECONDS:-60} s"
cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DMORVEK_FUZZ=ON -DBUILD_TESTING=OFF
cmake --build build-fuzz -j "$jobs" --target convert_fuzz
mkdir "$work/corpus"
if ! build-fuzz/convert_fuzz -max_total_time="${FUZZ_SECONDS:-60}" -print_final_stats=1 \
     "$work/corpus" tests/fuzz/corpus >"$work/fuzz.log" 2>&1; then
  cat "$work/fuzz.log"
  exit 1
fi
grep -E '^stat::number_of_executed_units|^Done' "$work/fuzz.log"

step "Python package: the wheel, and its tests in a fresh virtual environment"
# Debian's Python, setuptools and wheel; nothing is downloaded.
rm -rf build-python python/build
/usr/bin/python3 -m pip wheel -q --no-build-isolation --no-deps -w build-python/dist ./python
/usr/bin/python3 -m venv --system-site-packages build-python/venv
build-python/venv/bin/python -m pip install -q --no-index build-python/dist/morvek-*-cp39-abi3-linux_x86_64.whl
(cd python && MORVEK_PROGRAM="$PWD/../build/morvek" ../build-python/venv/bin/python -m pytest -q tests)
RUNS=2 build-python/venv/bin/python bench/python_bench.py 1

step "benchmark script, small corpus"
SCRATCH="$work/bench" RUNS=2 bash bench/run.sh 2

step "all passed"
