#!/usr/bin/python3
"""The real Velmo program crashes and tells about it at its next start.

  crash_report.py VELMO VERSION SCREENSHOT_DIR

Runs on an X display (xvfb-run) in a throw-away home. Velmo is started and, once its window is
up, sent SIGSEGV as a crash would raise it: it must end by that signal and leave a report in its
log folder (version, signal, backtrace) and the line before it in the log. Started again, it
offers the report in the window "Velmo closed unexpectedly last time" (the test takes a picture
of it, presses Enter to copy the report and Esc to dismiss), and says so in its log. A third start
offers nothing: each report is offered once.
"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
from pathlib import Path

TIMEOUT = 30.0
OFFER_TITLE = "Velmo closed unexpectedly last time"
OFFERED = "The last run ended with a crash; its report is"


class Failure(Exception):
    pass


def windows_named(name: str) -> list:
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{name}$"],
                           capture_output=True, text=True)
    return found.stdout.split()


def wait_for(what: str, check, process=None, timeout: float = TIMEOUT):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if process is not None and process.poll() is not None:
            raise Failure(f"Velmo exited with {process.returncode} while waiting for {what}")
        result = check()
        if result:
            return result
        time.sleep(0.25)
    raise Failure(f"timed out waiting for {what}")


class Run:
    def __init__(self, velmo: Path, version: str, shots: Path):
        self.velmo = velmo
        self.version = version
        self.shots = shots
        self.home = Path(tempfile.mkdtemp(prefix="velmo-crash-"))
        self.logs = self.home / "state" / "velmo" / "logs"
        runtime = self.home / "runtime"
        runtime.mkdir(mode=0o700)
        self.env = dict(os.environ, HOME=str(self.home), XDG_STATE_HOME=str(self.home / "state"),
                        XDG_CONFIG_HOME=str(self.home / "config"),
                        XDG_RUNTIME_DIR=str(runtime))
        self.output = open(self.home / "velmo.out", "ab")

    def start(self) -> subprocess.Popen:
        process = subprocess.Popen([self.velmo], env=self.env, stdout=self.output,
                                   stderr=subprocess.STDOUT)
        # The test build carries the development deployment, and its title says so.
        wait_for("the window", lambda: windows_named("Velmo( .*development build)?"), process)
        return process

    def log(self) -> str:
        path = self.logs / "velmo.log"
        return path.read_text(errors="replace") if path.exists() else ""

    def reports(self) -> list:
        return sorted(self.logs.glob("crash-*.txt"))

    @staticmethod
    def stop(process: subprocess.Popen) -> None:
        process.terminate()
        process.wait(timeout=10)

    def crash(self) -> None:
        app = self.start()
        app.send_signal(signal.SIGSEGV)
        code = app.wait(timeout=TIMEOUT)
        if code != -signal.SIGSEGV:
            raise Failure(f"Velmo ended with {code}, not by SIGSEGV")
        reports = self.reports()
        if len(reports) != 1:
            raise Failure(f"expected one report in {self.logs}, found {reports}")
        text = reports[0].read_text(errors="replace")
        for fact in [f"Velmo {self.version} (build ", "Signal: 11 SIGSEGV", "Backtrace:\n"]:
            if fact not in text:
                raise Failure(f"the report lacks {fact!r}:\n{text}")
        frames = text.split("Backtrace:\n", 1)[1].strip().splitlines()
        if len(frames) < 3 or not any("velmo" in frame for frame in frames):
            raise Failure(f"the report's backtrace is too thin:\n{text}")
        if f"Velmo {self.version} (build" not in self.log():
            raise Failure("the log file lacks the start line")

    def offered_once(self) -> None:
        app = self.start()
        offer = wait_for("the crash report offer", lambda: windows_named(OFFER_TITLE), app)[0]
        time.sleep(0.5)
        self.shots.mkdir(parents=True, exist_ok=True)
        subprocess.run(["import", "-window", offer, self.shots / "crash-report-offer.png"],
                       check=True)
        if OFFERED not in self.log():
            raise Failure("the log does not say a crash report was offered")
        subprocess.run(["xdotool", "windowfocus", "--sync", offer], check=True)
        subprocess.run(["xdotool", "key", "Return"], check=True)
        subprocess.run(["xdotool", "key", "Escape"], check=True)
        wait_for("the offer to close", lambda: not windows_named(OFFER_TITLE), app)
        self.stop(app)

        # Velmo decides on the offer, and logs it, before its window shows: with the window up,
        # a second offer would already be in the log.
        again = self.start()
        if self.log().count(OFFERED) != 1 or windows_named(OFFER_TITLE):
            raise Failure("the same report was offered a second time")
        self.stop(again)

    def close(self, failed: bool) -> None:
        self.output.close()
        if failed:
            for name in ["velmo.out", "state/velmo/logs/velmo.log"]:
                path = self.home / name
                if path.exists():
                    print(f"--- {name} (tail)", file=sys.stderr)
                    print("\n".join(path.read_text(errors="replace").splitlines()[-30:]),
                          file=sys.stderr)
        shutil.rmtree(self.home, ignore_errors=True)


def main() -> int:
    run = Run(Path(sys.argv[1]), sys.argv[2], Path(sys.argv[3]))
    failed = True
    try:
        run.crash()
        run.offered_once()
        failed = False
        print("crash report: passed")
        return 0
    except Failure as failure:
        print(f"crash report: FAILED: {failure}", file=sys.stderr)
        return 1
    finally:
        run.close(failed)


if __name__ == "__main__":
    sys.exit(main())
