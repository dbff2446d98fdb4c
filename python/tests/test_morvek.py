"""The package: the rules through romanize and convert in every style and
both encodings, pieces cut anywhere, constant memory, errors and odd
inputs, threads, and the same bytes as the morvek program."""
import array
import copy
import doctest
import mmap
import os
import pickle
import pydoc
import random
import shutil
import subprocess
import sys
import tempfile
import threading
import tracemalloc

import pytest

import morvek

# Upper-case letters of each case, as the rules make them.
CASES = [
    ("きゃく。", "KYAKU。"),
    ("がっこうへ いきます", "GAKKOHE IKIMASU"),
    ("ラーメン", "RAMEN"),
    ("カーか", "KA" + "\0" + "KA"),  # two runs: the script changes
    ("東京タワー", "東京TAWA"),
    ("ｶﾅ かな", "ｶﾅ KANA"),
    ("きャく", "KI\0XYA\0KU"),
    ("っ っか ふぁいる ティッシュ", "XTSU KKA FAIRU TEXISSHU"),
    ("おおさか せんせい コーヒー", "OSAKA SENSE KOHI"),
    ("ヴァイオリン ぢゃ をかし ゐど", "VAIORIN JA WOKASHI YIDO"),
    ("Ａかｂ 1ー2", "ＡKAｂ 12"),
    ("", ""),
]

STYLES = ["upper", "lower", "capital", "wide-upper", "wide-lower", "wide-capital"]


def styled(upper: str, style: str) -> str:
    """The letters of each run (runs apart at "\\0") in a style; every other
    character as it is."""
    out = []
    for run in upper.split("\0"):
        first = True
        for c in run:
            if not ("A" <= c <= "Z"):
                out.append(c)
                first = True
                continue
            lower = style.endswith("lower") or (style.endswith("capital") and not first)
            letter = c.lower() if lower else c
            out.append(chr(ord(letter) + 0xFEE0) if style.startswith("wide") else letter)
            first = False
    return "".join(out)


@pytest.mark.parametrize("style", STYLES)
@pytest.mark.parametrize("text,upper", CASES)
def test_rules_in_every_style_and_encoding(text, upper, style):
    want = styled(upper, style)
    assert morvek.romanize(text, style) == want
    assert morvek.romanize(text, morvek.Style[style.upper().replace("-", "_")]) == want
    assert morvek.convert(text.encode(), style, "utf-8") == want.encode()
    assert morvek.convert(text.encode("cp932"), style, "shift_jis") == want.encode("cp932")


def test_dos_text():
    assert morvek.convert(b"a\r\nb\nc\rd\x1ae", dos_text=True) == b"a\r\nb\r\ncd"
    assert morvek.convert(b"a\r\nb\nc\rd\x1ae") == b"a\r\nb\nc\rd\x1ae"
    assert morvek.convert("か\r\nか".encode(), encoding="utf-8", dos_text=True) == b"KA\r\nKA"


def test_encodings_by_python_names():
    for name in ["utf-8", "UTF8", "utf_8", "U8"]:
        assert morvek.convert("か".encode(), encoding=name) == b"KA"
    for name in ["shift_jis", "Shift-JIS", "sjis", "cp932", "ms932"]:
        assert morvek.convert("か".encode("cp932"), encoding=name) == b"KA"


def random_text(rng: random.Random, size: int) -> str:
    pieces = []
    for _ in range(size):
        r = rng.random()
        if r < 0.5:
            pieces.append(chr(rng.choice([0x3041 + rng.randrange(0x53), 0x30A1 + rng.randrange(0x56), 0x30FC])))
        elif r < 0.7:
            pieces.append(rng.choice("漢字東京、。「」ｶﾅＡｂ１"))
        elif r < 0.8:
            pieces.append(rng.choice(["\n", "\r\n", "\r", " "]))
        else:
            pieces.append(chr(0x20 + rng.randrange(95)))
    return "".join(pieces)


def test_pieces_cut_at_every_offset():
    text = "きゃく、がっこうへ。\r\nティッシュ ラーメン ぁ\x1aか".encode()
    for encoding, data in [("utf-8", text), ("shift_jis", text.decode().encode("cp932"))]:
        for dos in (False, True):
            whole = morvek.convert(data, "capital", encoding, dos)
            for cut in range(len(data) + 1):
                c = morvek.Converter("capital", encoding, dos)
                assert c.feed(data[:cut]) + c.feed(data[cut:]) + c.finish() == whole, (encoding, dos, cut)
            c = morvek.Converter("capital", encoding, dos)
            assert b"".join(c.feed(data[i:i + 1]) for i in range(len(data))) + c.finish() == whole


def test_converter_starts_over_after_finish():
    c = morvek.Converter("capital")
    assert c.feed("かっ".encode()) + c.finish() == b"Kaxtsu"
    assert c.feed("か".encode()) + c.finish() == b"Ka"


