#!/usr/bin/env python3
"""End-to-end run of velmo.exe, built for Windows, under Wine against the stand-in services.

Wine has no accessibility bridge, so the window is driven by keyboard (xdotool) and judged by what
the stand-in records, by the Windows registry and by screenshots. The stand-in runs with the
development deployment's addresses (plain HTTP on loopback), as the program in the deploy folder
expects them. Wine hands the sign-in address to the browser registered with winebrowser: here a
stand-in browser that approves the request and follows the redirect back to Velmo's listener.

  velmo_under_wine.py --velmo DEPLOY/velmo.exe --devstack HOST/velmo-devstack
                      --browser tests/e2e/browser_consent.py --shots DIR

Needs VELMO_WINE_PREFIX (a prepared prefix), VELMO_WINE64 and an X display (DISPLAY).

Flow: the sign-in page appears -> Tab and Enter sign in through the browser -> the stand-in holds
a session whose device says Windows (system 1) and a streaming connection -> the General page
shows "connected" -> start at log-in is on: the Run value names velmo.exe -> the user menu's
"Start Velmo when I sign in" by keyboard removes it, and again writes it -> the program ends and
starts again: home straight from the Windows credential store, without the browser.
"""

import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.request
from pathlib import Path

ACCOUNT = "anna.ivanova@corvane.com"
BACKEND = "http://127.0.0.1:8787"
RUN_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Run"
WINDOWS = 1  # the backend's number for Windows
TIMEOUT = 60.0
SKIP = 77


class Failure(Exception):
    pass


def wait_for(what, condition, timeout=TIMEOUT):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(0.25)
    raise Failure(f"timed out waiting for {what}")


