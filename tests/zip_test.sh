#!/usr/bin/env bash
# Builds the Windows ZIP, checks what it holds and that the programs and
# morvek.dll need no DLL beyond Windows' own, runs the programs from it on the
# example under the emulator (wine), and builds the example of morvek(3)
# against the DLL, which exports only the API, and runs it there too.
set -euo pipefail
build=$1 examples=$2 emulator=$3 source=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$build" && cpack -G ZIP -B "$work" >/dev/null)
zip=$(ls "$work"/morvek-*-win64.zip)
(cd "$work" && cmake -E tar xf "$zip")
root=$work/$(basename "$zip" .zip)
for f in morvek.exe morvekj.exe morvek-filter.exe morvek.dll lib/libmorvek.dll.a include/morvek.h README.md LICENSE \
         CHANGELOG.md rules.md morvek.txt morvekj.txt morvek-filter.txt morvek.3.txt; do
  [ -f "$root/$f" ] || { echo "missing from the ZIP: $f"; exit 1; }
done
grep -q 'TRANS_FROM' "$root/morvek.txt" && grep -q 'in-place' "$root/morvek-filter.txt"
[ "$(head -1 "$root/morvek.txt" | od -An -c | tr -d ' \n' | tail -c 4)" = '\r\n' ]
for exe in morvek.exe morvekj.exe morvek-filter.exe morvek.dll; do
  dlls=$(x86_64-w64-mingw32-objdump -p "$root/$exe" | sed -n 's/.*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u | tr '\n' ' ')
  [ "$dlls" = "kernel32.dll msvcrt.dll " ] || { echo "$exe needs: $dlls"; exit 1; }
done
# The DLL exports the functions the header declares, and no other.
exports=$(x86_64-w64-mingw32-objdump -p "$root/morvek.dll" | sed -n '/Ordinal\/Name Pointer/,/^$/p' |
          sed -n 's/^\s*\[ *[0-9]*\] //p' | sort | tr '\n' ' ')
declared=$(sed -n 's/^MORVEK_API .*[ *]\(morvek_[a-z_]*\)(.*/\1/p' "$source/include/morvek.h" | sort | tr '\n' ' ')
[ "$exports" = "$declared" ] || { echo "morvek.dll exports: $exports"; echo "morvek.h declares: $declared"; exit 1; }
# The programs are long-path aware: their manifest says so.
for exe in morvek.exe morvekj.exe morvek-filter.exe; do
  x86_64-w64-mingw32-objcopy -O binary --only-section=.rsrc "$root/$exe" "$work/rsrc"
  grep -q '<ws2:longPathAware>true</ws2:longPathAware>' "$work/rsrc" || { echo "$exe has no long-path manifest"; exit 1; }
done
for exe in morvek.exe morvekj.exe; do
  cp "$examples/sample.txt" "$work/in.txt"
  (cd "$work" && "$emulator" "$root/$exe" in.txt out.txt >/dev/null)
  cmp "$work/out.txt" "$examples/sample.expected.txt"
done
(cd "$work" && "$emulator" "$root/morvek-filter.exe" --dos-text -o out.txt in.txt)
cmp "$work/out.txt" "$examples/sample.expected.txt"

# The manual's example against the DLL: UTF-8 from standard input.
sed -n '/^\.SH EXAMPLES/,/^\.SH SEE ALSO/p' "$source/man/morvek.3" | sed -n '/^\.EX/,/^\.EE/p' | sed -n '2,/^\.EE/p' |
  sed '$d' | sed -e 's/\\-/-/g' -e 's/\\e/\\/g' > "$work/example.c"
x86_64-w64-mingw32-gcc -std=c99 -Wall -Wextra -Werror -I"$root/include" "$work/example.c" -L"$root/lib" -lmorvek \
  -o "$root/example.exe"
iconv -f CP932 -t UTF-8 "$examples/sample.txt" > "$work/sample.utf8"
(cd "$work" && "$emulator" "$root/morvek.exe" -s in.txt want.txt >/dev/null)
iconv -f CP932 -t UTF-8 "$work/want.txt" > "$work/want.utf8"
"$emulator" "$root/example.exe" < "$work/sample.utf8" > "$work/got.utf8"
cmp "$work/got.utf8" "$work/want.utf8"
