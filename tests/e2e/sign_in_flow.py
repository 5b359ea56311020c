#!/usr/bin/python3
"""End-to-end run of the real Velmo program against the local stand-in services over TLS.

Runs on an X display with a D-Bus session that has a Secret Service (see CMakeLists.txt). Reads
the window through the accessibility tree (AT-SPI), clicks with xdotool and saves a screenshot
of every page it passes. The program is velmo-e2e: Velmo's start-up with the stand-in's HTTPS
addresses compiled in and the stand-in's test authority trusted (VELMO_E2E_CA_FILE); Qt reads no
OpenSSL variable for extra authorities, and the shipped program takes no other.

  sign_in_flow.py BIN_DIR SCREENSHOT_DIR

A fake tray host and notification server (tray_host.py) stand in for the desktop shell, and the
window manager's close request is sent as a window manager would.

Flow: sign-in page -> sign in through the browser -> home with the employee's name -> General
reaches "connected" with IP and location -> My devices lists the employee's devices -> closing
the window hides it, says Velmo keeps running, and the streaming connection stays up -> a click
on the tray icon brings the window back -> Quit in the tray menu ends the program with its
connection closed -> a log-in start waits in the tray, connected, without a window and without
the browser -> a click on the tray icon shows home -> sign out -> sign-in page -> the same again
with the keyboard alone: Tab to "Sign in with Google" and Enter, Tab and Enter to My devices and
back to General, the user menu opened with Enter and closed with Esc, opened again and "Sign out"
chosen; the roles a screen reader sees (push buttons, menu items) are read on the way.
"""

import json
import os
import shutil
import signal
import ssl
import subprocess
import sys
import tempfile
import time
import urllib.request
from pathlib import Path

import pyatspi
from Xlib import X, display, protocol

