#!/usr/bin/env bash
# Builds the Windows ZIP, checks what it holds and that the programs need no
# DLL beyond Windows' own, and runs them from it on the example under the
# emulator (wine).
set -euo pipefail
build=$1 examples=$2 emulator=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$build" && cpack -G ZIP -B "$work" >/dev/null)
zip=$(ls "$work"/morvek-*-win64.zip)
(cd "$work" && cmake -E tar xf "$zip")
root=$work/$(basename "$zip" .zip)
for f in morvek.exe morvekj.exe README.md LICENSE CHANGELOG.md morvek.txt morvekj.txt; do
  [ -f "$root/$f" ] || { echo "missing from the ZIP: $f"; exit 1; }
done
grep -q 'TRANS_FROM' "$root/morvek.txt"
[ "$(head -1 "$root/morvek.txt" | od -An -c | tr -d ' \n' | tail -c 4)" = '\r\n' ]
for exe in morvek.exe morvekj.exe; do
  dlls=$(x86_64-w64-mingw32-objdump -p "$root/$exe" | sed -n 's/.*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u | tr '\n' ' ')
  [ "$dlls" = "kernel32.dll msvcrt.dll " ] || { echo "$exe needs: $dlls"; exit 1; }
  cp "$examples/sample.txt" "$work/in.txt"
  (cd "$work" && "$emulator" "$root/$exe" in.txt out.txt >/dev/null)
  cmp "$work/out.txt" "$examples/sample.expected.txt"
done
