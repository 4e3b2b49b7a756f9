"""Driving a whole input through the transcriber, in this process or in worker processes."""

from __future__ import annotations

import contextlib
import multiprocessing
import signal
from collections import deque
from collections.abc import Callable, Iterable, Iterator
from concurrent.futures import ProcessPoolExecutor

from .source import Line
from .transcribe import STOP_SIGNALS, Ruby, Settings, Transcriber, init_worker, run_batch

# Lines are sent to workers in batches, so that one message carries enough work to be worth it.
BATCH_LINES = 256
BATCH_CHARS = 1 << 14
# Batches in flight per worker: enough to keep every worker busy, few enough to bound memory.
BATCHES_AHEAD = 4


def batches(lines: Iterable[Line]) -> Iterator[list[Line]]:
    batch: list[Line] = []
    chars = 0
    for line in lines:
        batch.append(line)
        chars += len(line.text or "")
        if len(batch) >= BATCH_LINES or chars >= BATCH_CHARS:
            yield batch
            batch, chars = [], 0
    if batch:
        yield batch


Emit = Callable[[Line, str, str | None, str], None]


class Stopped(KeyboardInterrupt):
    """A stop signal arrived; the run unwinds as from Ctrl-C."""

    def __init__(self, signum: int):
        super().__init__(signal.Signals(signum).name)
        self.signum = signum


def _stop(signum: int, frame) -> None:
    # Once is enough: a second signal must not cut the clean-up short.
    for number in STOP_SIGNALS:
        signal.signal(number, signal.SIG_IGN)
    raise Stopped(signum)


def stop_on_signals() -> None:
    """Makes every stop signal unwind the run (so that output is discarded and worker processes
    are shut down) instead of killing the process where it stands."""
    for number in STOP_SIGNALS:
        signal.signal(number, _stop)


@contextlib.contextmanager
def _stop_signals_held():
    """Holds stop signals back while helper processes start, so that none of them is hit half
    started: workers ignore the signals once running, and the resource tracker, which ignores
    only SIGINT and SIGTERM, keeps SIGHUP held for good. A held signal arrives afterwards."""
    if not hasattr(signal, "pthread_sigmask"):
        yield
        return
    previous = signal.pthread_sigmask(signal.SIG_BLOCK, STOP_SIGNALS)
    try:
        yield
    finally:
        signal.pthread_sigmask(signal.SIG_SETMASK, previous)


def _texts(batch: list[Line]) -> list[tuple[str | None, str | None, Ruby]]:
    return [(line.text, line.language, line.ruby) for line in batch]


def _emit_batch(batch: list[Line], results, emit: Emit) -> None:
    for line, (output, problem, unwritten) in zip(batch, results):
        emit(line, output, problem, unwritten)


def run(lines: Iterable[Line], settings: Settings, jobs: int, emit: Emit) -> None:
    """Transcribes every line and hands each result to `emit`, in input order.

    With `jobs` above 1 the batches go to that many worker processes, each of which builds its
    own predictor and translator once. The extension's objects hold the interpreter lock for a
    whole call, so threads would take turns; processes run side by side. Workers are spawned
    rather than forked, so they start clean and behave the same on every platform; a worker that
    dies raises BrokenProcessPool here instead of leaving its batch waiting forever.
    """
    if jobs <= 1:
        transcriber = Transcriber(settings)
        for batch in batches(lines):
            _emit_batch(batch, run_batch(_texts(batch), transcriber), emit)
        return
    with _stop_signals_held():  # the pool starts the resource tracker process
        pool = ProcessPoolExecutor(jobs, mp_context=multiprocessing.get_context("spawn"),
                                   initializer=init_worker, initargs=(settings,))
    try:
        pending: deque = deque()
        for batch in batches(lines):
            with _stop_signals_held():  # a submission may start a worker
                pending.append((batch, pool.submit(run_batch, _texts(batch))))
            while len(pending) > jobs * BATCHES_AHEAD:
                done, future = pending.popleft()
                _emit_batch(done, future.result(), emit)
        while pending:
            done, future = pending.popleft()
            _emit_batch(done, future.result(), emit)
    finally:
        pool.shutdown(cancel_futures=True)
