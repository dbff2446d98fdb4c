#!/usr/bin/env bash
# The whole test suite, on a fresh Debian 12 machine too: first it installs
# what the machine lacks (tests/install_packages.sh), then runs each of the
# CMake workflow presets (CMakePresets.json): the normal build and its tests
# (each implementation of the pass that the processor has runs in them); the
# same tests built with AddressSanitizer and UBSan; the library and the
# programs for 32-bit x86; for 64-bit ARM, with every test, the install and
# the packages under qemu; the JavaScript package on WebAssembly in node and
# its web page in chromium; the Windows programs, cross-built, and their tests
# under wine; the fuzzer for a bounded time; the Python package's wheel and
# its tests; the benchmark scripts on a small corpus, on the normal build.
# The 5 GiB test is left out here: ctest --test-dir build -L huge
set -euo pipefail
cd "$(dirname "$0")/.."
step() { printf '\n== %s\n' "$*"; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
export CTEST_PARALLEL_LEVEL=${CTEST_PARALLEL_LEVEL:-$(nproc)}

bash tests/install_packages.sh

step "build and test"
cmake --workflow --preset default

step "tests under AddressSanitizer and UBSan"
cmake --workflow --preset sanitize

step "32-bit x86: the library and the programs, and their tests"
# Sizes of 4 bytes and another struct layout: what 64-bit padding hides.
cmake --workflow --preset i686

step "64-bit ARM: the library, the programs and the packages, and every test under qemu"
cmake --workflow --preset aarch64

step "JavaScript: the WebAssembly modules, the npm package and the web page, in node and chromium"
# The package's development dependencies (puppeteer-core; the benchmark's
# peers), as its lock file has them; no browser is downloaded.
(cd js && npm ci --no-audit --no-fund --loglevel=error)
cmake --workflow --preset wasm

step "Windows programs, cross-built, tests under wine"
# A wine prefix of its own, made before the tests so that its first start
# says nothing in their output; no installers for .NET or the browser engine.
export WINEPREFIX="$work/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# One wine server for all the tests, started first: one that stops as the
# last program ends races the next program's start ("recvmsg: Connection
# reset by peer"), and -p refuses when wineboot's own server still runs.
mkdir -p "$WINEPREFIX"
wineserver -p
wineboot -i >/dev/null 2>&1
cmake --workflow --preset windows
# ctest keeps a skipped test's output to itself: its reason is in the log.
echo "skipped on Windows, and why:"
tr -d '\r' < build-windows/Testing/Temporary/LastTest.log | grep -A1 ': Skipped$' |
  grep -v -e ': Skipped$' -e '^--$' | sort -u | sed 's/^/  /'
wineserver -k || true

step "fuzzer, ${FUZZ_SECONDS:-60} s"
cmake --workflow --preset fuzz
mkdir "$work/corpus"
if ! build-fuzz/convert_fuzz -max_total_time="${FUZZ_SECONDS:-60}" -print_final_stats=1 \
     "$work/corpus" tests/fuzz/corpus >"$work/fuzz.log" 2>&1; then
  cat "$work/fuzz.log"
  exit 1
fi
grep -E '^stat::number_of_executed_units|^Done' "$work/fuzz.log"

step "Python package: the sdist, the wheel built from it, and its tests in a fresh virtual environment"
# Debian's Python, setuptools, wheel and build; nothing is downloaded. The
# wheel builds libmorvek from the sources within the sdist, as a user's
# build would.
rm -rf build-python python/build
/usr/bin/python3 -m build --no-isolation -o build-python/dist python >"$work/python-build.log" 2>&1 ||
  { cat "$work/python-build.log"; exit 1; }
/usr/bin/python3 -m venv --system-site-packages build-python/venv
build-python/venv/bin/python -m pip install -q --no-index build-python/dist/morvek-*-cp39-abi3-linux_x86_64.whl
(cd python && MORVEK_PROGRAM="$PWD/../build/morvek" ../build-python/venv/bin/python -m pytest -q tests)
RUNS=2 build-python/venv/bin/python bench/python_bench.py 1

step "benchmark scripts, small corpus"
BUILD="$PWD/build" SCRATCH="$work/bench" RUNS=2 bash bench/run.sh 2
ROUNDS=1 node bench/js_bench.mjs 1

step "all passed"
