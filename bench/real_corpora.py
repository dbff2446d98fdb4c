#!/usr/bin/env python3
"""Writes the benchmark's corpora of real text, each repeated to about SIZE MB.

    real_corpora.py PAGES_UTF8 PAGES_SJIS PAGES_SJIS_UTF8 SIZE OUTDIR

PAGES_UTF8 is Debian's Japanese manual pages as they are (UTF-8), PAGES_SJIS
the same in code page 932, and PAGES_SJIS_UTF8 that back in UTF-8 (the same
text as PAGES_SJIS). Written:
  ja-manpages.txt       the pages in Shift-JIS, LF line ends, SIZE MB
  ja-manpages-crlf.txt  the same text with CR LF line ends
  ja-manpages-utf8.txt  the same text in UTF-8, LF line ends
  kana-text.txt         the pages' kana alone: every other character but LF
                        removed, lines without kana dropped
"""
import sys


def is_kana(c):
    o = ord(c)
    return 0x3041 <= o <= 0x3093 or 0x30A1 <= o <= 0x30F6 or o == 0x30FC


def kana_only(text):
    lines = []
    for line in text.split("\n"):
        kept = "".join(c for c in line if is_kana(c))
        if kept.strip("\u30fc"):
            lines.append(kept)
    return ("\n".join(lines) + "\n").encode("cp932")


def repeat_to(data, size):
    out = bytearray()
    while len(out) < size:
        out += data[: size - len(out)]
    return bytes(out)


def main():
    pages_utf8, pages_sjis, pages_sjis_utf8 = sys.argv[1:4]
    size, outdir = int(float(sys.argv[4]) * 1e6), sys.argv[5]
    sjis = open(pages_sjis, "rb").read()
    text = open(pages_utf8, "rb").read().decode("utf-8", "replace")
    # The forms of the same text hold as many repetitions of it.
    same = {
        "ja-manpages": sjis,
        "ja-manpages-crlf": sjis.replace(b"\n", b"\r\n"),
        "ja-manpages-utf8": open(pages_sjis_utf8, "rb").read(),
    }
    for name, data in same.items():
        with open(f"{outdir}/{name}.txt", "wb") as f:
            f.write(repeat_to(data, size * len(data) // len(sjis)))
    with open(f"{outdir}/kana-text.txt", "wb") as f:
        f.write(repeat_to(kana_only(text), size))


main()
