"""Every call of the package, as a program would make it: mypy --strict
must find nothing wrong here."""
import array
import mmap

import morvek


def main() -> None:
    text: str = morvek.romanize("きゃく", "capital") + morvek.romanize("か") + morvek.romanize("か", morvek.Style.LOWER)
    data: bytes = morvek.convert(b"")
    data += morvek.convert(bytearray(b""), "lower", "shift_jis", dos_text=True)
    data += morvek.convert(memoryview(b""), morvek.Style.WIDE_UPPER, encoding="cp932")
    data += morvek.convert(array.array("B"), style="wide-capital", encoding="utf8")
    with mmap.mmap(-1, 1) as m:
        data += morvek.convert(m, encoding="sjis")
    c = morvek.Converter("upper", "utf-8", False)
    data += c.feed(b"") + c.feed(bytearray(b"")) + c.finish()
    t = morvek.TextConverter("wide-lower")
    text += t.feed("") + t.finish()
    styles: dict[str, morvek.Style] = morvek.STYLES
    encodings: tuple[str, ...] = morvek.ENCODINGS
    version: str = morvek.__version__
    print(text, data, styles, encodings, version)


main()
