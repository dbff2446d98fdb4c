#!/usr/bin/env bash
# Builds the Debian package, unpacks it into a temporary folder and runs the
# program from there on the example.
set -euo pipefail
build=$1 examples=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$build" && cpack -B "$work" >/dev/null)
deb=$(ls "$work"/morvek_*.deb)
[ "$(dpkg-deb -f "$deb" Package)" = morvek ]
[ "$(dpkg-deb -f "$deb" Section)" = text ]
dpkg-deb -f "$deb" Depends | grep -q libc6
dpkg-deb -x "$deb" "$work/root"
"$work/root/usr/bin/morvek" "$examples/sample.txt" "$work/out" >/dev/null
cmp "$work/out" "$examples/sample.expected.txt"
"$work/root/usr/bin/morvekj" "$examples/sample.txt" "$work/out" >/dev/null
cmp "$work/out" "$examples/sample.expected.txt"
[ -f "$work/root/usr/share/man/ja/man1/morvekj.1" ]
