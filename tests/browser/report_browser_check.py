#!/usr/bin/python3
"""Loads a Velmora run report in headless Chromium and checks what a reader
sees: no console errors, the three logos with one column per window
position, 20 posterior bars adding up to the scored genes, and every
summary-KEY element equal to the summary file.

usage: report_browser_check.py REPORT.html SUMMARY.json

Exit 0 when every check holds, 1 when one fails, 77 (skip) when the browser
is missing, unless CI is set: then a missing browser is a failure too."""

import json
import os
import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import headless_chromium  # noqa: E402

SKIP = 77
COUNT_KEYS = ["genes", "scored", "passed", "kept", "moved_upstream", "moved_downstream", "mean_true_posterior"]


def check(report, summary_path):
    summary = json.loads(pathlib.Path(summary_path).read_text(encoding="utf-8"))
    settings = summary["settings"]
    columns = settings["upstream"] + 3 + settings["downstream"]
    failures = []

    driver, profile = headless_chromium.start()
    try:
        from selenium.webdriver.common.by import By
        driver.get(pathlib.Path(report).resolve().as_uri())
        severe = [entry for entry in driver.get_log("browser") if entry.get("level") == "SEVERE"]
        for entry in severe:
            failures.append(f"console error: {entry.get('message')}")

        for logo in ["logo-true", "logo-upstream", "logo-downstream"]:
            found = driver.find_elements(By.CSS_SELECTOR, f"svg#{logo}")
            if len(found) != 1:
                failures.append(f"{logo}: {len(found)} <svg> elements, expected 1")
                continue
            count = len(found[0].find_elements(By.CSS_SELECTOR, "g.logo-column"))
            if count != columns:
                failures.append(f"{logo}: {count} columns, expected {columns}")
            size = found[0].size
            if size["width"] <= 0 or size["height"] <= 0:
                failures.append(f"{logo}: not drawn ({size})")

        bars = driver.find_elements(By.CSS_SELECTOR, "svg#posterior-histogram rect.bar")
        if len(bars) != 20:
            failures.append(f"posterior-histogram: {len(bars)} bars, expected 20")
        total = sum(int(bar.get_attribute("data-count")) for bar in bars)
        if total != summary["scored"]:
            failures.append(f"posterior-histogram: bars add up to {total}, scored genes {summary['scored']}")

        for figure in ["shift-histogram", "codon-usage"]:
            if len(driver.find_elements(By.CSS_SELECTOR, f"svg#{figure}")) != 1:
                failures.append(f"{figure}: missing")

        shown_keys = []
        for element in driver.find_elements(By.CSS_SELECTOR, '[id^="summary-"]'):
            key = element.get_attribute("id")[len("summary-"):]
            shown_keys.append(key)
            if key not in summary:
                failures.append(f"summary-{key}: no such key in the summary file")
                continue
            shown = element.text.strip()
            expected = summary[key]
            try:
                same = float(shown) == float(expected) if expected is not None else shown == "null"
            except (TypeError, ValueError):
                same = False
            if not same:
                failures.append(f"summary-{key}: page shows {shown!r}, summary holds {expected!r}")
        for key in COUNT_KEYS:
            if shown_keys.count(key) != 1:
                failures.append(f"summary-{key}: {shown_keys.count(key)} elements, expected 1")
    finally:
        headless_chromium.stop(driver, profile)
    return failures


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    try:
        failures = check(sys.argv[1], sys.argv[2])
    except headless_chromium.MissingBrowser as missing:
        if os.environ.get("CI"):
            print(f"FAILED: {missing}; CI needs it (apt-get install -y chromium chromium-driver python3-selenium)",
                  file=sys.stderr)
            return 1
        print(f"skipped: {missing}", file=sys.stderr)
        return SKIP
    for failure in failures:
        print(f"FAILED: {failure}", file=sys.stderr)
    if not failures:
        print(f"{sys.argv[1]}: every check holds")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
