#!/usr/bin/env bash
# Installs the build into a temporary prefix, runs the installed program on
# the example, shows each installed page with man -l, checks that the shared
# library exports only the API, and builds programs against the installed
# library: the example of morvek(3) and the README's through pkg-config, and
# a C and a C++ program through CMake's find_package; each of them runs.
# Then uninstalls as the README says.
#
#   [MORVEK_EMULATOR=... MORVEK_TOOLCHAIN=... CC=... CXX=... NM=...] install_test.sh BUILD EXAMPLES SOURCE
#
# A cross build's programs run under MORVEK_EMULATOR, and the programs built
# against it use its compilers (CC, CXX, and the toolchain file for CMake).
set -euo pipefail
build=$1 examples=$2 source=$3
run=(${MORVEK_EMULATOR:+"$MORVEK_EMULATOR"})
cc=${CC:-cc} cxx=${CXX:-c++} nm=${NM:-nm}
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
# The libraries' folder: lib, or the system's multiarch folder below it.
lib=$(cd "$prefix" && dirname "$(find lib -name libmorvek.so.1)")
for f in bin/morvek bin/morvekj bin/morvek-filter share/man/man1/morvek.1.gz share/man/man1/morvekj.1.gz \
         share/man/ja/man1/morvekj.1.gz share/man/man1/morvek-filter.1.gz share/man/man3/morvek.3.gz \
         share/doc/morvek/README.md share/doc/morvek/rules.md \
         share/doc/morvek/copyright share/doc/morvek/changelog.gz include/morvek.h include/morvek_version.h "$lib/libmorvek.a" \
         "$lib/libmorvek.so" "$lib/libmorvek.so.1" "$lib/libmorvek.so.1.3.0" "$lib/pkgconfig/morvek.pc" \
         "$lib/cmake/morvek/morvekConfig.cmake" "$lib/cmake/morvek/morvekConfigVersion.cmake"; do
  [ -e "$prefix/$f" ] || { echo "missing after install: $f"; exit 1; }
done
"${run[@]}" "$prefix/bin/morvek" "$examples/sample.txt" "$prefix/out" >/dev/null
cmp "$prefix/out" "$examples/sample.expected.txt"
"${run[@]}" "$prefix/bin/morvek-filter" --dos-text "$examples/sample.txt" | cmp - "$examples/sample.expected.txt"
for page in man1/morvek.1.gz man1/morvekj.1.gz ja/man1/morvekj.1.gz man1/morvek-filter.1.gz man3/morvek.3.gz; do
  err=$(MANWIDTH=80 LANG=C.UTF-8 man -l "$prefix/share/man/$page" 2>&1 >/dev/null)
  [ -z "$err" ] || { echo "man -l $page: $err"; exit 1; }
  MANWIDTH=80 LANG=C.UTF-8 man -l "$prefix/share/man/$page" | grep -q morvek
done

# The soname, and nothing but morvek_ functions seen outside.
readelf -d "$prefix/$lib/libmorvek.so.1" | grep -q 'SONAME.*\[libmorvek.so.1\]$'
others=$("$nm" -D --defined-only "$prefix/$lib/libmorvek.so.1" | awk '{ print $NF }' | grep -v '^morvek_' || true)
[ -z "$others" ] || { echo "the library exports more than its API:"; echo "$others"; exit 1; }

work=$prefix/work
mkdir "$work"
export PKG_CONFIG_PATH=$prefix/$lib/pkgconfig LD_LIBRARY_PATH=$prefix/$lib
# The manual's example, as it stands: UTF-8 from standard input, capitalised.
sed -n '/^\.SH EXAMPLES/,/^\.SH SEE ALSO/p' "$source/man/morvek.3" | sed -n '/^\.EX/,/^\.EE/p' | sed -n '2,/^\.EE/p' |
  sed '$d' | sed -e 's/\\-/-/g' -e 's/\\e/\\/g' > "$work/example.c"
