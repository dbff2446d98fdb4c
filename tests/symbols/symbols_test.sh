#!/usr/bin/env bash
# The libraries' names: libmorvek.a defines nothing outside morvek_ and the
# morvek namespace, every function an implementation's source compiles is in
# that implementation's namespace (so the linker cannot hand code built for
# AVX2 to another path), libmorvek.so shows only morvek_ functions, and a C
# program with names of its own such as IMPLEMENTATIONS and transform links
# against the static library and runs.
#   symbols_test.sh NM COMPILER STATIC SHARED INCLUDE_DIR BUILD_INCLUDE_DIR [EMULATOR...]
set -euo pipefail
nm=$1 cc=$2 static=$3 shared=$4 include=$5 built=$6
shift 6
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Outside names: morvek_ (C) or mangled within namespace morvek (_ZN6morvek,
# and the like for guards and local statics), and the compiler's own helpers
# of 32-bit x86 position-independent code, the same in every object.
others=$("$nm" --defined-only --extern-only "$static" | awk 'NF == 3 { print $3 }' |
  grep -Ev '^morvek_|^_Z[A-Z]*N6morvek|^__x86\.get_pc_thunk\.' || true)
[ -z "$others" ] || { echo "libmorvek.a defines names outside morvek:"; echo "$others"; exit 1; }

# Each implementation's object: the code it lets other objects link, in its own
# namespace.
"$nm" --defined-only "$static" | awk '/\.o:$/ { object = $0; next } NF == 3 && $2 ~ /^[TW]$/ { print object, $3 }' |
  while read -r object symbol; do
    impl=${object%.cpp.o:}
    case $impl in
      transform | tables | morvek) continue ;;
    esac
    case $symbol in
      _Z*N6morvek${#impl}${impl}* | __x86.get_pc_thunk.*) ;;
      *) echo "$object $symbol: not in morvek::$impl"; exit 1 ;;
    esac
  done

# The shared library: only the API.
if [ -e "$shared" ]; then
  exported=$("$nm" -D --defined-only "$shared" | awk '{ print $NF }' | grep -v '^morvek_' || true)
  [ -z "$exported" ] || { echo "libmorvek.so exports more than its API:"; echo "$exported"; exit 1; }
fi

"$cc" -x c -std=c99 -Wall -I "$include" -I "$built" "$(dirname "$0")/own_names.c" -x none "$static" -o "$work/own_names"
[ "$("$@" "$work/own_names")" = "mine KA" ]
