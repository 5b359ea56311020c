#!/usr/bin/python3
"""End-to-end run of the real Velmo program against the local stand-in services over TLS.

Runs on an X display with a D-Bus session that has a Secret Service (see CMakeLists.txt). Reads
the window through the accessibility tree (AT-SPI), clicks with xdotool and saves a screenshot
of every page it passes. The program is velmo-e2e: Velmo's start-up with the stand-in's HTTPS
addresses compiled in and the stand-in's test authority trusted (VELMO_E2E_CA_FILE); Qt reads no
OpenSSL variable for extra authorities, and the shipped program takes no other.

  sign_in_flow.py BIN_DIR SCREENSHOT_DIR

Flow: sign-in page -> sign in through the browser -> home with the employee's name -> General
reaches "connected" with IP and location -> My devices lists the employee's devices -> quit ->
restart goes straight home without the browser -> sign out -> sign-in page.
"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
from pathlib import Path

import pyatspi

ACCOUNT = "anna.ivanova@corvane.com"
EMPLOYEE = "Anna Ivanova"
DEVICES = ["Anna's MacBook Pro", "ANNA-THINKPAD", "iPhone (Anna)"]
OTHER_EMPLOYEES_DEVICE = "DSOKOLOV-XPS"
TIMEOUT = 45.0


class Failure(Exception):
    pass


class Run:
    def __init__(self, bin_dir: Path, shots: Path):
        self.bin_dir = bin_dir
        self.shots = shots
        self.work = Path(tempfile.mkdtemp(prefix="velmo-e2e-"))
        self.browser_log = self.work / "browser.log"
        self.browser_log.touch()
        self.devstack = None
        self.authority = None
        self.app = None
        self.app_log = None

    # --- processes -------------------------------------------------------------------------

    def start_devstack(self) -> None:
        self.devstack = subprocess.Popen(
            [self.bin_dir / "velmo-devstack", "--data-dir", self.work / "devstack", "--tls",
             "--backend-port", "8787", "--keycloak-port", "8788", "--google-port", "8789"],
            stdout=subprocess.PIPE, stderr=open(self.work / "devstack.log", "wb"), text=True)
        ready = self.devstack.stdout.readline().split()
        if not ready or ready[0] != "ready":
            raise Failure("the stand-in services did not start (are ports 8787-8789 in use?)")
        words = dict(word.split("=", 1) for word in ready[1:])
        if not words.get("backend", "").startswith("https://") or "ca" not in words:
            raise Failure(f"the stand-in does not serve TLS: {' '.join(ready)}")
        self.authority = words["ca"]

    def start_app(self) -> None:
        shim = self.work / "browser"
        shim.mkdir(exist_ok=True)
        opener = shim / "xdg-open"
        if not opener.exists():
            opener.symlink_to(Path(__file__).with_name("browser_consent.py").resolve())
        env = dict(os.environ,
                   PATH=f"{shim}:{os.environ['PATH']}",
                   QT_QPA_PLATFORM="xcb",
                   QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                   VELMO_E2E_ACCOUNT=ACCOUNT,
                   VELMO_E2E_BROWSER_LOG=str(self.browser_log),
                   VELMO_E2E_CA_FILE=self.authority)
        self.app_log = open(self.work / "velmo.log", "ab")
        self.app = subprocess.Popen([self.bin_dir / "velmo-e2e"], env=env, stdout=self.app_log,
                                    stderr=subprocess.STDOUT)

    def stop_app(self) -> None:
        if self.app and self.app.poll() is None:
            self.app.send_signal(signal.SIGTERM)
            try:
                self.app.wait(15)
            except subprocess.TimeoutExpired:
                self.app.kill()
                self.app.wait()
        self.app = None

    def close(self) -> None:
        self.stop_app()
        if self.devstack:
            self.devstack.terminate()
            self.devstack.wait(15)
        shutil.rmtree(self.work, ignore_errors=True)

    def browser_openings(self) -> int:
        return len(self.browser_log.read_text().splitlines())

    # --- the accessibility tree --------------------------------------------------------------

    def window(self):
        desktop = pyatspi.Registry.getDesktop(0)
        for index in range(desktop.childCount):
            application = desktop.getChildAtIndex(index)
            try:
                if application is not None and application.get_process_id() == self.app.pid:
                    return application
            except Exception:  # an application that went away while we looked
                continue
        return None

    def showing(self):
        """Every accessible node of the app that is on screen, depth first."""
        root = self.window()
        if root is None:
            return
        stack = [root]
        while stack:
            node = stack.pop()
            try:
                if node.getRole() != pyatspi.ROLE_APPLICATION and \
                        not node.getState().contains(pyatspi.STATE_SHOWING):
                    continue
                yield node
                stack.extend(node.getChildAtIndex(i) for i in reversed(range(node.childCount)))
            except Exception:  # nodes vanish while pages change
                continue

    def names(self) -> list[str]:
        return [node.name for node in self.showing() if node.name]

    def find(self, name: str):
        return next((node for node in self.showing() if node.name == name), None)

    def wait_for(self, what: str, check, timeout: float = TIMEOUT):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self.app.poll() is not None:
                raise Failure(f"Velmo exited with {self.app.returncode} while waiting for {what}")
            result = check()
            if result:
                return result
            time.sleep(0.25)
        raise Failure(f"timed out waiting for {what}; on screen: {self.names()}")

    def wait_for_name(self, name: str, timeout: float = TIMEOUT):
        return self.wait_for(f'"{name}"', lambda: self.find(name), timeout)

    def click(self, node) -> None:
        box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        x, y = box.x + box.width // 2, box.y + box.height // 2
        subprocess.run(["xdotool", "mousemove", str(x), str(y), "click", "1"], check=True)

    def screenshot(self, name: str, settle: float = 0.8) -> None:
        # Let fades and the loader finish so the picture shows the page at rest.
        time.sleep(settle)
        frame = self.window().getChildAtIndex(0)
        box = frame.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        self.shots.mkdir(parents=True, exist_ok=True)
        subprocess.run(["import", "-window", "root", "-crop",
                        f"{box.width}x{box.height}+{box.x}+{box.y}", "+repage",
                        self.shots / f"{name}.png"], check=True)

    # --- the flow ----------------------------------------------------------------------------

    def sign_in_page(self, shot: str) -> None:
        self.wait_for_name("Sign in with Google")
        self.screenshot(shot)

    def home(self) -> None:
        self.wait_for_name(EMPLOYEE)

    def general_connected(self) -> None:
        self.wait_for_name("Connected to the server")
        self.wait_for_name("Internet connected")
        self.wait_for_name("127.0.0.1")
        self.wait_for("the location", lambda: any("Belgrade" in n for n in self.names()))
        self.wait_for_name("RS")  # the flag
        self.screenshot("e2e-general-connected", settle=1.5)

    def my_devices(self) -> None:
        self.click(self.wait_for_name("My devices"))
        for device in DEVICES:
            self.wait_for_name(device)
        if self.find(OTHER_EMPLOYEES_DEVICE):
            raise Failure("My devices shows another employee's device")
        self.screenshot("e2e-my-devices")

    def sign_out(self) -> None:
        self.click(self.wait_for_name(EMPLOYEE))
        self.click(self.wait_for_name("Sign out"))

    def run(self) -> None:
        pyatspi.Registry.getDesktop(0)  # starts the accessibility bus before Velmo looks for it
        self.start_devstack()

        self.start_app()
        self.sign_in_page("e2e-sign-in")
        self.click(self.find("Sign in with Google"))
        self.home()
        if self.browser_openings() != 1:
            raise Failure(f"expected one browser opening, saw {self.browser_openings()}")
        self.general_connected()
        self.my_devices()

        self.stop_app()
        self.start_app()
        self.home()
        if self.browser_openings() != 1:
            raise Failure("the restart asked for the browser instead of using the stored session")
        self.wait_for_name("Connected to the server")
        self.sign_out()
        self.sign_in_page("e2e-signed-out")
        self.stop_devstack()

    def stop_devstack(self) -> None:
        """Stops the stand-in; a leak or undefined behaviour it reports at exit fails the run."""
        self.devstack.terminate()
        code = self.devstack.wait(15)
        self.devstack = None
        if code != 0:
            raise Failure(f"the stand-in services ended with {code} (sanitizer report in its log)")


def main() -> int:
    bin_dir, shots = Path(sys.argv[1]), Path(sys.argv[2])
    run = Run(bin_dir, shots)
    try:
        run.run()
        print("e2e: passed")
        return 0
    except Failure as failure:
        print(f"e2e: FAILED: {failure}", file=sys.stderr)
        for log in ("velmo.log", "devstack.log"):
            path = run.work / log
            if path.exists():
                print(f"--- {log} (tail)", file=sys.stderr)
                print("\n".join(path.read_text(errors="replace").splitlines()[-150:]),
                      file=sys.stderr)
        return 1
    finally:
        run.close()


if __name__ == "__main__":
    sys.exit(main())
