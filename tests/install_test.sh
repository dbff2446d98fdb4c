#!/usr/bin/env bash
# Installs the build into a temporary prefix, runs the installed program on
# the example and shows each installed page with man -l.
set -euo pipefail
build=$1 examples=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
for f in bin/morvek bin/morvekj share/man/man1/morvek.1.gz share/man/man1/morvekj.1.gz \
         share/man/ja/man1/morvekj.1.gz share/doc/morvek/README.md share/doc/morvek/copyright share/doc/morvek/changelog.gz; do
  [ -e "$prefix/$f" ] || { echo "missing after install: $f"; exit 1; }
done
"$prefix/bin/morvek" "$examples/sample.txt" "$prefix/out" >/dev/null
cmp "$prefix/out" "$examples/sample.expected.txt"
for page in man1/morvek.1.gz man1/morvekj.1.gz ja/man1/morvekj.1.gz; do
  err=$(MANWIDTH=80 LANG=C.UTF-8 man -l "$prefix/share/man/$page" 2>&1 >/dev/null)
  [ -z "$err" ] || { echo "man -l $page: $err"; exit 1; }
  MANWIDTH=80 LANG=C.UTF-8 man -l "$prefix/share/man/$page" | grep -q morvek
done
