#!/usr/bin/env bash
# Builds the Debian package, checks it with lintian (no error or warning),
# unpacks it into a temporary folder and runs the program from there on the
# example.
set -euo pipefail
build=$1 examples=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$build" && cpack -B "$work" >/dev/null)
deb=$(ls "$work"/morvek_*.deb)
[ "$(dpkg-deb -f "$deb" Package)" = morvek ]
[ "$(dpkg-deb -f "$deb" Section)" = text ]
dpkg-deb -f "$deb" Depends | grep -q libc6
if ! lintian --fail-on error,warning --tag-display-limit 0 "$deb" 2>"$work/lintian.err"; then
  grep -v 'root privileges' "$work/lintian.err" >&2 || true
  exit 1
fi
dpkg-deb -x "$deb" "$work/root"
"$work/root/usr/bin/morvek" "$examples/sample.txt" "$work/out" >/dev/null
cmp "$work/out" "$examples/sample.expected.txt"
"$work/root/usr/bin/morvekj" "$examples/sample.txt" "$work/out" >/dev/null
cmp "$work/out" "$examples/sample.expected.txt"
[ -f "$work/root/usr/share/man/ja/man1/morvekj.1.gz" ]
