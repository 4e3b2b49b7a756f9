"""How the review page copes with a long book: `kotori review` on 10 000 lines, then the page in
headless Chromium (the system's chromium and chromedriver): time to the first drawn lines, frame
times while scrolling 300 frames of 900 pixels, and the time to draw the last line after a jump
to the end. The peer is the same page for 100 lines of the same text: a page that draws every
line up front would grow with the book; this one should not.

    python bench/review_page.py [--lines 10000] [--window 7]
"""
from __future__ import annotations

import argparse
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

REPO = Path(__file__).resolve().parents[1]

SCROLL_SCRIPT = """
const done = arguments[arguments.length - 1];
const step = arguments[0], count = arguments[1], frames = [];
let last = performance.now();
function tick(now) {
  frames.push(now - last); last = now;
  const before = scrollY;
  scrollBy(0, step);
  if (scrollY === before || frames.length > count) { done(frames); return; }
  requestAnimationFrame(tick);
}
requestAnimationFrame((now) => { last = now; requestAnimationFrame(tick); });
"""

JUMP_SCRIPT = """
const done = arguments[arguments.length - 1];
const last = arguments[0], start = performance.now();
scrollTo(0, document.body.scrollHeight);
(function wait() {
  if (document.querySelector(`tbody.line[data-l='${last}']`)) done(performance.now() - start);
  else requestAnimationFrame(wait);
})();
"""


def browser():
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service

    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for argument in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                     "--window-size=1280,900"):
        options.add_argument(argument)
    return webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)


def measure(driver, page: Path, lines: int) -> dict[str, float]:
    driver.set_script_timeout(600)
    start = time.perf_counter()
    driver.get(page.as_uri())
    drawn_ms = driver.execute_script(
        "return performance.getEntriesByName('kotori-review-drawn')[0].startTime")
    load_s = time.perf_counter() - start
    nodes = driver.execute_script("return document.getElementsByTagName('*').length")
    # 300 frames of 900 pixels (a page and more per frame): the first few thousand lines.
    frames = driver.execute_async_script(SCROLL_SCRIPT, 900, 300)[1:]
    driver.execute_script("scrollTo(0, 0)")
    time.sleep(0.5)
    jump_ms = driver.execute_async_script(JUMP_SCRIPT, lines - 1)
    frames.sort()
    return {
        "drawn_ms": drawn_ms, "load_s": load_s, "nodes_at_start": nodes,
        "frames": len(frames), "frame_median_ms": statistics.median(frames),
        "frame_p95_ms": frames[int(len(frames) * 0.95)], "frame_max_ms": frames[-1],
        "frames_over_50ms": sum(f > 50 for f in frames), "jump_to_end_ms": jump_ms,
    }


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--lines", type=int, default=10000)
    parser.add_argument("--window", type=int, default=7)
    args = parser.parse_args()
    sample = [line for line in (REPO / "examples" / "sample.txt").read_text("utf-8").splitlines()]
    with tempfile.TemporaryDirectory() as folder:
        results = {}
        for count in (args.lines, 100):
            text = Path(folder) / f"book{count}.txt"
            text.write_text("\n".join(sample[i % len(sample)] for i in range(count)) + "\n",
                            encoding="utf-8")
            page = Path(folder) / f"book{count}.html"
            start = time.perf_counter()
            subprocess.run([sys.executable, "-m", "kotori", "review", "--window", str(args.window),
                            str(text), "-o", str(page)], check=True)
            build_s = time.perf_counter() - start
            driver = browser()
            try:
                results[count] = {"review_s": build_s, "html_bytes": page.stat().st_size,
                                  **measure(driver, page, count)}
            finally:
                driver.quit()
    big, small = results[args.lines], results[100]
    for name in big:
        ratio = big[name] / small[name] if small[name] else float("nan")
        print(f"{name:18} {args.lines:>6} lines: {big[name]:12.1f}   100 lines: {small[name]:10.1f}"
              f"   ratio {ratio:8.2f}")


if __name__ == "__main__":
    main()
