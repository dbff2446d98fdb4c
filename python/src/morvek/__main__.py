"""python3 -m morvek [-a|-A|-s|-S|-z|-Z] [--encoding utf-8|shift_jis] [--dos-text] IN OUT

Writes the kana of the text file IN as romaji into OUT, which it creates or
empties, and copies every other byte. "-" is standard input or output. The
options are those of the morvek programs; the text is UTF-8 unless
--encoding says otherwise, and the DOS text conversion of the programs is
--dos-text.
"""

import argparse
import contextlib
import os
import sys

from . import Converter

PIECE = 64 * 1024

STYLES = [("-a", "lower", "lower-case ASCII: kyaku"),
          ("-A", "upper", "upper-case ASCII, as with no option: KYAKU"),
          ("-s", "capital", "capitalised ASCII, each kana run: Kyaku"),
          ("-z", "wide-lower", "full-width lower case"),
          ("-Z", "wide-upper", "full-width upper case"),
          ("-S", "wide-capital", "full-width capitalised")]


def parser() -> argparse.ArgumentParser:
    p = argparse.ArgumentParser(prog="python3 -m morvek",
                                description="Write the kana of a text file as romaji; copy every other byte.")
    styles = p.add_mutually_exclusive_group()
    for flag, style, what in STYLES:
        styles.add_argument(flag, dest="style", action="store_const", const=style, help=what)
    p.add_argument("--encoding", default="utf-8", choices=["utf-8", "shift_jis"],
                   help="the text's encoding, which the output keeps (default utf-8)")
    p.add_argument("--dos-text", action="store_true",
                   help="drop CR, end the input at Ctrl-Z and write LF as CR LF, as the morvek programs do")
    p.add_argument("input", metavar="IN", help="the text file, or - for standard input")
    p.add_argument("output", metavar="OUT", help="the file written, or - for standard output")
    return p


def same_file(a: str, b: str) -> bool:
    try:
        return os.path.samefile(a, b) and os.path.isfile(a)
    except OSError:
        return False


def run(argv=None) -> int:
    args = parser().parse_args(argv)
    name = "python3 -m morvek"
    # Emptying the output first would lose the input.
    if args.input != "-" and args.output != "-" and same_file(args.input, args.output):
        print(f"{name}: {args.output}: the output is the input", file=sys.stderr)
        return 1
    # The standard streams are used, not closed.
    try:
        source = contextlib.nullcontext(sys.stdin.buffer) if args.input == "-" else open(args.input, "rb")
    except OSError as e:
        print(f"{name}: {args.input}: {e.strerror}", file=sys.stderr)
        return 1
    with source as reader:
        try:
            sink = contextlib.nullcontext(sys.stdout.buffer) if args.output == "-" else open(args.output, "wb")
        except OSError as e:
            print(f"{name}: {args.output}: {e.strerror}", file=sys.stderr)
            return 1
        converter = Converter(args.style or "upper", args.encoding, args.dos_text)
        try:
            with sink as writer:
                while True:
                    try:
                        piece = reader.read(PIECE)
                    except OSError as e:
                        print(f"{name}: {args.input}: {e.strerror}", file=sys.stderr)
                        return 1
                    if not piece:
                        break
                    writer.write(converter.feed(piece))
                writer.write(converter.finish())
                writer.flush()
        except OSError as e:
            print(f"{name}: {args.output}: {e.strerror}", file=sys.stderr)
            if args.output == "-":
                # Nothing more reaches a standard output that failed, not
                # even what the interpreter writes out as it ends.
                os.dup2(os.open(os.devnull, os.O_WRONLY), sys.stdout.fileno())
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(run())
