"""The kana of Japanese text written as romaji, every other character or
byte copied exactly: libmorvek for Python.

>>> import morvek
>>> morvek.romanize("きょうは東京タワーへ。", "capital")
'Kyoha東京TawaHe。'
>>> morvek.convert("がっこう".encode())
b'GAKKO'
>>> morvek.convert("がっこう".encode("shift_jis"), encoding="shift_jis")
b'GAKKO'

A kana run is a stretch of hiragana, or of katakana, with nothing between
them but the long-vowel mark ー, which is dropped; each run is written when it
ends, at any other character, at a change of script and at the end of the
text.

Styles: "upper" (the default), "lower", "capital", "wide-upper",
"wide-lower" and "wide-capital" (きゃく as KYAKU, kyaku, Kyaku, ＫＹＡＫＵ,
ｋｙａｋｕ, Ｋｙａｋｕ), or the members of Style.

Encodings of bytes: "utf-8" (the default) and "shift_jis", by any name that
Python's codecs give them ("utf8", "sjis", "shift-jis"), and "cp932", the
Shift-JIS of Windows, which libmorvek reads (it keeps the ASCII backslash).

Threads: convert, romanize and the converters' feed release the interpreter
lock while they convert a large input, so that threads convert at the same
time; romanize copies each 64 Ki characters of its str with the lock held,
and makes the result str with it, which are plain copies. Threads that share
one Converter or TextConverter take turns with it.
"""

import codecs
import enum
import sys
from typing import TYPE_CHECKING, Any, Dict, Literal, NoReturn, Union

from . import _morvek

if sys.version_info >= (3, 12):
    from collections.abc import Buffer
elif TYPE_CHECKING:
    from _typeshed import ReadableBuffer as Buffer
else:
    Buffer = Union[bytes, bytearray, memoryview]

# The version of libmorvek within, which is the package's.
__version__: str = _morvek.version()

__all__ = ["Converter", "TextConverter", "Style", "convert", "romanize", "STYLES", "ENCODINGS", "__version__"]


class Style(enum.IntEnum):
    """How the letters of a kana run are written: きゃく as KYAKU, kyaku,
    Kyaku (the first letter of each run), or in full-width letters."""

    UPPER = 0
    LOWER = 1
    CAPITAL = 2
    WIDE_LOWER = 3
    WIDE_UPPER = 4
    WIDE_CAPITAL = 5


StyleName = Literal["upper", "lower", "capital", "wide-upper", "wide-lower", "wide-capital"]
EncodingName = Literal["utf-8", "utf8", "UTF-8", "shift_jis", "shift-jis", "sjis", "cp932"]
StyleArgument = Union[StyleName, Style]

#: The style names, and the Style each stands for.
STYLES: Dict[str, Style] = {
    "upper": Style.UPPER,
    "lower": Style.LOWER,
    "capital": Style.CAPITAL,
    "wide-upper": Style.WIDE_UPPER,
    "wide-lower": Style.WIDE_LOWER,
    "wide-capital": Style.WIDE_CAPITAL,
}

#: The encodings by their name in Python's codecs (any other name that
#: codecs.lookup gives one of them works too).
ENCODINGS = ("utf-8", "shift_jis", "cp932")

# One look-up for a name or a Style (and the plain int of one).
_STYLE_NUMBERS: Dict[Any, int] = {**{name: int(s) for name, s in STYLES.items()}, **{s: int(s) for s in Style}}
# libmorvek's numbers for the encodings.
_ENCODING_NUMBERS = {"shift_jis": 0, "cp932": 0, "utf-8": 1}
_UTF8 = 1
_DOS_TEXT = 1


def _bad_style(style: object) -> NoReturn:
    if not isinstance(style, (str, int)) or isinstance(style, bool):
        raise TypeError(f"style must be a str or a morvek.Style, not {type(style).__name__}")
    raise ValueError(f"no such style: {style!r} (choose from {', '.join(map(repr, STYLES))})")


def _style(style: object) -> int:
    try:
        number = _STYLE_NUMBERS[style]
    except (KeyError, TypeError):
        _bad_style(style)
    if style is True or style is False:  # equal to 1 and 0, but no style
        _bad_style(style)
    return number


def _encoding(encoding: object) -> int:
    if not isinstance(encoding, str):
        raise TypeError(f"encoding must be a str, not {type(encoding).__name__}")
    try:
        name = codecs.lookup(encoding).name
    except LookupError:
        name = ""
    if name not in _ENCODING_NUMBERS:
        raise ValueError(f"no such encoding: {encoding!r} (choose from {', '.join(map(repr, ENCODINGS))})")
    return _ENCODING_NUMBERS[name]


