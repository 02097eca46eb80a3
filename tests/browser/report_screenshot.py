#!/usr/bin/python3
"""Takes a screenshot of a Velmora run report with headless Chromium, for the
README: the top of the page at the given width, as PNG.

usage: report_screenshot.py REPORT.html OUT.png [WIDTH HEIGHT]"""

import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import headless_chromium  # noqa: E402


def main():
    if len(sys.argv) not in (3, 5):
        print(__doc__, file=sys.stderr)
        return 2
    width, height = (int(sys.argv[3]), int(sys.argv[4])) if len(sys.argv) == 5 else (1100, 1400)
    try:
        driver, profile = headless_chromium.start(width, height)
    except headless_chromium.MissingBrowser as missing:
        print(f"cannot take the screenshot: {missing}", file=sys.stderr)
        return 1
    try:
        driver.get(pathlib.Path(sys.argv[1]).resolve().as_uri())
        if not driver.save_screenshot(sys.argv[2]):
            print(f"cannot write {sys.argv[2]}", file=sys.stderr)
            return 1
    finally:
        headless_chromium.stop(driver, profile)
    print(f"{sys.argv[2]}: {pathlib.Path(sys.argv[2]).stat().st_size} bytes")
    return 0


if __name__ == "__main__":
    sys.exit(main())
