"""Headless Chromium through WebDriver (Debian chromium, chromium-driver,
python3-selenium), with a fresh profile and nothing that reaches the network."""

import os
import shutil
import tempfile


class MissingBrowser(Exception):
    """Chromium, its driver or Selenium is not installed."""


def find_binary(names):
    for name in names:
        path = shutil.which(name)
        if path:
            return path
    return None


def start(window_width=1280, window_height=900):
    """Returns (driver, profile_dir); the caller quits the driver and removes the folder."""
    try:
        from selenium import webdriver
        from selenium.webdriver.chrome.service import Service
    except ImportError as error:
        raise MissingBrowser(f"python3-selenium is missing ({error})")
    chromium = find_binary(["chromium", "chromium-browser"])
    driver_path = find_binary(["chromedriver"]) or (
        "/usr/bin/chromedriver" if os.path.exists("/usr/bin/chromedriver") else None)
    if not chromium or not driver_path:
        raise MissingBrowser("chromium or chromium-driver is missing")

    profile = tempfile.mkdtemp(prefix="velmora-chromium-")
    options = webdriver.ChromeOptions()
    options.binary_location = chromium
    for flag in ["--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                 "--disable-component-update", "--disable-sync", f"--user-data-dir={profile}",
                 f"--window-size={window_width},{window_height}"]:
        options.add_argument(flag)
    # Chromium refuses to run as root inside its sandbox.
    if hasattr(os, "geteuid") and os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    try:
        driver = webdriver.Chrome(service=Service(executable_path=driver_path), options=options)
    except Exception:
        shutil.rmtree(profile, ignore_errors=True)
        raise
    return driver, profile


def stop(driver, profile):
    try:
        driver.quit()
    finally:
        shutil.rmtree(profile, ignore_errors=True)
