"""Stopping a run with a signal: no partial output file, the old output untouched, nothing but
silence from the worker processes."""
import os
import signal
import subprocess
import sys
import time
from pathlib import Path

import pytest

pytest.importorskip("kotori_py")

from test_cli import write_lines  # noqa: E402

STOPS = [getattr(signal, name) for name in ("SIGINT", "SIGTERM", "SIGHUP") if hasattr(signal, name)]


@pytest.fixture
def model(kbm_factory):
    return str(kbm_factory())


def children(pid):
    """The processes whose parent is `pid`, or None without /proc."""
    proc = Path("/proc")
    if not (proc / "self" / "stat").exists():
        return None
    found = []
    for entry in proc.iterdir():
        if not entry.name.isdigit():
            continue
        try:
            stat = (entry / "stat").read_text()
        except OSError:
            continue
        if int(stat.rsplit(")", 1)[1].split()[1]) == pid:
            found.append(entry.name)
    return found


def wait_for(condition, proc):
    deadline = time.monotonic() + 120
    while not condition():
        if proc.poll() is not None or time.monotonic() > deadline:
            proc.kill()
            pytest.fail(f"the run ended or stalled before it could be stopped: {proc.returncode}")
        time.sleep(0.05)


@pytest.mark.parametrize("jobs", [1, 2])
@pytest.mark.parametrize("stop", STOPS, ids=lambda number: signal.Signals(number).name)
def test_a_stop_signal_leaves_the_old_output_and_no_partial_file(tmp_path, model, jobs, stop):
    if jobs > 1 and children(os.getpid()) is None:
        pytest.skip("no /proc to see the workers start")
    first = write_lines(tmp_path / "first.txt", ["吾輩は猫である。"] * 600)
    out = tmp_path / "out.txt"
    out.write_text("old\n")
    # After the first file the run waits on standard input, which is never closed.
    proc = subprocess.Popen(
        [sys.executable, "-m", "kotori", "braille", "--model", model, "--jobs", str(jobs),
         "-o", str(out), str(first), "-"],
        stdin=subprocess.PIPE, stderr=subprocess.PIPE, start_new_session=True)
    try:
        def started():
            parts = [name for name in os.listdir(tmp_path) if name.endswith(".part")]
            workers = children(proc.pid) or []
            return parts and (jobs == 1 or len(workers) > jobs)  # the workers and the tracker

        wait_for(started, proc)
        os.killpg(proc.pid, stop)
        returncode = proc.wait(timeout=120)
        errors = proc.stderr.read().decode()
    finally:
        if proc.poll() is None:
            proc.kill()
        proc.stdin.close()
        proc.stderr.close()
    assert returncode == 128 + stop
    assert errors == ""
    assert sorted(os.listdir(tmp_path)) == ["first.txt", "model.kbm", "out.txt"]
    assert out.read_text() == "old\n"
