"""The README's recipe for UTF-8 files, as it stands, on a file with kana,
emoji and characters that code page 932 lacks."""
import os
import pathlib
import subprocess
import sys

README = pathlib.Path(__file__).resolve().parents[2] / "README.md"


def recipes():
    lines = README.read_text(encoding="utf-8").splitlines()
    blocks, i = [], 0
    while i < len(lines):
        if lines[i] == "<!-- python recipe -->":
            start = i + 2
            end = lines.index("```", start)
            blocks.append("\n".join(lines[start:end]) + "\n")
            i = end
        i += 1
    return blocks


def test_the_utf8_recipe(tmp_path):
    assert recipes(), "no python recipe in the README"
    for recipe in recipes():
        (tmp_path / "notes.txt").write_text("がっこうへ いきます。\nカメラ 😀 é 𠮷 C:\\path ~x\n", encoding="utf-8")
        # python3 as the recipe says it, the one with the package.
        env = dict(os.environ, PATH=os.path.dirname(sys.executable) + os.pathsep + os.environ["PATH"])
        subprocess.run(["bash", "-c", recipe], cwd=tmp_path, check=True, env=env)
        assert (tmp_path / "notes-romaji.txt").read_text(encoding="utf-8") == \
            "GAKKOHE IKIMASU。\nKAMERA 😀 é 𠮷 C:\\path ~x\n"
