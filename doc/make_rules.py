#!/usr/bin/env python3
"""Writes doc/rules.md from doc/rules.md.in, with every romaji in it as the
converter gives it: morvek-filter's --table for the tables, and the program
run on each example. Nothing in the page is written by hand, so it cannot go
stale; a test compares the page with this script's output.

    python3 doc/make_rules.py PATH/TO/morvek-filter > doc/rules.md

The words after the script are the command: an emulator may come first.
"""
import pathlib
import re
import subprocess
import sys

program = sys.argv[1:]
template = pathlib.Path(__file__).with_name("rules.md.in").read_text(encoding="utf-8")


def run(*args, text=""):
    done = subprocess.run([*program, *args], input=text.encode(), capture_output=True, check=True)
    return done.stdout.decode()


def examples(words):
    rows = ["| kana | romaji |", "|---|---|"]
    rows += [f"| {w} | {run(text=w) or '(nothing)'} |" for w in words.split()]
    return "\n".join(rows)


# --table's columns: the kana, alone, before each small kana, after っ, and
# before ー.
table = [line.split("\t") for line in run("--table").splitlines()]
head, body = table[0], table[1:]


def markdown(header, rows):
    lines = ["| " + " | ".join(header) + " |", "|" + "---|" * len(header)]
    lines += ["| " + " | ".join(cell or "(nothing)" for cell in row) + " |" for row in rows]
    return "\n".join(lines)


def replace(match):
    what, style, words = match.group(1), match.group(2) or "upper", match.group(3)
    if what == "examples":
        return markdown(["kana", "romaji"], [[w, run("-s", style, text=w)] for w in words.split()])
    if what == "table" and words == "alone":
        return markdown(["kana", "alone", "after っ", "before ー"], [[r[0], r[1], r[13], r[14]] for r in body])
    if what == "table" and words == "small":
        return markdown(["kana"] + [f"+{small}" for small in head[2:13]], [[r[0]] + r[2:13] for r in body])
    raise SystemExit(f"unknown marker: {match.group(0)}")


sys.stdout.write(re.sub(r"<!-- (examples|table)(?: ([a-z-]+))?: (.*?) -->", replace, template))