def _flags(dos_text: object) -> int:
    if dos_text is True:
        return _DOS_TEXT
    if dos_text is False:
        return 0
    raise TypeError(f"dos_text must be a bool, not {type(dos_text).__name__}")


def _bytes(data: object, what: str) -> bytes:
    if type(data) is bytes:
        return data
    if isinstance(data, str):
        raise TypeError(f"{what} takes bytes, not str (romanize and TextConverter take str)")
    try:
        # Another buffer is copied, so that it cannot change while it
        # converts without the interpreter lock.
        return bytes(memoryview(data))  # type: ignore[arg-type]
    except TypeError:
        raise TypeError(f"{what} takes a bytes-like object, not {type(data).__name__}") from None


def romanize(text: str, style: StyleArgument = "upper") -> str:
    """The text with every kana run written in romaji.

    A lone surrogate (from "surrogateescape" or "surrogatepass") comes out
    as it went in, like every other character that is not kana.

    >>> romanize("ほんや と ほにゃ", "lower")
    'honya to honya'
    """
    if not isinstance(text, str):
        raise TypeError(f"romanize takes str, not {type(text).__name__} (convert takes bytes)")
    # _style's look-up, without its call: a short text's romanize costs
    # little more than the extension's.
    try:
        number = _STYLE_NUMBERS[style]
    except (KeyError, TypeError):
        _bad_style(style)
    if style is True or style is False:
        _bad_style(style)
    return _morvek.romanize(text, number)


def convert(data: Buffer, style: StyleArgument = "upper", encoding: EncodingName = "utf-8",
            dos_text: bool = False) -> bytes:
    """The bytes of a text in UTF-8 or Shift-JIS with every kana run written
    in romaji, every other byte copied exactly.

    With dos_text, as the morvek programs read and write files: a CR is
    dropped and the byte after it taken as it is, the first Ctrl-Z that does
    not follow a CR ends the text, and LF is written as CR LF.

    >>> convert("きゃく\\r\\n".encode("cp932"), "capital", "cp932", dos_text=True)
    b'Kyaku\\r\\n'
    """
    return _morvek.convert(_bytes(data, "convert"), _style(style), _encoding(encoding), _flags(dos_text))


class Converter:
    """A text in bytes, in pieces, like zlib.compressobj: the pieces' output
    joined is what convert() makes of the whole text, wherever it is cut,
    and memory stays the same for a text of any length.

    >>> c = Converter("lower")
    >>> c.feed("き".encode()) + c.feed("ゃく".encode()) + c.finish()
    b'kyaku'
    """

    def __init__(self, style: StyleArgument = "upper", encoding: EncodingName = "utf-8",
                 dos_text: bool = False) -> None:
        self._stream = _morvek.Stream(_style(style), _encoding(encoding), _flags(dos_text))

    def feed(self, data: Buffer) -> bytes:
        """Takes all of the piece and returns the output that is final so
        far; the last letters of a run, which a later kana may rewrite, and
        a character that the piece cuts wait for the next piece."""
        return self._stream.feed(_bytes(data, "feed"))

    def finish(self) -> bytes:
        """Ends the text and returns the rest; the Converter then starts a
        new text."""
        return self._stream.finish()

    def __copy__(self) -> NoReturn:
        raise TypeError("a Converter cannot be copied: its text in progress is libmorvek's")

    def __deepcopy__(self, memo: object) -> NoReturn:
        self.__copy__()

    def __reduce__(self) -> NoReturn:
        raise TypeError("a Converter cannot be pickled: its text in progress is libmorvek's")


class TextConverter:
    """A str in pieces, the str twin of Converter: the pieces' output joined
    is what romanize() makes of the whole text, wherever it is cut.

    >>> t = TextConverter("lower")
    >>> t.feed("き") + t.feed("ゃく") + t.finish()
    'kyaku'
    """

    def __init__(self, style: StyleArgument = "upper") -> None:
        self._stream = _morvek.Stream(_style(style), _UTF8, 0)

    def feed(self, text: str) -> str:
        """Takes all of the piece and returns the output that is final so
        far; the last letters of a run wait for the next piece."""
        if not isinstance(text, str):
            raise TypeError(f"feed takes str, not {type(text).__name__} (Converter takes bytes)")
        return self._stream.feed_text(text)

    def finish(self) -> str:
        """Ends the text and returns the rest; the TextConverter then starts
        a new text."""
        return self._stream.finish_text()

    def __copy__(self) -> NoReturn:
        raise TypeError("a TextConverter cannot be copied: its text in progress is libmorvek's")

    def __deepcopy__(self, memo: object) -> NoReturn:
        self.__copy__()

    def __reduce__(self) -> NoReturn:
        raise TypeError("a TextConverter cannot be pickled: its text in progress is libmorvek's")