def test_large_text_in_pieces_in_constant_memory():
    unit = "きょうは東京タワーへいきます。\n".encode()
    piece = unit * (64 * 1024 // len(unit))
    want_piece = morvek.convert(piece, encoding="utf-8")
    c = morvek.Converter()
    out = 0
    tracemalloc.start()
    for _ in range(800):  # about 50 MB
        out += len(c.feed(piece))
    out += len(c.finish())
    peak = tracemalloc.get_traced_memory()[1]
    tracemalloc.stop()
    assert out == 800 * len(want_piece)
    assert peak < 1 << 20


def test_large_inputs_whole():
    text = "がっこうへいきます。" * 2_000_000  # 60 MB of UTF-8
    assert morvek.romanize(text) == "GAKKOHEKIMASU。" * 2_000_000
    assert morvek.convert(text.encode("cp932"), encoding="cp932") == "GAKKOHEKIMASU。".encode("cp932") * 2_000_000


def test_errors_name_what_is_wrong():
    with pytest.raises(TypeError, match="str"):
        morvek.romanize(b"bytes")
    with pytest.raises(TypeError, match="bytes"):
        morvek.convert("str")
    with pytest.raises(TypeError):
        morvek.Converter().feed("str")
    with pytest.raises(TypeError):
        morvek.convert(12345)
    with pytest.raises(ValueError, match="'upper', 'lower'"):
        morvek.romanize("か", "shouty")
    with pytest.raises(ValueError, match="'utf-8', 'shift_jis', 'cp932'"):
        morvek.convert(b"", encoding="latin-1")
    with pytest.raises(ValueError, match="'utf-8', 'shift_jis', 'cp932'"):
        morvek.Converter(encoding="no-such-codec")
    for dos_text in ("no", 0, 1, None):
        with pytest.raises(TypeError, match="dos_text must be a bool"):
            morvek.convert(b"", dos_text=dos_text)
        with pytest.raises(TypeError, match="dos_text must be a bool"):
            morvek.Converter(dos_text=dos_text)
    with pytest.raises(TypeError, match="str"):
        morvek.TextConverter().feed(b"bytes")
    with pytest.raises(ValueError):
        morvek.convert(b"", style=6)
    for style in (1.5, None, True, [0]):
        with pytest.raises(TypeError):
            morvek.romanize("か", style)
    with pytest.raises(TypeError):
        morvek.convert(b"", encoding=8)


def test_odd_inputs():
    assert morvek.romanize("") == ""
    assert morvek.convert(b"") == b""
    assert morvek.Converter().finish() == b""
    # A lone surrogate comes out as it went in.
    assert morvek.romanize("a\udcffか\ud800") == "a\udcffKA\ud800"
    data = "きゃく".encode()
    assert morvek.convert(bytearray(data), encoding="utf-8") == b"KYAKU"
    assert morvek.convert(memoryview(data), encoding="utf-8") == b"KYAKU"
    assert morvek.convert(memoryview(b"x" + data)[1:], encoding="utf-8") == b"KYAKU"
    assert morvek.convert(memoryview(bytes(range(256)) * 2)[::2]) == bytes(range(0, 256, 2)) * 2
    c = morvek.Converter()
    assert c.feed(bytearray(data[:2])) + c.feed(memoryview(data[2:])) + c.finish() == b"KYAKU"
    assert morvek.Style.CAPITAL == 2 and morvek.romanize("か", 2) == "Ka"
    # Any buffer: an array, a memory map.
    assert morvek.convert(array.array("B", data)) == b"KYAKU"
    with mmap.mmap(-1, len(data)) as m:
        m.write(data)
        assert morvek.convert(m) == b"KYAKU"


def test_one_default_encoding_utf8():
    # UTF-8 for convert too, as for Converter and the command line: read as
    # Shift-JIS, the pair of bytes across こ and 、 would be a kana.
    text = "あいうえお、かきくけこ"
    assert morvek.convert(text.encode()) == "AIUEO、KAKIKUKEKO".encode()
    c = morvek.Converter()
    assert c.feed(text.encode()) + c.finish() == "AIUEO、KAKIKUKEKO".encode()


def test_text_converter_pieces_cut_anywhere():
    # Cutting a str and romanizing each piece is not the same (き + ゃく
    # gives KIXYAKU); a TextConverter's pieces are.
    assert morvek.romanize("き") + morvek.romanize("ゃく") == "KIXYAKU"
    rng = random.Random(11)
    text = random_text(rng, 3000) + "\udc80a\ud83dか😀"
    for style in ("upper", "capital", "wide-lower"):
        whole = morvek.romanize(text, style)
        for _ in range(20):
            t = morvek.TextConverter(style)
            cuts = sorted(rng.randrange(len(text) + 1) for _ in range(rng.randrange(1, 12)))
            pieces = [text[a:b] for a, b in zip([0] + cuts, cuts + [len(text)])]
            assert "".join(t.feed(p) for p in pieces) + t.finish() == whole
        t = morvek.TextConverter(style)
        assert "".join(t.feed(c) for c in text) + t.finish() == whole
    # Long pieces, past the 64 Ki characters that are converted at a time,
    # with a surrogate's bytes across them.
    text = ("きょうは東京タワーへ。😀\udc80" * 20_000)
    t = morvek.TextConverter()
    assert "".join(t.feed(text[i:i + 100_003]) for i in range(0, len(text), 100_003)) + t.finish() == \
        morvek.romanize(text)


def test_converters_refuse_copies():
    for converter in (morvek.Converter(), morvek.TextConverter()):
        for how in (copy.copy, copy.deepcopy, pickle.dumps):
            with pytest.raises(TypeError, match="cannot be"):
                how(converter)


def test_names_in_the_help():
    text = pydoc.render_doc(morvek)
    for name in [*morvek.STYLES, *morvek.ENCODINGS]:
        assert name in text


def test_docstring_examples():
    assert doctest.testmod(morvek, optionflags=doctest.ELLIPSIS).failed == 0


def test_threads_share_a_converter():
    # Threads that feed one Converter take turns: each piece, which ends
    # outside a run, comes back whole, whichever thread fed it.
    unit = "きょうは東京タワーへいきます。\n".encode()
    piece = unit * (200_000 // len(unit))
    want = morvek.convert(piece)
    for converter, data, expected in [(morvek.Converter(), piece, want),
                                      (morvek.TextConverter(), piece.decode(), want.decode())]:
        failures = []

        def work():
            for _ in range(10):
                try:
                    got = converter.feed(data)
                except Exception as e:  # noqa: BLE001 - any failure counts
                    failures.append(e)
                    return
                if got != expected:
                    failures.append("another output")

        threads = [threading.Thread(target=work) for _ in range(4)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        assert not failures


def test_convert_needs_little_more_than_its_input_and_output():
    # Under a limit on the address space that leaves room for the input, the
    # output twice and a few MB (the output is gathered in blocks, then
    # copied into its bytes), 100 MB convert; with less, MemoryError says
    # what it lacked room for.
    program = """
import resource, sys, morvek
unit = "きょうは東京タワーへいきます。".encode()
want = len(morvek.convert(unit)) * 2_300_000
data = unit * 2_300_000
with open("/proc/self/status") as f:
    size = next(int(line.split()[1]) * 1024 for line in f if line.startswith("VmSize:"))
room = int(sys.argv[1]) * 2**20
resource.setrlimit(resource.RLIMIT_AS, (size + room, resource.RLIM_INFINITY))
try:
    print(len(morvek.convert(data)) == want)
except MemoryError as e:
    print("MemoryError:", e)
"""
    def run(megabytes):
        return subprocess.run([sys.executable, "-c", program, str(megabytes)], capture_output=True, text=True,
                              check=True).stdout.strip()

    # The output is 60 MB.
    assert run(2 * 60 + 30) == "True"
    assert run(30) == "MemoryError: no memory for the output of the text"


def test_threads_convert_at_once():
    text = "きょうは東京タワーへいきます。ちょっとまって！\n" * 50_000
    styles = STYLES * 2
    want = {style: morvek.romanize(text, style) for style in STYLES}
    got = {}

    def work(i, style):
        got[i] = morvek.romanize(text, style)

    threads = [threading.Thread(target=work, args=(i, s)) for i, s in enumerate(styles)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert all(got[i] == want[s] for i, s in enumerate(styles))


def test_the_same_bytes_as_the_program():
    program = os.environ.get("MORVEK_PROGRAM") or shutil.which("morvek")
    if not program:
        pytest.skip("no morvek program (MORVEK_PROGRAM=path)")
    rng = random.Random(7)
    with tempfile.TemporaryDirectory() as d:
        for n in range(20):
            data = random_text(rng, 200 + 400 * n).encode("cp932")
            # And bytes that are no Shift-JIS at all.
            data += bytes(rng.randrange(256) for _ in range(100))
            with open(os.path.join(d, "in"), "wb") as f:
                f.write(data)
            for option, style in [("-A", "upper"), ("-s", "capital"), ("-S", "wide-capital")]:
                subprocess.run([program, option, "in", "out"], cwd=d, check=True, stdout=subprocess.DEVNULL)
                with open(os.path.join(d, "out"), "rb") as f:
                    assert morvek.convert(data, style, "shift_jis", dos_text=True) == f.read()


def test_utf8_as_its_shift_jis_form():
    rng = random.Random(3)
    for _ in range(30):
        text = random_text(rng, 2000)
        for style in STYLES:
            assert morvek.romanize(text, style) == morvek.convert(text.encode("cp932"), style, "cp932").decode("cp932")
