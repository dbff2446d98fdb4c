"""Calls that mypy --strict must refuse, one error on each line that ends
in "# wrong"."""
import morvek

morvek.romanize("か", "nonsense")  # wrong
morvek.romanize(b"bytes")  # wrong
morvek.convert("str")  # wrong
morvek.convert(b"", encoding="latin-1")  # wrong
morvek.convert(b"", dos_text="no")  # wrong
morvek.Converter().feed("str")  # wrong
morvek.TextConverter().feed(b"bytes")  # wrong
