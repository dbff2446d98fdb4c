#!/usr/bin/env bash
# The man pages render without a warning, in groff and, where it is
# installed, in mandoc's lint (warnings and worse; style notes pass).
set -euo pipefail
pages=$1
fail=0
for page in "$pages/morvek.1" "$pages/ja/morvekj.1" "$pages/morvek.3" "$pages/morvek-filter.1"; do
  out=$(groff -Kutf8 -man -Tutf8 -ww "$page" 2>&1 >/dev/null)
  if [ -n "$out" ]; then echo "groff, $page:"; echo "$out"; fail=1; fi
  if command -v mandoc >/dev/null; then
    if ! out=$(mandoc -Tlint -W warning "$page" 2>&1) || [ -n "$out" ]; then
      echo "mandoc, $page:"; echo "$out"; fail=1
    fi
  fi
done
exit $fail
