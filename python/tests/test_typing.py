"""The package's types, as mypy --strict (Debian's mypy) sees them from a
program: every call as documented passes, and wrong names and types fail."""
import pathlib
import re
import subprocess
import sys

import pytest

HERE = pathlib.Path(__file__).parent / "typing"

mypy = pytest.importorskip("mypy", reason="no mypy (apt-get install mypy)")


def check(program):
    return subprocess.run([sys.executable, "-m", "mypy", "--strict", "--no-incremental", "--cache-dir=/dev/null",
                           str(HERE / program)], capture_output=True, text=True, cwd=HERE)


def test_every_call_passes():
    r = check("every_call.py")
    assert r.returncode == 0, r.stdout


def test_wrong_calls_fail():
    r = check("wrong_calls.py")
    wrong = {n for n, line in enumerate((HERE / "wrong_calls.py").read_text().splitlines(), 1) if line.endswith("# wrong")}
    flagged = {int(m.group(1)) for m in re.finditer(r"wrong_calls\.py:(\d+): error", r.stdout)}
    assert flagged == wrong, r.stdout
