#!/usr/bin/env bash
# The whole test suite, on a fresh Debian 12 machine too: first it installs
# what the machine lacks (as root, or through sudo), then runs the normal
# build and its tests (each implementation of the pass that the processor
# has runs in them); the same tests built with AddressSanitizer and UBSan;
# the Windows programs, cross-built, and their tests under wine; the fuzzer
# for a bounded time; the benchmark script on a small corpus. The 5 GiB test
# is left out here: ctest --test-dir build -L huge
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
step() { printf '\n== %s\n' "$*"; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

need=()
for pkg in cmake g++ make libgtest-dev googletest libbenchmark-dev clang libclang-rt-14-dev \
           python3 time kakasi groff-base man-db mandoc dpkg-dev file lintian pkg-config \
           manpages-ja g++-mingw-w64-x86-64-posix wine wine64; do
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

step "benchmark script, small corpus"
SCRATCH="$work/bench" RUNS=2 bash bench/run.sh 2

step "all passed"
