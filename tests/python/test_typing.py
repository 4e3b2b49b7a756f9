"""The typed face of kotori_py as a client sees it: the stub installed with the wheel, read by
mypy in strict mode, and checked against the module itself."""
import os
import re
import subprocess
import sys
from pathlib import Path

import pytest

pytest.importorskip("kotori_py")
pytest.importorskip("mypy")

CLIENT = Path(__file__).with_name("typing_client")


def mypy(tmp_path, *args):
    # The cache goes to the test's directory, and the stubs are found the way a user's mypy finds
    # them: among the installed packages of this interpreter.
    return subprocess.run(
        [sys.executable, "-m", "mypy", "--strict", "--no-error-summary",
         "--cache-dir", str(tmp_path / "cache"), *args],
        capture_output=True, text=True, timeout=600, cwd=tmp_path,
        env={**os.environ, "MYPYPATH": ""},
    )


def test_strict_mypy_accepts_a_client_of_the_whole_face(tmp_path):
    done = mypy(tmp_path, str(CLIENT / "client.py"))
    assert done.returncode == 0, done.stdout + done.stderr


def test_strict_mypy_reports_each_misuse(tmp_path):
    script = CLIENT / "misuse.py"
    marked = {n for n, line in enumerate(script.read_text().splitlines(), 1) if line.endswith("# error")}
    done = mypy(tmp_path, str(script))
    reported = {int(m) for m in re.findall(r"misuse\.py:(\d+): error", done.stdout)}
    assert reported == marked, done.stdout


def test_the_stub_matches_the_module():
    done = subprocess.run([sys.executable, "-m", "mypy.stubtest", "kotori_py"],
                          capture_output=True, text=True, timeout=600)
    assert done.returncode == 0, done.stdout + done.stderr
