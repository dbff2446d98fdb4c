#!/usr/bin/env bash
# morvek-filter as a user runs it: a table of command lines, each with the
# standard output, standard error and exit status it must give, and the
# files it must leave. The commands are shell words, so that redirections,
# pipes and closed streams are what a user's shell makes them.
#
#   filter_test.sh SOURCE PROGRAM [windows [EMULATOR...]]
#
# With "windows" the program runs under the emulator (wine): the cases with
# no Windows counterpart (/dev/full, closed descriptors, /proc, modes) are
# left out, and the system's own words for an error are not compared.
set -uo pipefail
source=$(cd "$1" && pwd)
program=$2
host=${3:-posix}
shift $(( $# < 3 ? $# : 3 ))
emulator=("$@")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

mf() { "${emulator[@]}" "$program" "$@"; }
# mfr WORDS: the program with redirections, made by the host's shell: under
# wine, handles that cmd opened, as on Windows (those from the emulator's
# own descriptors carry no volume).
mfr() {
  if [ "$host" = windows ]; then
    "${emulator[@]}" cmd /c "Z:${program//\//\\} $1"
  else
    eval "mf $1"
  fi
}
failures=0

# check NAME STATUS STDOUT STDERR COMMAND: runs COMMAND (shell words, with
# `mf` for the program) and compares. In STDERR, "<why>" stands for the
# system's words for an error, which differ by host.
check() {
  local name=$1 status=$2 out=$3 err=$4 command=$5
  local got_status got_out got_err
  (eval "$command") >"$work/.out" 2>"$work/.err"
  got_status=$?
  got_out=$(cat "$work/.out"; printf x)
  got_out=${got_out%x}
  got_err=$(tr -d '\r' < "$work/.err"; printf x)
  got_err=${got_err%x}
  local err_ok=0
  if [[ "$err" == *"<why>"* ]]; then
    local before=${err%%"<why>"*} after=${err#*"<why>"}
    [[ "$got_err" == "$before"* && "$got_err" == *"$after" && ${#got_err} -gt $(( ${#before} + ${#after} )) ]] && err_ok=1
  else
    [ "$got_err" = "$err" ] && err_ok=1
  fi
  if [ "$got_status" != "$status" ] || [ "$got_out" != "$out" ] || [ $err_ok = 0 ]; then
    printf 'FAILED: %s\n  command: %s\n  status %s (want %s)\n  stdout: %q\n  want:   %q\n  stderr: %q\n  want:   %q\n' \
      "$name" "$command" "$got_status" "$status" "$got_out" "$out" "$got_err" "$err"
    failures=$((failures + 1))
  fi
}

# fail MESSAGE: a check on files the commands left.
fail() {
  echo "FAILED: $1"
  failures=$((failures + 1))
}

# The files: UTF-8 and Shift-JIS text, and what each style makes of it.
printf 'がっこうへ いきます。\nカメラ\n' > utf8.txt
printf '\x82\xaa\x82\xc1\x82\xb1\x82\xa4\x82\xd6 \x82\xa2\x82\xab\x82\xdc\x82\xb7\x81\x42\n\x83\x4a\x83\x81\x83\x89\n' > sjis.txt
upper=$'GAKKOHE IKIMASU。\nKAMERA\n'
upper_sjis=$'GAKKOHE IKIMASU\x81\x42\nKAMERA\n'
printf 'ASCII only\n' > ascii.txt
printf '\xef\xbb\xbfかな\n' > bom.txt
usage="Usage: morvek-filter [-s STYLE] [-e ENCODING] [--dos-text] [-o OUTPUT | --in-place] [FILE...]
Try 'morvek-filter --help' for more information.
"

# Help, version and wrong command lines.
help=$(mf --help; printf x)
help=${help%x}
for option in --style= --encoding= --dos-text --output= --in-place --table --help --version; do
  [[ "$help" == "Usage: morvek-filter "*"$option"* ]] || fail "--help tells of $option"
done
check "--help" 0 "$help" "" "mf --help utf8.txt"
check "-h" 0 "$help" "" "mf -h"
check "--help before a wrong option" 0 "$help" "" "mf --help --bogus"
check "--version" 0 "morvek-filter (morvek) $(sed -n 's/^project(morvek VERSION \([0-9.]*\).*/\1/p' "$source/CMakeLists.txt")
" "" "mf --version"
check "unknown long option" 2 "" "morvek-filter: unrecognized option '--bogus'
$usage" "mf --bogus utf8.txt"
check "unknown short option" 2 "" "morvek-filter: invalid option -- 'x'
$usage" "mf -x utf8.txt"
check "a value missing" 2 "" "morvek-filter: option requires an argument -- 's'
$usage" "mf utf8.txt -s"
check "a long option's value missing" 2 "" "morvek-filter: option '--output' requires an argument
$usage" "mf utf8.txt --output"
check "a value where none goes" 2 "" "morvek-filter: option '--table' doesn't allow an argument
$usage" "mf --table=yes"
check "no such style" 2 "" "morvek-filter: invalid style 'bold' (choose from upper, lower, capital, wide-upper, wide-lower, wide-capital)
$usage" "mf -s bold utf8.txt"
check "no such encoding" 2 "" "morvek-filter: invalid encoding 'latin1' (choose from auto, utf-8, shift_jis)
$usage" "mf -e latin1 utf8.txt"
check "-o with --in-place" 2 "" "morvek-filter: --in-place and -o cannot go together
$usage" "mf --in-place -o x utf8.txt"
check "--in-place without files" 2 "" "morvek-filter: --in-place needs the names of files
$usage" "mf --in-place"
check "--in-place with standard input" 2 "" "morvek-filter: --in-place cannot convert standard input
$usage" "mf --in-place -"

# Files, standard input and pipes.
check "a file" 0 "$upper" "" "mf utf8.txt"
check "files in turn" 0 "$upper$upper" "" "mf utf8.txt utf8.txt"
check "standard input" 0 "$upper" "" "mf < utf8.txt"
check "- is standard input" 0 "$upper$upper" "" "mf utf8.txt - < utf8.txt"
check "-- before a name with a dash" 0 "$upper" "" "cp utf8.txt ./-s && mf -- -s"
check "a pipe" 0 "$upper" "" "cat utf8.txt | mf"
check "options after names" 0 "gakkohe ikimasu。
kamera
" "" "mf utf8.txt -s lower"
check "-o" 0 "" "" "mf -o out.txt utf8.txt && [ \"\$(cat out.txt)\" = \"\$(printf '%s' \"$upper\")\" ]"
check "values joined to short options" 0 "Gakkohe Ikimasu。
Kamera
" "" "mf -scapital -eutf-8 utf8.txt"
check "grouped short options" 0 "$help" "" "mf -hs upper"
check "a long option's value after =" 0 "Gakkohe Ikimasu。
Kamera
" "" "mf --style=capital --encoding=utf-8 utf8.txt"

# Styles, by name and by a long option's prefix.
check "upper" 0 "$upper" "" "mf --style=upper utf8.txt"
check "lower" 0 $'gakkohe ikimasu。\nkamera\n' "" "mf --sty lower utf8.txt"
check "capital" 0 $'Gakkohe Ikimasu。\nKamera\n' "" "mf -s capital utf8.txt"
check "wide-upper" 0 $'ＧＡＫＫＯＨＥ ＩＫＩＭＡＳＵ。\nＫＡＭＥＲＡ\n' "" "mf -s wide-upper utf8.txt"
check "wide-lower" 0 $'ｇａｋｋｏｈｅ ｉｋｉｍａｓｕ。\nｋａｍｅｒａ\n' "" "mf -s wide-lower utf8.txt"
check "wide-capital" 0 $'Ｇａｋｋｏｈｅ Ｉｋｉｍａｓｕ。\nＫａｍｅｒａ\n' "" "mf -s wide-capital utf8.txt"

# Encodings: named, and found.
check "shift_jis" 0 "$upper_sjis" "" "mf -e shift_jis sjis.txt"
check "cp932" 0 "$upper_sjis" "" "mf -e CP932 sjis.txt"
check "sjis" 0 "$upper_sjis" "" "mf --encoding=sjis sjis.txt"
check "utf-8 named" 0 "$upper" "" "mf -e utf-8 utf8.txt"
check "auto on UTF-8" 0 "$upper" "" "mf -e auto utf8.txt"
check "auto on Shift-JIS" 0 "$upper_sjis" "" "mf sjis.txt"
check "auto on a BOM" 0 $'\xef\xbb\xbfKANA\n' "" "mf bom.txt"
check "auto on ASCII" 0 $'ASCII only\n' "" "mf ascii.txt"
check "each file its own" 0 "$upper_sjis$upper" "" "mf sjis.txt utf8.txt"
# A UTF-8 sequence cut by the 64 KiB counts as valid; bytes past them are
# not looked at.
{ head -c 65534 /dev/zero | tr '\0' 'a'; printf 'か\n\x82\xa9\n'; } > cut.txt
check "auto, a sequence cut at 64 KiB" 0 "$(head -c 65534 /dev/zero | tr '\0' 'a')KA
"$'\x82\xa9\n' "" "mf cut.txt"
{ head -c 65533 /dev/zero | tr '\0' 'a'; printf '\xe3\x81\n\x82\xa9\n'; } > broken.txt
check "auto, a broken sequence in the 64 KiB" 0 "$(head -c 65533 /dev/zero | tr '\0' 'a')"$'\xe3\x81\nKA\n' "" "mf broken.txt"

# DOS text.
printf 'か\r\nき\x1aく\n' > dos.txt
check "--dos-text" 0 $'KA\r\nKI' "" "mf --dos-text dos.txt"
check "without --dos-text" 0 $'KA\r\nKI\x1aKU\n' "" "mf dos.txt"

# The romaji table.
table_head=$'kana\talone\tぁ\tぃ\tぅ\tぇ\tぉ\tゃ\tゅ\tょ\tゎ\tヵ\tヶ\tっ+\t+ー\n'
check "--table" 0 "$table_head"$'か\tKA\tKAXA\tKAXI\tKAXU\tKAXE\tKAXO\tKAXYA\tKAXYU\tKAXYO\tKAXWA\tKAXKA\tKAXKE\tKKA\tKA\n' "" \
  "mf --table | sed -n '1p;/^か\t/p'"
check "--table in a style" 0 $'き\tki\tkixa\tkixi\tkixu\tkixe\tkixo\tkya\tkyu\tkyo\tkixwa\tkixka\tkixke\tkki\tki\n' "" \
  "mf --table -s lower | grep '^き'"
check "--table in Shift-JIS" 0 $'\x82\xa9\tKA\n' "" "mf --table -e sjis | sed -n '/^\x82\xa9\t/p' | cut -f1,2"
check "--table with a file" 2 "" "morvek-filter: --table reads no file
$usage" "mf --table utf8.txt"

# --in-place: each file converted, under its own name, nothing left beside.
mkdir place && cp utf8.txt place/a.txt && cp sjis.txt place/b.txt
check "--in-place" 0 "" "" "mf --in-place place/a.txt place/b.txt"
[ "$(cat place/a.txt)" = "$(printf '%s' "$upper")" ] && [ "$(cat place/b.txt)" = "$(printf '%s' "$upper_sjis")" ] &&
  [ "$(ls place | tr '\n' ' ')" = "a.txt b.txt " ] || { fail "--in-place results"; ls -la place; }
check "--in-place, a missing file among others" 1 "" "morvek-filter: place/none.txt: <why>
" "cp utf8.txt place/c.txt && mf --in-place place/none.txt place/c.txt"
[ "$(cat place/c.txt)" = "$(printf '%s' "$upper")" ] || fail "--in-place goes on after a failure"

# The output may not be an input, however named: refused before anything
# is written or emptied.
cp utf8.txt same.txt
check "-o the input" 1 "" "morvek-filter: same.txt: input file is output file
" "mf same.txt -o same.txt"
check "-o the input by another path" 1 "" "morvek-filter: same.txt: input file is output file
" "mf same.txt -o ./same.txt"
# (Under wine, cmd opens the input sharing no writes: the output cannot be
# opened at all, which refuses it as well.)
[ "$host" = windows ] && why="<why>" || why="standard input: input file is output file"
check "standard input as -o" 1 "" "morvek-filter: $why
" "mfr '- -o same.txt < same.txt'"
check "appending to the input" 1 "" "morvek-filter: same.txt: input file is output file
" "mfr 'same.txt >> same.txt'"
check "standard input appended to itself" 1 "" "morvek-filter: standard input: input file is output file
" "mf >> same.txt < same.txt"
check "- appended to itself, among other files" 1 "" "morvek-filter: standard input: input file is output file
" "mf utf8.txt - >> same.txt < same.txt"
[ "$(cat same.txt)" = "$(cat utf8.txt)" ] || fail "the input was changed"

# Files that cannot be read: said, the others converted, status 1.
mkdir folder
check "a missing file" 1 "$upper" "morvek-filter: none.txt: <why>
" "mf none.txt utf8.txt"
check "a folder" 1 "" "morvek-filter: folder: <why>
" "mf folder"
check "-o in a missing folder" 1 "" "morvek-filter: no/out.txt: <why>
" "mf -o no/out.txt utf8.txt"

if [ "$host" = posix ]; then
  check "a missing file's words" 1 "" "morvek-filter: none.txt: No such file or directory
" "mf none.txt"
  check "a folder's words" 1 "" "morvek-filter: folder: Is a directory
" "mf folder"
  # Closed and full standard streams, and a reader that leaves.
  check "closed standard output" 1 "" "morvek-filter: standard output: Bad file descriptor
" "mf utf8.txt >&-"
  check "closed standard input" 1 "" "morvek-filter: standard input: Bad file descriptor
" "mf <&-"
  check "closed standard output for --help" 1 "" "morvek-filter: standard output: Bad file descriptor
" "mf --help >&-"
  check "a full disk" 1 "" "morvek-filter: standard output: No space left on device
" "mf utf8.txt > /dev/full"
  check "-o a full disk" 1 "" "morvek-filter: /dev/full: No space left on device
" "mf -o /dev/full utf8.txt"
  head -c 4000000 /dev/zero | tr '\0' 'a' > big.txt
  check "a reader that leaves" 1 "a" "morvek-filter: standard output: Broken pipe
" "mf big.txt | head -c 1; exit \${PIPESTATUS[0]}"
  # A read error half-way, after the new file is made: the file stays.
  ln -s /proc/self/mem place/mem
  check "--in-place, a read error" 1 "" "morvek-filter: place/mem: Input/output error
" "mf --in-place place/mem"
  [ "$(ls place | tr '\n' ' ')" = "a.txt b.txt c.txt mem " ] || { fail "a new file was left"; ls place; }
  # The mode stays.
  cp utf8.txt place/mode.txt && chmod 640 place/mode.txt
  check "--in-place keeps the mode" 0 "" "" "mf --in-place place/mode.txt"
  [ "$(stat -c %a place/mode.txt)" = 640 ] || fail "the mode changed"
  ln same.txt linked.txt
  check "-o a hard link of the input" 1 "" "morvek-filter: same.txt: input file is output file
" "mf same.txt -o linked.txt"
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures failed"
  exit 1
fi
echo "all passed"
