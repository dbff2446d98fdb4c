"""The kana of Japanese text written as romaji, every other character or
byte copied exactly: libmorvek for Python.

>>> import morvek
>>> morvek.romanize("きょうは東京タワーへ。", "capital")
'Kyoha東京TawaHe。'
>>> morvek.convert("がっこう".encode("shift_jis"))
b'GAKKO'

A kana run is a stretch of hiragana, or of katakana, with nothing between
them but the long-vowel mark ー, which is dropped; each run is written when it
ends, at any other character, at a change of script and at the end of the
text.
"""

import codecs
import enum
from typing import Union

from . import _morvek

# The version of libmorvek within, which is the package's.
__version__: str = _morvek.version()

__all__ = ["Converter", "Style", "convert", "romanize", "__version__"]


class Style(enum.IntEnum):
    """How the letters of a kana run are written: きゃく as KYAKU, kyaku,
    Kyaku (the first letter of each run), or in full-width letters."""

    UPPER = 0
    LOWER = 1
    CAPITAL = 2
    WIDE_LOWER = 3
    WIDE_UPPER = 4
    WIDE_CAPITAL = 5


_STYLES = {
    "upper": Style.UPPER,
    "lower": Style.LOWER,
    "capital": Style.CAPITAL,
    "wide-upper": Style.WIDE_UPPER,
    "wide-lower": Style.WIDE_LOWER,
    "wide-capital": Style.WIDE_CAPITAL,
}

# libmorvek's encodings by the name Python's codecs give them; code page 932
# is the Shift-JIS that libmorvek reads (it keeps the ASCII backslash).
_ENCODINGS = {"shift_jis": 0, "cp932": 0, "utf-8": 1}

_DOS_TEXT = 1

StyleArgument = Union[str, int, Style]


def _style(style: StyleArgument) -> int:
    if isinstance(style, str):
        if style in _STYLES:
            return int(_STYLES[style])
    elif isinstance(style, int) and not isinstance(style, bool):
        if style in iter(Style):
            return int(style)
    else:
        raise TypeError(f"style must be a str or a morvek.Style, not {type(style).__name__}")
    raise ValueError(f"no such style: {style!r} (choose from {', '.join(map(repr, _STYLES))})")


def _encoding(encoding: str) -> int:
    if not isinstance(encoding, str):
        raise TypeError(f"encoding must be a str, not {type(encoding).__name__}")
    try:
        name = codecs.lookup(encoding).name
    except LookupError:
        name = None
    if name not in _ENCODINGS:
        raise ValueError(f"no such encoding: {encoding!r} (choose from 'shift_jis', 'utf-8')")
    return _ENCODINGS[name]


def _bytes(data: object, what: str) -> bytes:
    if isinstance(data, bytes):
        return data
    if isinstance(data, str):
        raise TypeError(f"{what} takes bytes, not str (romanize takes str)")
    try:
        # A copy, so that the text cannot change while it converts without
        # the interpreter lock.
        return bytes(memoryview(data))
    except TypeError:
        raise TypeError(f"{what} takes a bytes-like object, not {type(data).__name__}") from None


def romanize(text: str, style: StyleArgument = "upper") -> str:
    """The text with every kana run written in romaji.

    A lone surrogate (from "surrogateescape" or "surrogatepass") comes out
    as it went in, like every other character that is not kana.
    """
    if not isinstance(text, str):
        raise TypeError(f"romanize takes str, not {type(text).__name__} (convert takes bytes)")
    return _morvek.romanize(text, _style(style))


def convert(data: Union[bytes, bytearray, memoryview], style: StyleArgument = "upper",
            encoding: str = "shift_jis", dos_text: bool = False) -> bytes:
    """The bytes of a text in Shift-JIS or UTF-8 with every kana run written
    in romaji, every other byte copied exactly.

    With dos_text, as the morvek programs read and write files: a CR is
    dropped and the byte after it taken as it is, the first Ctrl-Z that does
    not follow a CR ends the text, and LF is written as CR LF.
    """
    return _morvek.convert(_bytes(data, "convert"), _style(style), _encoding(encoding),
                           _DOS_TEXT if dos_text else 0)


class Converter:
    """A text in pieces, like zlib.compressobj: the pieces' output joined is
    what convert() makes of the whole text, wherever it is cut, and memory
    stays the same for a text of any length.

    >>> c = morvek.Converter("lower")
    >>> c.feed("き".encode()) + c.feed("ゃく".encode()) + c.finish()
    b'kyaku'
    """

    def __init__(self, style: StyleArgument = "upper", encoding: str = "utf-8", dos_text: bool = False) -> None:
        self._stream = _morvek.Stream(_style(style), _encoding(encoding), _DOS_TEXT if dos_text else 0)

    def feed(self, data: Union[bytes, bytearray, memoryview]) -> bytes:
        """Takes all of the piece and returns the output that is final so
        far; the last letters of a run, which a later kana may rewrite, and
        a character that the piece cuts wait for the next piece."""
        return self._stream.feed(_bytes(data, "feed"))

    def finish(self) -> bytes:
        """Ends the text and returns the rest; the Converter then starts a
        new text."""
        return self._stream.finish()
