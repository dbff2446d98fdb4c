"""python3 -m morvek [-a|-A|-s|-S|-z|-Z] [--encoding NAME] [--dos-text] IN OUT

Writes the kana of the text file IN as romaji into OUT, which it creates or
empties, and copies every other byte. "-" is standard input or output. The
options are those of the morvek programs; the text is UTF-8 unless
--encoding names another (shift_jis, cp932, or any name of theirs that
Python's codecs know), and the DOS text conversion of the programs is
--dos-text.
"""

import argparse
import os
import stat
import sys
from typing import List, Optional

from . import Converter, __version__, _encoding

PIECE = 64 * 1024
NAME = "python3 -m morvek"

STYLES = [("-a", "lower", "lower-case ASCII: kyaku"),
          ("-A", "upper", "upper-case ASCII, as with no option: KYAKU"),
          ("-s", "capital", "capitalised ASCII, each kana run: Kyaku"),
          ("-z", "wide-lower", "full-width lower case"),
          ("-Z", "wide-upper", "full-width upper case"),
          ("-S", "wide-capital", "full-width capitalised")]


def encoding(name: str) -> str:
    try:
        _encoding(name)
    except ValueError as e:
        raise argparse.ArgumentTypeError(str(e)) from None
    return name


def parser() -> argparse.ArgumentParser:
    p = argparse.ArgumentParser(prog=NAME,
                                description="Write the kana of a text file as romaji; copy every other byte.")
    styles = p.add_mutually_exclusive_group()
    for flag, style, what in STYLES:
        styles.add_argument(flag, dest="style", action="store_const", const=style, help=what)
    p.add_argument("--encoding", default="utf-8", type=encoding, metavar="NAME",
                   help="the text's encoding, which the output keeps: utf-8 (the default), shift_jis or cp932")
    p.add_argument("--dos-text", action="store_true",
                   help="drop CR, end the input at Ctrl-Z and write LF as CR LF, as the morvek programs do")
    p.add_argument("--version", action="version", version=f"morvek {__version__}")
    p.add_argument("input", metavar="IN", help="the text file, or - for standard input")
    p.add_argument("output", metavar="OUT", help="the file written, or - for standard output")
    return p


class Failed(Exception):
    """A failure, said on standard error as NAME: WHAT: REASON."""

    def __init__(self, what: str, reason: str) -> None:
        super().__init__(f"{NAME}: {what}: {reason}")


def standard(fd: int, what: str) -> int:
    """A standard stream's descriptor, which the shell may have left closed."""
    try:
        os.fstat(fd)
    except OSError as e:
        raise Failed(what, e.strerror) from None
    return fd


def same_file(a: int, b: int) -> bool:
    sa, sb = os.fstat(a), os.fstat(b)
    return stat.S_ISREG(sa.st_mode) and (sa.st_dev, sa.st_ino) == (sb.st_dev, sb.st_ino)


def convert(args: argparse.Namespace) -> None:
    # The input, and the output opened without emptying it: an output that
    # is the input, however both are named ("-" included), is refused
    # before anything of it is lost.
    in_name = "standard input" if args.input == "-" else args.input
    out_name = "standard output" if args.output == "-" else args.output
    # The standard streams first: a file opened while one is closed would
    # take its number.
    source = standard(0, in_name) if args.input == "-" else -1
    sink = standard(1, out_name) if args.output == "-" else -1
    try:
        if source < 0:
            source = os.open(args.input, os.O_RDONLY)
    except OSError as e:
        raise Failed(in_name, e.strerror) from None
    try:
        if sink < 0:
            sink = os.open(args.output, os.O_WRONLY | os.O_CREAT, 0o666)
    except OSError as e:
        raise Failed(out_name, e.strerror) from None
    if same_file(source, sink):
        raise Failed(out_name, "the output is the input")
    try:
        if args.output != "-" and stat.S_ISREG(os.fstat(sink).st_mode):
            os.ftruncate(sink, 0)
    except OSError as e:
        raise Failed(out_name, e.strerror) from None

    converter = Converter(args.style or "upper", args.encoding, args.dos_text)

    def write(data: bytes) -> None:
        view = memoryview(data)
        try:
            while view:
                view = view[os.write(sink, view):]
        except OSError as e:
            raise Failed(out_name, e.strerror) from None

    while True:
        try:
            piece = os.read(source, PIECE)
        except OSError as e:
            raise Failed(in_name, e.strerror) from None
        if not piece:
            break
        write(converter.feed(piece))
    write(converter.finish())
    if args.output != "-":
        try:
            os.close(sink)
        except OSError as e:
            raise Failed(out_name, e.strerror) from None


def run(argv: Optional[List[str]] = None) -> int:
    args = parser().parse_args(argv)
    try:
        convert(args)
    except Failed as e:
        if sys.stderr is not None:
            print(e, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(run())