class Run:
    def __init__(self, args):
        self.args = args
        self.work = Path(tempfile.mkdtemp(prefix="velmo-wine-e2e-"))
        self.shots = Path(args.shots)
        self.browser_log = self.work / "browser.log"
        self.browser_log.touch()
        self.prefix = os.environ["VELMO_WINE_PREFIX"]
        self.wine = os.environ.get("VELMO_WINE64") or "/usr/lib/wine/wine64"
        self.env = dict(os.environ, WINEPREFIX=self.prefix, WINEDEBUG="-all",
                        WINEDLLOVERRIDES="mscoree,mshtml=")
        for name in ("QT_QPA_PLATFORM", "QT_PLUGIN_PATH", "WINEPATH"):
            self.env.pop(name, None)
        self.devstack = None
        self.program = None
        self.app = None
        self.app_log = None

    # --- processes -------------------------------------------------------------------------

    def start_devstack(self):
        self.devstack = subprocess.Popen(
            [self.args.devstack, "--data-dir", self.work / "devstack"],
            stdout=subprocess.PIPE, stderr=open(self.work / "devstack.log", "wb"), text=True)
        ready = self.devstack.stdout.readline().split()
        if not ready or ready[0] != "ready":
            raise Failure("the stand-in services did not start (are ports 8787-8789 in use?)")

    def wine_run(self, *arguments):
        # Output through a file: Wine's services inherit the handles and keep a pipe open.
        with tempfile.TemporaryFile() as output:
            done = subprocess.run([self.wine, *arguments], env=self.env, stdout=output,
                                  stderr=subprocess.STDOUT, timeout=120)
            output.seek(0)
            return done.returncode, output.read().decode("utf-8", "replace")

    def register_browser(self):
        """winebrowser starts the first program of its list that exists: ours, with the
        account to approve."""
        browser = self.work / "browser.sh"
        browser.write_text("#!/bin/sh\n"
                           f"export VELMO_E2E_ACCOUNT='{ACCOUNT}'\n"
                           f"export VELMO_E2E_BROWSER_LOG='{self.browser_log}'\n"
                           f"exec {sys.executable} '{Path(self.args.browser).resolve()}' \"$1\"\n")
        browser.chmod(0o755)
        code, output = self.wine_run("reg", "add", r"HKCU\Software\Wine\WineBrowser", "/v",
                                     "Browsers", "/d", str(browser), "/f")
        if code != 0:
            raise Failure(f"the browser could not be registered: {output}")

    def install(self):
        """The deploy folder, copied out of the build folder as an installation would be (a
        program in its build folder leaves start at log-in alone)."""
        source = Path(self.args.velmo).parent
        shutil.copytree(source, self.work / "Velmo")
        self.program = self.work / "Velmo" / Path(self.args.velmo).name

    def start_app(self):
        self.app_log = open(self.work / "velmo.log", "ab")
        self.app = subprocess.Popen([self.wine, self.program], env=self.env,
                                    stdout=self.app_log, stderr=subprocess.STDOUT)

    def stop_app(self):
        if self.app is None:
            return
        self.wine_run("taskkill", "/f", "/im", "velmo.exe")
        try:
            self.app.wait(20)
        except subprocess.TimeoutExpired:
            self.app.kill()
            self.app.wait()
        self.app = None

    def close(self):
        self.stop_app()
        if self.devstack:
            self.devstack.terminate()
            self.devstack.wait(15)
        if os.environ.get("VELMO_E2E_KEEP"):
            print(f"kept {self.work}")
        else:
            shutil.rmtree(self.work, ignore_errors=True)

    # --- what the stand-in and the registry say ----------------------------------------------

    def control(self, action):
        with urllib.request.urlopen(f"{BACKEND}/_control/{action}", timeout=10) as answer:
            return json.load(answer)

    def open_sessions(self):
        return [s for s in self.control("sessions") if not s["ended"]]

    def streaming(self):
        return self.control("streams")["connections"]

    def browser_openings(self):
        return self.browser_log.read_text().count("opened")

    def run_value(self):
        code, output = self.wine_run("reg", "query", RUN_KEY, "/v", "Velmo")
        for line in output.splitlines():
            parts = line.strip().split(None, 2)
            if code == 0 and len(parts) == 3 and parts[0] == "Velmo":
                return parts[2]
        return None

    # --- the window --------------------------------------------------------------------------

    def window(self):
        try:
            found = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name",
                                    "^Velmo"], capture_output=True, text=True, timeout=TIMEOUT)
        except subprocess.TimeoutExpired:
            raise Failure("the window did not appear") from None
        if found.returncode != 0:
            raise Failure("the window did not appear")
        return found.stdout.split()[0]

    def key(self, *keys):
        window = self.window()
        subprocess.run(["xdotool", "windowfocus", "--sync", window], check=False)
        subprocess.run(["xdotool", "key", "--delay", "120", *keys], check=True)

    def screenshot(self, name, settle=1.5):
        time.sleep(settle)  # fades and the loader at rest
        self.shots.mkdir(parents=True, exist_ok=True)
        subprocess.run(["import", "-window", self.window(), self.shots / f"{name}.png"],
                       check=True, capture_output=True)

    # --- the flow ----------------------------------------------------------------------------

    def sign_in(self):
        self.start_app()
        self.window()
        time.sleep(2)  # the page fades in
        self.screenshot("wine-sign-in")
        self.key("Tab", "Return")
        wait_for("the browser to be asked", lambda: self.browser_openings() == 1)
        sessions = wait_for("a session for this computer", self.open_sessions)
        if sessions[0].get("system") != WINDOWS:
            raise Failure(f"the device says system {sessions[0].get('system')}, not Windows")
        wait_for("the streaming connection", lambda: self.streaming() == 1)
        self.screenshot("wine-general", settle=4)
        print("signed in through the browser; the device says Windows; streaming", flush=True)

    def plugin_folders(self):
        """Qt may load plugins only from the program's own folder (its qt.conf), never from the
        folder compiled into Qt: under Wine that build machine's path exists (drive Z:)."""
        self.app_log.flush()
        lines = [line for line in (self.work / "velmo.log").read_text(errors="replace").splitlines()
                 if "Plugins from " in line]
        if not lines:
            raise Failure("the log does not say where plugins come from")
        folders = lines[0].split("Plugins from ", 1)[1].strip().split(", ")
        own = str(self.program.parent).lower()
        # Wine names a Linux folder Z:/... ; the log writes Qt's forward slashes.
        strange = [folder for folder in folders
                   if folder.replace("\\", "/").lower().rstrip("/") not in (f"z:{own}", own)]
        if strange:
            raise Failure(f"plugins may also come from {strange}, not only from {own}")
        print(f"plugins come only from the program's folder ({folders})", flush=True)

    def start_at_log_in(self):
        value = wait_for("the Run value", self.run_value, timeout=20)
        if "velmo.exe" not in value.lower() or not value.startswith('"'):
            raise Failure(f"the Run value is not the quoted velmo.exe: {value}")
        # The user item is the first stop of the home page's tab order; its menu opens on
        # "Start Velmo when I sign in". Esc closes the menu and leaves the focus on the item.
        opening = ("Tab", "Return")
        for expected in (False, True):
            self.key(*opening)
            time.sleep(1)
            self.key("Return")
            opening = ("Escape", "Return")
            wait_for(f"the Run value {'written' if expected else 'removed'}",
                     lambda: (self.run_value() is not None) == expected, timeout=20)
        print(f"the Run value is written, removed and written with the toggle ({value})",
              flush=True)

    def restart(self):
        self.stop_app()
        wait_for("the stand-in to see the connection end", lambda: self.streaming() == 0)
        self.start_app()
        wait_for("the streaming connection after the restart", lambda: self.streaming() == 1)
        if self.browser_openings() != 1:
            raise Failure("the restart asked the browser again instead of the credential store")
        self.screenshot("wine-general-after-restart", settle=3)
        print("after a restart: home from the credential store, streaming again", flush=True)


def main():
    parser = argparse.ArgumentParser()
    for option in ("velmo", "devstack", "browser", "shots"):
        parser.add_argument(f"--{option}", required=True)
    args = parser.parse_args()
    if not os.environ.get("DISPLAY") or not shutil.which("xdotool"):
        print("SKIPPED: no X display or no xdotool for the window")
        return SKIP
    if not Path(os.environ.get("VELMO_WINE_PREFIX", "/nonexistent"), "system.reg").is_file():
        print("SKIPPED: there is no Wine prefix (VELMO_WINE_PREFIX)")
        return SKIP
    run = Run(args)
    try:
        run.install()
        run.start_devstack()
        run.register_browser()
        run.sign_in()
        run.plugin_folders()
        run.start_at_log_in()
        run.restart()
    except Failure as failure:
        print(f"FAIL: {failure}")
        if run.app_log:
            run.app_log.flush()
            print((run.work / "velmo.log").read_text(errors="replace")[-4000:])
        try:
            run.screenshot("wine-failure", settle=0)
        except Exception:  # noqa: BLE001 - the picture is a courtesy
            pass
        return 1
    finally:
        run.close()
    print("all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