from tray_host import TrayHost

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
        self.tray = None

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

    def start_app(self, *arguments: str) -> None:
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
        self.app = subprocess.Popen([self.bin_dir / "velmo-e2e", *arguments], env=env,
                                    stdout=self.app_log, stderr=subprocess.STDOUT)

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
        if self.tray:
            self.tray.stop()
        shutil.rmtree(self.work, ignore_errors=True)

    def streams(self) -> dict:
        """The stand-in backend's streaming connections: open now, and accepted since its start."""
        context = ssl.create_default_context(cafile=self.authority)
        with urllib.request.urlopen("https://127.0.0.1:8787/_control/streams",
                                    context=context, timeout=10) as answer:
            return json.load(answer)

    def streaming_connections(self) -> int:
        """How many streaming connections the stand-in backend holds open."""
        return self.streams()["connections"]

    # --- the desktop around the window ---------------------------------------------------------

    def close_window(self) -> None:
        """Asks Velmo's window to close, as the window manager's close button does."""
        screen = display.Display()
        root = screen.screen().root
        pid = screen.intern_atom("_NET_WM_PID")
        protocols = screen.intern_atom("WM_PROTOCOLS")
        delete = screen.intern_atom("WM_DELETE_WINDOW")
        closed = 0
        for window in root.query_tree().children:
            owner = window.get_full_property(pid, X.AnyPropertyType)
            if not owner or owner.value[0] != self.app.pid or \
                    window.get_attributes().map_state != X.IsViewable:
                continue
            request = protocol.event.ClientMessage(
                window=window, client_type=protocols, data=(32, [delete, X.CurrentTime, 0, 0, 0]))
            window.send_event(request, event_mask=X.NoEventMask)
            closed += 1
        screen.flush()
        screen.close()
        if closed == 0:
            raise Failure("Velmo shows no window to close")

    def tray_item(self):
        """Velmo's current tray entry."""
        def find():
            for item in self.tray.items():
                try:
                    if self.tray.item_property(item, "Id") and \
                            self.bus_pid(item.sender) == self.app.pid:
                        return item
                except Exception:  # an entry of a program that just went away
                    continue
            return None
        return self.wait_for("Velmo's tray icon", find)

    def bus_pid(self, name: str) -> int:
        from gi.repository import Gio, GLib
        bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        answer = bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus",
                               "org.freedesktop.DBus", "GetConnectionUnixProcessID",
                               GLib.Variant("(s)", (name,)), GLib.VariantType("(u)"),
                               0, 5000, None)
        return answer.unpack()[0]

    def tray_tooltip(self, item) -> str:
        _icon, _pixmaps, title, _text = self.tray.item_property(item, "ToolTip")
        return title

    def window_showing(self) -> bool:
        return self.find(EMPLOYEE) is not None or self.find("Sign in with Google") is not None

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

    def focused(self):
        """The node that has the keyboard focus, if one shows."""
        return next((node for node in self.showing()
                     if node.getState().contains(pyatspi.STATE_FOCUSED)), None)

    def focused_name(self) -> str:
        node = self.focused()
        return node.name if node is not None else ""

    def key(self, *keys: str) -> None:
        subprocess.run(["xdotool", "key", "--delay", "60", *keys], check=True)

    def tab_to(self, name: str, backwards: bool = False) -> None:
        """Presses Tab (or Shift+Tab) until `name` has the focus."""
        for _ in range(12):
            self.key("shift+Tab" if backwards else "Tab")
            try:
                self.wait_for(f'the focus on "{name}"', lambda: self.focused_name() == name,
                              timeout=1.0)
                return
            except Failure:
                continue
        raise Failure(f'Tab never reached "{name}"; the focus is on "{self.focused_name()}"')

    def focus_window(self) -> None:
        """Gives Velmo's window the keyboard, as clicking on it would."""
        screen = display.Display()
        pid = screen.intern_atom("_NET_WM_PID")
        for window in screen.screen().root.query_tree().children:
            owner = window.get_full_property(pid, X.AnyPropertyType)
            if owner and owner.value[0] == self.app.pid and \
                    window.get_attributes().map_state == X.IsViewable:
                subprocess.run(["xdotool", "windowfocus", "--sync", str(window.id)], check=True)
                break
        screen.close()

    def expect_role(self, name: str, roles) -> object:
        node = self.wait_for_name(name)
        if node.getRole() not in roles:
            raise Failure(f'"{name}" reports the role "{node.getRoleName()}"')
        return node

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
        # The session opened for this computer registered it: it is first, and says so.
        self.wait_for_name("This computer")
        self.screenshot("e2e-my-devices")

    def sign_out(self) -> None:
        self.click(self.wait_for_name(EMPLOYEE))
        self.click(self.wait_for_name("Sign out"))

    def keyboard_pass(self) -> None:
        """Sign in, switch pages, and use the user menu with the keyboard alone."""
        self.focus_window()
        self.expect_role("Sign in with Google", [pyatspi.ROLE_PUSH_BUTTON])
        self.tab_to("Sign in with Google")
        self.key("Return")
        self.home()
        for entry in ("General", "My devices"):
            self.expect_role(entry, [pyatspi.ROLE_PUSH_BUTTON])

        self.tab_to("My devices")
        self.key("Return")
        for device in DEVICES:
            self.wait_for_name(device)
        self.tab_to("General", backwards=True)
        self.key("space")
        self.wait_for_name("Connected to the server")

        # The user item comes before the side bar.
        self.tab_to("Menu", backwards=True)
        self.key("Return")
        self.wait_for('the menu to open with its first entry focused',
                      lambda: self.focused_name() == "Start Velmo when I sign in")
        check = self.expect_role("Start Velmo when I sign in",
                                 [pyatspi.ROLE_CHECK_MENU_ITEM, pyatspi.ROLE_MENU_ITEM])
        # On until turned off: a screen reader hears it ticked.
        if not check.getState().contains(pyatspi.STATE_CHECKED):
            raise Failure("the start-at-log-in entry does not say it is ticked "
                          f"({check.getRoleName()}, {check.getState().getStates()})")
        self.expect_role("Sign out", [pyatspi.ROLE_MENU_ITEM])
        self.key("Escape")
        self.wait_for("Esc to close the menu", lambda: self.find("Sign out") is None)
        self.wait_for("the focus back on the user item", lambda: self.focused_name() == "Menu")

        self.key("Return")
        self.wait_for_name("Sign out")
        self.tab_to("Sign out")
        self.key("Return")
        self.sign_in_page("e2e-signed-out-by-keyboard")

    def close_to_tray(self) -> None:
        accepted = self.streams()["accepted"]
        self.close_window()
        self.tray.wait_for_notification(TIMEOUT, summary="Velmo is still running")
        self.wait_for("the window to go", lambda: not self.window_showing())
        # Past the time a dropped connection takes to be retried: still the one connection.
        time.sleep(6)
        if self.app.poll() is not None:
            raise Failure(f"closing the window ended Velmo ({self.app.returncode})")
        # The same one: a connection that dropped and came back would also leave one open.
        streams = self.streams()
        if streams["connections"] != 1 or streams["accepted"] != accepted:
            raise Failure("the streaming connection did not stay up with the window closed "
                          f"({streams['connections']} open, {streams['accepted'] - accepted} "
                          "opened since)")

    def quit_from_tray(self) -> None:
        item = self.tray_item()
        menu = self.tray.menu_labels(item)
        if menu != ["Open Velmo", "Sign out", "Quit Velmo"]:
            raise Failure(f"unexpected tray menu {menu}")
        self.tray.click_menu(item, "Quit Velmo")
        try:
            code = self.app.wait(15)
        except subprocess.TimeoutExpired:
            raise Failure("Quit in the tray menu did not end Velmo")
        self.app = None
        if code != 0:
            raise Failure(f"Velmo quit with {code}")
        if self.streaming_connections() != 0:
            raise Failure("Velmo quit without closing its streaming connection")

    def log_in_start(self) -> None:
        self.start_app("--autostart")
        item = self.tray_item()
        self.wait_for("the tray to say connected",
                      lambda: self.tray_tooltip(item) == "Velmo — connected to the server")
        if self.window_showing():
            raise Failure("a start from log-in showed the window")
        if self.browser_openings() != 1:
            raise Failure("the restart asked for the browser instead of using the stored session")
        self.tray.activate(item)
        self.home()

    def run(self) -> None:
        pyatspi.Registry.getDesktop(0)  # starts the accessibility bus before Velmo looks for it
        # The desktop's tray is there before Velmo asks for it.
        self.tray = TrayHost().start()
        self.start_devstack()

        self.start_app()
        self.sign_in_page("e2e-sign-in")
        self.click(self.find("Sign in with Google"))
        self.home()
        if self.browser_openings() != 1:
            raise Failure(f"expected one browser opening, saw {self.browser_openings()}")
        self.general_connected()
        self.my_devices()

        self.close_to_tray()
        self.tray.activate(self.tray_item())
        self.home()
        self.quit_from_tray()

        self.log_in_start()
        self.wait_for_name("Connected to the server")
        self.sign_out()
        self.sign_in_page("e2e-signed-out")
        self.keyboard_pass()
        item = self.tray_item()
        self.wait_for("the tray to say signed out",
                      lambda: self.tray_tooltip(item) == "Velmo — not signed in")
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
    except Exception as failure:  # a Failure, or a fake desktop service that gave up waiting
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
