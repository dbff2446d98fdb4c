#!/usr/bin/env bash
# Runs each shell block of the README that follows a "<!-- recipe -->" line,
# and each example of the PAGEs that follows a '.\" recipe' line, as it
# stands, in a plain bash (as if pasted), with the built programs on PATH:
# on a UTF-8 notes.txt it must make the right notes-romaji.txt, and on one
# with a character that code page 932 lacks it must fail and make none.
#
#   [MORVEK_EMULATOR=EMULATOR] recipe_test.sh README PROGRAMS [PAGE...]
set -euo pipefail
readme=$1 programs=$2
shift 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A cross build's programs: each on PATH as a script that starts it under
# the emulator (MORVEK_EMULATOR).
if [ -n "${MORVEK_EMULATOR:-}" ]; then
  mkdir "$work/bin"
  for p in morvek morvekj morvek-filter; do
    printf '#!/bin/sh\nexec "%s" -0 %s "%s" "$@"\n' "$MORVEK_EMULATOR" "$p" "$programs/$p" > "$work/bin/$p"
    chmod +x "$work/bin/$p"
  done
  programs=$work/bin
fi
export PATH="$programs:$PATH"

awk -v dir="$work" '
  /^<!-- recipe -->$/ { want = 1; next }
  want && /^```/ { if (inside) { inside = 0; want = 0; n++ } else { inside = 1 }; next }
  inside { print > (dir "/recipe" n ".sh") }
' "$readme"
# A page's example as the reader sees it: the roff escapes of its text
# undone.
for page in "$@"; do
  awk -v out="$work/recipe-$(basename "$page").sh" '
    /^\.\\" recipe$/ { want = 1; next }
    want && /^\.EX$/ { inside = 1; next }
    inside && /^\.EE$/ { inside = 0; want = 0; next }
    inside { print > out }
  ' "$page"
  [ -s "$work/recipe-$(basename "$page").sh" ] || { echo "no recipe in $page"; exit 1; }
  sed -i -e 's/\\-/-/g' -e "s/\\\\(aq/'/g" -e 's/\\e/\\/g' "$work/recipe-$(basename "$page").sh"
done
ls "$work"/recipe*.sh >/dev/null

for recipe in "$work"/recipe*.sh; do
  name=$(basename "$recipe")
  rm -rf "$work/run" && mkdir "$work/run" && cd "$work/run"
  printf 'がっこうへ いきます。\nカメラ C:\\path ~x\n' > notes.txt
  bash "$recipe" </dev/null >/dev/null 2>&1 || { echo "$name failed on plain text"; exit 1; }
  printf 'GAKKOHE IKIMASU。\nKAMERA C:\\path ~x\n' > want.txt
  cmp notes-romaji.txt want.txt || { echo "$name gave:"; cat notes-romaji.txt; exit 1; }

  # An emoji half-way: iconv stops there, and so must the recipe.
  rm -rf "$work/run" && mkdir "$work/run" && cd "$work/run"
  { for i in $(seq 20000); do printf 'かな %d\n' "$i"; done; printf '絵文字 😀 のあと\n'; } > notes.txt
  if bash "$recipe" </dev/null >/dev/null 2>&1; then echo "$name succeeded on an emoji"; exit 1; fi
  [ ! -e notes-romaji.txt ] || { echo "$name left a notes-romaji.txt of $(wc -l < notes-romaji.txt) lines"; exit 1; }
done

# The folder-tree recipe: every .txt file, names with blanks and in Japanese,
# earlier results left alone, and a failure reported in the status.
awk -v out="$work/tree.sh" '
  /^<!-- tree recipe -->$/ { want = 1; next }
  want && /^```/ { if (inside) exit; inside = 1; next }
  inside { print > out }
' "$readme"
rm -rf "$work/run" && mkdir -p "$work/run/texts/sub dir" && cd "$work/run"
printf 'かな\n' | iconv -f UTF-8 -t CP932 > texts/a.txt
printf 'きゃく\n' | iconv -f UTF-8 -t CP932 > "texts/sub dir/ひらがな.txt"
printf 'old\n' > texts/b.romaji.txt
bash "$work/tree.sh" </dev/null
[ "$(cat texts/a.romaji.txt)" = $'KANA\r' ]
[ "$(cat "texts/sub dir/ひらがな.romaji.txt")" = $'KYAKU\r' ]
[ "$(cat texts/b.romaji.txt)" = old ] && [ ! -e texts/b.romaji.romaji.txt ]
# A folder where the output of e.txt would go.
printf 'e\n' > texts/e.txt && mkdir texts/e.romaji.txt
status=0; bash "$work/tree.sh" </dev/null 2>/dev/null || status=$?
[ "$status" -ne 0 ] || { echo "the tree recipe hid a failure"; exit 1; }
