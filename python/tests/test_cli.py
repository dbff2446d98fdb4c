"""python3 -m morvek on files and on the standard streams, and its failures."""
import os
import subprocess
import sys

import pytest

TEXT = "がっこうへ いきます。\nカメラ 😀 C:\\path\n"


def run(args, cwd, stdin=b""):
    return subprocess.run([sys.executable, "-m", "morvek", *args], cwd=cwd, input=stdin, capture_output=True)


def test_files_in_each_style(tmp_path):
    (tmp_path / "in.txt").write_text(TEXT, encoding="utf-8")
    for option, want in [([], "GAKKOHE IKIMASU。\nKAMERA 😀 C:\\path\n"),
                         (["-s"], "Gakkohe Ikimasu。\nKamera 😀 C:\\path\n"),
                         (["-z"], "ｇａｋｋｏｈｅ ｉｋｉｍａｓｕ。\nｋａｍｅｒａ 😀 C:\\path\n")]:
        r = run([*option, "in.txt", "out.txt"], tmp_path)
        assert r.returncode == 0 and r.stdout == b"" and r.stderr == b""
        assert (tmp_path / "out.txt").read_text(encoding="utf-8") == want


def test_shift_jis_as_dos_text(tmp_path):
    (tmp_path / "in.txt").write_bytes("きゃく\r\nかな\x1aあと".encode("cp932"))
    r = run(["--encoding", "shift_jis", "--dos-text", "in.txt", "out.txt"], tmp_path)
    assert r.returncode == 0
    assert (tmp_path / "out.txt").read_bytes() == b"KYAKU\r\nKANA"


def test_standard_input_and_output(tmp_path):
    r = run(["-a", "-", "-"], tmp_path, TEXT.encode())
    assert r.returncode == 0
    assert r.stdout.decode() == "gakkohe ikimasu。\nkamera 😀 C:\\path\n"
    # A large text in pieces.
    big = ("きょうは東京タワーへ。" * 100_000).encode()
    r = run(["-", "-"], tmp_path, big)
    assert r.stdout == ("KYOHA東京TAWAHE。" * 100_000).encode()


def test_missing_input_and_unwritable_output(tmp_path):
    (tmp_path / "out.txt").write_text("kept")
    r = run(["missing.txt", "out.txt"], tmp_path)
    assert r.returncode == 1 and b"missing.txt" in r.stderr
    assert (tmp_path / "out.txt").read_text() == "kept"
    (tmp_path / "in.txt").write_text(TEXT, encoding="utf-8")
    (tmp_path / "folder").mkdir()
    r = run(["in.txt", "folder"], tmp_path)
    assert r.returncode == 1 and b"folder" in r.stderr
    r = run(["in.txt", "nowhere/out.txt"], tmp_path)
    assert r.returncode == 1 and b"nowhere" in r.stderr


def test_output_that_is_the_input_is_refused(tmp_path):
    (tmp_path / "in.txt").write_text(TEXT, encoding="utf-8")
    os.link(tmp_path / "in.txt", tmp_path / "link.txt")
    for out in ["in.txt", "./in.txt", "link.txt"]:
        r = run(["in.txt", out], tmp_path)
        assert r.returncode == 1 and b"the output is the input" in r.stderr
        assert (tmp_path / "in.txt").read_text(encoding="utf-8") == TEXT


@pytest.mark.skipif(not os.path.exists("/dev/full"), reason="no /dev/full")
def test_write_error(tmp_path):
    (tmp_path / "in.txt").write_text(TEXT, encoding="utf-8")
    r = run(["in.txt", "/dev/full"], tmp_path)
    assert r.returncode == 1 and b"/dev/full" in r.stderr


def shell(command, cwd):
    """A command line of a shell, with its redirections; a timeout, for an
    output that feeds its own input."""
    return subprocess.run(["bash", "-c", command], cwd=cwd, capture_output=True, timeout=60,
                          env=dict(os.environ, PY=sys.executable))


def test_standard_streams_that_are_the_input_or_output(tmp_path):
    (tmp_path / "g.txt").write_text(TEXT, encoding="utf-8")
    for command in ['"$PY" -m morvek - g.txt < g.txt',         # standard input as the output
                    '"$PY" -m morvek g.txt - >> g.txt',        # appended to itself
                    '"$PY" -m morvek - - < g.txt >> g.txt',
                    '"$PY" -m morvek /dev/stdin g.txt < g.txt']:
        r = shell(command, tmp_path)
        assert r.returncode == 1 and b"the output is the input" in r.stderr, command
        assert (tmp_path / "g.txt").read_text(encoding="utf-8") == TEXT, command


def test_closed_standard_streams(tmp_path):
    (tmp_path / "in.txt").write_text(TEXT, encoding="utf-8")
    for command, what in [('"$PY" -m morvek in.txt - >&-', b"standard output"),
                          ('"$PY" -m morvek - out.txt <&-', b"standard input")]:
        r = shell(command, tmp_path)
        assert r.returncode == 1, command
        assert r.stderr == b"python3 -m morvek: " + what + b": Bad file descriptor\n", command


def test_encoding_names_and_version(tmp_path):
    (tmp_path / "in.txt").write_bytes("かな".encode("cp932"))
    for name in ["shift_jis", "sjis", "cp932", "Shift-JIS"]:
        r = run(["--encoding", name, "in.txt", "-"], tmp_path)
        assert r.returncode == 0 and r.stdout == b"KANA", name
    (tmp_path / "in.txt").write_text("かな", encoding="utf-8")
    for name in ["utf-8", "UTF8", "utf_8"]:
        r = run(["--encoding", name, "in.txt", "-"], tmp_path)
        assert r.returncode == 0 and r.stdout == b"KANA", name
    import morvek
    r = run(["--version"], tmp_path)
    assert r.returncode == 0 and r.stdout.decode() == f"morvek {morvek.__version__}\n"


def test_usage_errors(tmp_path):
    for args in [[], ["in.txt"], ["-a", "-s", "in", "out"], ["--encoding", "latin-1", "in", "out"], ["-x", "a", "b"],
                 ["a", "b", "c"]]:
        r = run(args, tmp_path)
        assert r.returncode == 2 and b"usage:" in r.stderr, args
