#!/usr/bin/env bash
# Installs from Debian's packages what the whole test suite needs and this
# machine lacks (as root, or through sudo); tests/all.sh calls it first.
set -euo pipefail
need=()
for pkg in cmake g++ make libgtest-dev googletest libbenchmark-dev clang libclang-rt-14-dev \
           python3 time kakasi groff-base man-db mandoc dpkg-dev file lintian pkg-config \
           manpages-ja g++-mingw-w64-x86-64-posix wine wine64 g++-i686-linux-gnu libc6-i386 \
           python3-dev python3-venv python3-setuptools python3-wheel python3-pytest python3-pip python3-build mypy \
           g++-aarch64-linux-gnu qemu-user-static libc6:arm64 libstdc++6:arm64 \
           clang-14 lld-14 wasi-libc libc++-14-dev-wasm32 libc++abi-14-dev-wasm32 libclang-rt-14-dev-wasm32 binaryen \
           chromium fonts-ipafont-gothic; do
  dpkg -s "$pkg" >/dev/null 2>&1 || need+=("$pkg")
done
[ "${#need[@]}" -eq 0 ] && exit 0
printf '\n== installing %s\n' "${need[*]}"
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
# The arm64 C and C++ libraries (with the iconv modules the tests use) for
# the programs run under qemu, from Debian's multiarch.
dpkg --print-foreign-architectures | grep -qx arm64 || "${sudo[@]}" dpkg --add-architecture arm64
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq "${need[@]}" >/dev/null
