#!/usr/bin/env bash
# Runs each shell block of the README that follows a "<!-- recipe -->" line,
# as it stands, on a UTF-8 notes.txt, with the built programs on PATH, and
# checks the notes-romaji.txt it makes.
set -euo pipefail
readme=$1 programs=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export PATH="$programs:$PATH"

awk -v dir="$work" '
  /^<!-- recipe -->$/ { want = 1; next }
  want && /^```/ { if (inside) { inside = 0; want = 0; n++ } else { inside = 1 }; next }
  inside { print > (dir "/recipe" n ".sh") }
' "$readme"
ls "$work"/recipe*.sh >/dev/null

for recipe in "$work"/recipe*.sh; do
  rm -rf "$work/run" && mkdir "$work/run" && cd "$work/run"
  printf 'がっこうへ いきます。\nカメラ C:\\path ~x\n' > notes.txt
  bash -euo pipefail "$recipe" </dev/null
  printf 'GAKKOHE IKIMASU。\nKAMERA C:\\path ~x\n' > want.txt
  cmp notes-romaji.txt want.txt || { echo "recipe $(basename "$recipe") gave:"; cat notes-romaji.txt; exit 1; }
done
