#!/usr/bin/env bash
# Builds the Debian packages (the programs, the shared library, and its
# development files), checks each with lintian (no error or warning),
# unpacks them into a temporary folder, runs the programs from there on the
# example and builds a program against the library there. A cross build's
# programs run under MORVEK_EMULATOR and are built with CC; its packages
# carry its processor's architecture.
set -euo pipefail
build=$1 examples=$2 source=$3
run=(${MORVEK_EMULATOR:+"$MORVEK_EMULATOR"})
cc=${CC:-cc} nm=${NM:-nm}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$build" && cpack -B "$work" >/dev/null)
field() { dpkg-deb -f "$work/$1"_*.deb "$2"; }
[ "$(field morvek Section)" = text ] && [ "$(field libmorvek1 Section)" = libs ] &&
  [ "$(field libmorvek-dev Section)" = libdevel ]
field morvek Depends | grep -q libc6
field libmorvek1 Depends | grep -q libc6
# The programs' processor, in Debian's name for it.
arch=$(readelf -h "$build/morvek" | awk -F: '/Machine:/ { sub(/^ */, "", $2); print $2 }')
case $arch in
  *X86-64*) arch=amd64 ;; *AArch64*) arch=arm64 ;; *80386*) arch=i386 ;;
  *) echo "no Debian architecture for $arch"; exit 1 ;;
esac
for deb in "$work"/*.deb; do
  dpkg-deb -I "$deb" | grep -qx " Architecture: $arch" || { echo "$deb is not for $arch"; exit 1; }
done
[ "$(field libmorvek-dev Depends)" = "libmorvek1 (= $(field libmorvek1 Version))" ]
dpkg-deb -I "$work"/libmorvek1_*.deb shlibs | grep -q '^libmorvek 1 libmorvek1 (>= '
dpkg-deb -I "$work"/libmorvek1_*.deb triggers | grep -qx 'activate-noawait ldconfig'
# The symbols file names every function the library exports, and no other.
dpkg-deb -I "$work"/libmorvek1_*.deb symbols | awk 'NR > 1 { sub(/@Base$/, "", $1); print $1 }' | sort > "$work/listed"
dpkg-deb --fsys-tarfile "$work"/libmorvek1_*.deb | tar -x -C "$work" --wildcards '*/libmorvek.so.1.*'
"$nm" -D --defined-only "$work"/usr/lib/*/libmorvek.so.1.* | awk '{ print $NF }' | sort > "$work/exported"
diff "$work/listed" "$work/exported"
for deb in "$work"/*.deb; do
  if ! lintian --fail-on error,warning --tag-display-limit 0 "$deb" 2>"$work/lintian.err"; then
    grep -v 'root privileges' "$work/lintian.err" >&2 || true
    exit 1
  fi
  dpkg-deb -x "$deb" "$work/root"
done
has() { dpkg-deb -c "$work/$1"_*.deb | grep -q " \./usr/$2"; }
has morvek bin/morvekj && has morvek share/man/ja/man1/morvekj.1.gz && has morvek bin/morvek-filter &&
  has morvek share/man/man1/morvek-filter.1.gz && has morvek share/doc/morvek/rules.md
has libmorvek1 'lib/[^ ]*/libmorvek.so.1 ->' && ! has libmorvek1 'include/'
has libmorvek-dev include/morvek.h && has libmorvek-dev include/morvek_version.h && has libmorvek-dev 'lib/[^ ]*/libmorvek.a' &&
  has libmorvek-dev 'lib/[^ ]*/pkgconfig/morvek.pc' && has libmorvek-dev share/man/man3/morvek.3.gz
for program in morvek morvekj; do
  "${run[@]}" "$work/root/usr/bin/$program" "$examples/sample.txt" "$work/out" >/dev/null
  cmp "$work/out" "$examples/sample.expected.txt"
done
"${run[@]}" "$work/root/usr/bin/morvek-filter" --dos-text "$examples/sample.txt" | cmp - "$examples/sample.expected.txt"
# The README's example against the unpacked library.
awk '/^<!-- library example -->$/ { want = 1; next }
     want && /^```/ { if (inside) exit; inside = 1; next }
     inside { print }' "$source/README.md" > "$work/hello.c"
pc=$(dirname "$(find "$work/root" -name morvek.pc)")
(cd "$work" && "$cc" hello.c $(PKG_CONFIG_PATH=$pc pkg-config --cflags --libs morvek) -o hello)
[ "$(LD_LIBRARY_PATH=$(dirname "$pc") "${run[@]}" "$work/hello")" = "Kyoha東京TawaHe。" ]