grep -q morvek_stream_convert "$work/example.c"
"$cc" -std=c99 -Wall -Wextra -Werror -pedantic "$work/example.c" $(pkg-config --cflags --libs morvek) -o "$work/example"
iconv -f CP932 -t UTF-8 "$examples/sample.txt" > "$work/sample.utf8"
"${run[@]}" "$prefix/bin/morvek" -s "$examples/sample.txt" "$work/want.sjis" >/dev/null
iconv -f CP932 -t UTF-8 "$work/want.sjis" > "$work/want.utf8"
"${run[@]}" "$work/example" < "$work/sample.utf8" > "$work/got.utf8"
cmp "$work/got.utf8" "$work/want.utf8"
# The README's example, with its build line.
awk '/^<!-- library example -->$/ { want = 1; next }
     want && /^```/ { if (inside) exit; inside = 1; next }
     inside { print }' "$source/README.md" > "$work/hello.c"
grep -q morvek_convert "$work/hello.c"
(cd "$work" && "$cc" hello.c $(pkg-config --cflags --libs morvek) -o hello)
[ "$("${run[@]}" "$work/hello")" = "Kyoha東京TawaHe。" ]
# The README's stream example, on the sample in lower case.
awk '/^<!-- stream example -->$/ { want = 1; next }
     want && /^```/ { if (inside) exit; inside = 1; next }
     inside { print }' "$source/README.md" > "$work/stream.c"
grep -q morvek_stream_convert "$work/stream.c"
"$cc" -std=c99 -Wall -Wextra -Werror -pedantic "$work/stream.c" $(pkg-config --cflags --libs morvek) -o "$work/stream"
"${run[@]}" "$prefix/bin/morvek" -a "$examples/sample.txt" "$work/lower.sjis" >/dev/null
iconv -f CP932 -t UTF-8 "$work/lower.sjis" | sed 's/\r$//' > "$work/lower.utf8"
"${run[@]}" "$work/stream" < "$work/sample.utf8" | sed 's/\r$//' > "$work/stream.utf8"
cmp "$work/stream.utf8" "$work/lower.utf8"
# A C++ compiler takes the header too.
"$cxx" -std=c++17 -Wall -Wextra -Werror -x c++ "$work/hello.c" $(pkg-config --cflags --libs morvek) -o "$work/hello++"
[ "$("${run[@]}" "$work/hello++")" = "Kyoha東京TawaHe。" ]

# find_package: the manual's example with the shared library, a C++ program
# with the static one. A cross toolchain looks for packages in its own root
# only: there the package's folder is named.
cross=()
[ -z "${MORVEK_TOOLCHAIN:-}" ] ||
  cross=(-DCMAKE_TOOLCHAIN_FILE="$MORVEK_TOOLCHAIN" -Dmorvek_DIR="$prefix/$lib/cmake/morvek")
cmake -S "$source/tests/consumer" -B "$work/consumer" -DCMAKE_PREFIX_PATH="$prefix" -DEXAMPLE="$work/example.c" \
  "${cross[@]}" >/dev/null
cmake --build "$work/consumer" >/dev/null
"${run[@]}" "$work/consumer/from_c" < "$work/sample.utf8" > "$work/got2.utf8"
cmp "$work/got2.utf8" "$work/want.utf8"
"${run[@]}" "$work/consumer/from_cpp" 0 < "$examples/sample.txt" > "$work/got.sjis"
cmp "$work/got.sjis" "$examples/sample.expected.txt"
# The libraries each loads, listed by its own loader as ldd has it do (ldd
# reads no other processor's programs).
loads() { LD_TRACE_LOADED_OBJECTS=1 "${run[@]}" "$1"; }
! loads "$work/consumer/from_cpp" | grep -q libmorvek
loads "$work/consumer/from_c" | grep -q "libmorvek.so.1 => $prefix/$lib/"

# The README's uninstall: the install's own list, removed, leaves no file.
rm -rf "$work" "$prefix/out"
xargs rm -f < "$build/install_manifest.txt"
left=$(find "$prefix" ! -type d)
[ -z "$left" ] || { echo "left after the uninstall:"; echo "$left"; exit 1; }
