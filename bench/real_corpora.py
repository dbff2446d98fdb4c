#!/usr/bin/env python3
"""Writes the benchmark's corpora of real text, each repeated to about SIZE MB.

    real_corpora.py PAGES_UTF8 PAGES_SJIS SIZE OUTDIR

PAGES_UTF8 is Debian's Japanese manual pages as they are (UTF-8), PAGES_SJIS
the same in code page 932. Written:
  ja-manpages.txt       the pages in Shift-JIS, LF line ends
  ja-manpages-crlf.txt  the same with CR LF line ends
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
    pages_utf8, pages_sjis, size, outdir = sys.argv[1], sys.argv[2], int(float(sys.argv[3]) * 1e6), sys.argv[4]
    sjis = open(pages_sjis, "rb").read()
    text = open(pages_utf8, "rb").read().decode("utf-8", "replace")
    corpora = {
        "ja-manpages": sjis,
        "ja-manpages-crlf": sjis.replace(b"\n", b"\r\n"),
        "kana-text": kana_only(text),
    }
    for name, data in corpora.items():
        with open(f"{outdir}/{name}.txt", "wb") as f:
            f.write(repeat_to(data, size))


main()
