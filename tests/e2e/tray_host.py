#!/usr/bin/python3
"""A fake desktop tray host for end-to-end tests of tray icons.

It owns the two session-bus services a desktop shell normally provides:

* ``org.kde.StatusNotifierWatcher``: tray icons (StatusNotifierItem) register
  here.  ``IsStatusNotifierHostRegistered`` is always true, which is what makes
  Qt pick its D-Bus tray icon implementation.
* ``org.freedesktop.Notifications``: balloon messages land here.

From a test::

    host = TrayHost()
    host.start()
    ...launch the program...
    item = host.wait_for_item(10)
    host.activate(item)                  # a left click on the icon
    host.click_menu(item, "Quit")        # a context-menu entry
    host.stop()

From a shell (starts its own session bus when there is none)::

    python3 tray_host.py -- ./program --args

Only python3-gi (Gio/GLib) is needed.

What Qt 6.4 (xcb platform) does with it:

* It asks the watcher for IsStatusNotifierHostRegistered once per process, at
  the first isSystemTrayAvailable() or QSystemTrayIcon::show(): start the
  host before the program.  The offscreen and minimal platforms never use the
  D-Bus tray (isSystemTrayAvailable() is false there).
* show() registers the item at once with the program's unique bus name
  (":1.N"), so the object is ":1.N" + "/StatusNotifierItem"; the menu is at
  "/MenuBar" with "&" mnemonics sent as "_".
* showMessage() calls Notify and sets Status to "NeedsAttention" for the
  message's timeout (10 s by default); meanwhile ToolTip shows the message
  (title = summary, text = body) instead of the program's tooltip.
* Activate, SecondaryActivate and ContextMenu emit activated(Trigger),
  activated(MiddleClick) and activated(Context); ActionInvoked on any of its
  notifications emits messageClicked().
"""

import argparse
import dataclasses
import itertools
import os
import subprocess
import sys
import threading
import time

from gi.repository import Gio, GLib

WATCHER_NAME = "org.kde.StatusNotifierWatcher"
WATCHER_PATH = "/StatusNotifierWatcher"
NOTIFY_NAME = "org.freedesktop.Notifications"
NOTIFY_PATH = "/org/freedesktop/Notifications"
ITEM_IFACE = "org.kde.StatusNotifierItem"
ITEM_DEFAULT_PATH = "/StatusNotifierItem"
MENU_IFACE = "com.canonical.dbusmenu"
PROPS_IFACE = "org.freedesktop.DBus.Properties"

WATCHER_XML = """
<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem">
      <arg name="service" type="s" direction="in"/>
    </method>
    <method name="RegisterStatusNotifierHost">
      <arg name="service" type="s" direction="in"/>
    </method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered">
      <arg type="s"/>
    </signal>
    <signal name="StatusNotifierItemUnregistered">
      <arg type="s"/>
    </signal>
    <signal name="StatusNotifierHostRegistered"/>
    <signal name="StatusNotifierHostUnregistered"/>
  </interface>
</node>
"""

NOTIFY_XML = """
<node>
  <interface name="org.freedesktop.Notifications">
    <method name="Notify">
      <arg name="app_name" type="s" direction="in"/>
      <arg name="replaces_id" type="u" direction="in"/>
      <arg name="app_icon" type="s" direction="in"/>
      <arg name="summary" type="s" direction="in"/>
      <arg name="body" type="s" direction="in"/>
      <arg name="actions" type="as" direction="in"/>
      <arg name="hints" type="a{sv}" direction="in"/>
      <arg name="expire_timeout" type="i" direction="in"/>
      <arg name="id" type="u" direction="out"/>
    </method>
    <method name="CloseNotification">
      <arg name="id" type="u" direction="in"/>
    </method>
    <method name="GetCapabilities">
      <arg name="capabilities" type="as" direction="out"/>
    </method>
    <method name="GetServerInformation">
      <arg name="name" type="s" direction="out"/>
      <arg name="vendor" type="s" direction="out"/>
      <arg name="version" type="s" direction="out"/>
      <arg name="spec_version" type="s" direction="out"/>
    </method>
    <signal name="NotificationClosed">
      <arg name="id" type="u"/>
      <arg name="reason" type="u"/>
    </signal>
    <signal name="ActionInvoked">
      <arg name="id" type="u"/>
      <arg name="action_key" type="s"/>
    </signal>
  </interface>
</node>
"""

IMAGE_HINTS = ("image-data", "image_data", "icon_data")

# Reasons for NotificationClosed.
CLOSED_EXPIRED, CLOSED_DISMISSED, CLOSED_BY_CALL = 1, 2, 3


class TrayHostError(RuntimeError):
    pass


@dataclasses.dataclass(frozen=True)
class TrayItem:
    """One registered tray icon."""

    service: str  # bus name to call (as registered, or the sender's unique name)
    path: str  # object path of the org.kde.StatusNotifierItem object
    sender: str  # unique name of the connection that registered it
    registered_as: str = dataclasses.field(default="", compare=False)  # raw argument

    @property
    def id(self):
        """The string listed in RegisteredStatusNotifierItems."""
        return self.service + self.path


@dataclasses.dataclass
class Notification:
    id: int
    app_name: str
    summary: str
    body: str
    actions: list
    hints: dict  # unpacked; image data is left out
    expire_timeout: int
    closed: bool = False


def strip_mnemonic(label):
    """'_Open' / '&Open' -> 'Open'; '__' and '&&' stand for a literal character."""
    out, chars = [], iter(label)
    for ch in chars:
        if ch in "_&":
            nxt = next(chars, "")
            out.append(nxt if nxt else ch)
        else:
            out.append(ch)
    return "".join(out)


class TrayHost:
    """Watcher + notification server on the session bus, run in a thread."""

    def __init__(self, address=None, on_event=None):
        # address: bus address; default is the session bus of this process.
        # on_event(kind, payload): optional callback, called on the host thread.
        self._address = address
        self._on_event = on_event
        self._cond = threading.Condition()
        self._items = []  # TrayItem, in registration order
        self._hosts = []
        self._notifications = []  # Notification
        self._next_id = itertools.count(1)
        self._context = None
        self._loop = None
        self._thread = None
        self._conn = None
        self._reg_ids = []
        self._sub_id = None

    # -- life cycle ---------------------------------------------------------

    def start(self, timeout=10.0):
        """Connect, export both services and own their names. Returns self."""
        if self._thread:
            raise TrayHostError("already started")
        ready = threading.Event()
        failure = []
        self._context = GLib.MainContext()
        self._loop = GLib.MainLoop(self._context)

        def run():
            self._context.push_thread_default()
            try:
                self._setup()
            except Exception as exc:  # reported to start()
                failure.append(exc)
                self._teardown()
                ready.set()
                self._context.pop_thread_default()
                return
            ready.set()
            self._loop.run()
            self._teardown()
            self._context.pop_thread_default()

        self._thread = threading.Thread(target=run, name="tray-host", daemon=True)
        self._thread.start()
        if not ready.wait(timeout):
            raise TrayHostError("tray host did not start in time")
        if failure:
            self._thread.join()
            self._thread = None
            raise TrayHostError(f"tray host failed to start: {failure[0]}")
        return self

    def stop(self):
        """Release the names and close the connection."""
        if not self._thread:
            return
        self._context.invoke_full(GLib.PRIORITY_DEFAULT, self._loop.quit)
        self._thread.join(10)
        self._thread = None

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.stop()

    def _setup(self):
        address = self._address or Gio.dbus_address_get_for_bus_sync(Gio.BusType.SESSION, None)
        # A private connection, so the test's own Gio use is not disturbed.
        self._conn = Gio.DBusConnection.new_for_address_sync(
            address,
            Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
            | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION,
            None,
            None,
        )
        self._conn.set_exit_on_close(False)
        for xml, path, method_call, get_property in (
            (WATCHER_XML, WATCHER_PATH, self._watcher_call, self._watcher_property),
            (NOTIFY_XML, NOTIFY_PATH, self._notify_call, None),
        ):
            iface = Gio.DBusNodeInfo.new_for_xml(xml).interfaces[0]
            self._reg_ids.append(
                self._conn.register_object(path, iface, method_call, get_property, None)
            )
        # Forget items whose program has left the bus.
        self._sub_id = self._conn.signal_subscribe(
            "org.freedesktop.DBus",
            "org.freedesktop.DBus",
            "NameOwnerChanged",
            "/org/freedesktop/DBus",
            None,
            Gio.DBusSignalFlags.NONE,
            self._name_owner_changed,
        )
        for name in (WATCHER_NAME, NOTIFY_NAME):
            # Flag 4: do not queue; reply 1: we are the primary owner.
            (reply,) = self._conn.call_sync(
                "org.freedesktop.DBus",
                "/org/freedesktop/DBus",
                "org.freedesktop.DBus",
                "RequestName",
                GLib.Variant("(su)", (name, 4)),
                GLib.VariantType("(u)"),
                Gio.DBusCallFlags.NONE,
                -1,
                None,
            ).unpack()
            if reply != 1:
                raise TrayHostError(f"{name} is already owned on this bus")

    def _teardown(self):
        if not self._conn:
            return
        if self._sub_id is not None:
            self._conn.signal_unsubscribe(self._sub_id)
        for reg_id in self._reg_ids:
            self._conn.unregister_object(reg_id)
        # Closing the connection also gives up the names.
        self._conn.close_sync(None)
        self._conn, self._sub_id, self._reg_ids = None, None, []

    def _event(self, kind, payload):
        if self._on_event:
            self._on_event(kind, payload)

    # -- org.kde.StatusNotifierWatcher --------------------------------------

    def _watcher_call(self, conn, sender, path, iface, method, params, invocation):
        (arg,) = params.unpack()
        if method == "RegisterStatusNotifierItem":
            # A path means "this object on my connection"; anything else is a
            # bus name whose item sits at the default path.
            if arg.startswith("/"):
                item = TrayItem(sender, arg, sender, arg)
            else:
                item = TrayItem(arg, ITEM_DEFAULT_PATH, sender, arg)
            with self._cond:
                is_new = item not in self._items
                if is_new:
                    self._items.append(item)
                    self._cond.notify_all()
            invocation.return_value(None)
            if is_new:
                self._emit_watcher("StatusNotifierItemRegistered", GLib.Variant("(s)", (item.id,)))
                self._event("item-registered", item)
        elif method == "RegisterStatusNotifierHost":
            with self._cond:
                self._hosts.append(arg)
            invocation.return_value(None)
            self._emit_watcher("StatusNotifierHostRegistered", None)
        else:
            invocation.return_dbus_error("org.freedesktop.DBus.Error.UnknownMethod", method)

    def _watcher_property(self, conn, sender, path, iface, name):
        if name == "RegisteredStatusNotifierItems":
            with self._cond:
                return GLib.Variant("as", [item.id for item in self._items])
        if name == "IsStatusNotifierHostRegistered":
            return GLib.Variant("b", True)
        if name == "ProtocolVersion":
            return GLib.Variant("i", 0)
        return None

    def _emit_watcher(self, signal, params):
        self._conn.emit_signal(None, WATCHER_PATH, WATCHER_NAME, signal, params)

    def _name_owner_changed(self, conn, sender, path, iface, signal, params):
        name, _old, new = params.unpack()
        if new:
            return
        with self._cond:
            gone = [i for i in self._items if name in (i.sender, i.service)]
            self._items = [i for i in self._items if i not in gone]
        for item in gone:
            self._emit_watcher("StatusNotifierItemUnregistered", GLib.Variant("(s)", (item.id,)))
            self._event("item-unregistered", item)

    # -- org.freedesktop.Notifications --------------------------------------

    def _notify_call(self, conn, sender, path, iface, method, params, invocation):
        if method == "Notify":
            app, replaces, _icon, summary, body, actions, hints, timeout = params.unpack()
            # Image data is bulky and of no use to a test.
            hints = {k: v for k, v in hints.items() if k not in IMAGE_HINTS}
            with self._cond:
                nid = replaces or next(self._next_id)
                note = Notification(nid, app, summary, body, actions, hints, timeout)
                self._notifications.append(note)
                self._cond.notify_all()
            invocation.return_value(GLib.Variant("(u)", (nid,)))
            self._event("notification", note)
        elif method == "CloseNotification":
            (nid,) = params.unpack()
            invocation.return_value(None)
            self._close_notification(nid, CLOSED_BY_CALL)
        elif method == "GetCapabilities":
            caps = ["actions", "body", "body-markup", "icon-static", "persistence"]
            invocation.return_value(GLib.Variant("(as)", (caps,)))
        elif method == "GetServerInformation":
            info = ("tray-host", "test", "1.0", "1.2")
            invocation.return_value(GLib.Variant("(ssss)", info))
        else:
            invocation.return_dbus_error("org.freedesktop.DBus.Error.UnknownMethod", method)

    def _close_notification(self, nid, reason):
        with self._cond:
            for note in self._notifications:
                if note.id == nid:
                    note.closed = True
        self._emit_notify("NotificationClosed", GLib.Variant("(uu)", (nid, reason)))

    def _emit_notify(self, signal, params):
        self._conn.emit_signal(None, NOTIFY_PATH, NOTIFY_NAME, signal, params)

    # -- queries for tests --------------------------------------------------

    def items(self):
        with self._cond:
            return list(self._items)

    def wait_for_item(self, timeout=10.0, count=1):
        """Wait until `count` items are registered; return the last of them."""
        with self._cond:
            if not self._cond.wait_for(lambda: len(self._items) >= count, timeout):
                raise TrayHostError(f"fewer than {count} tray items after {timeout}s")
            return self._items[count - 1]

    def notifications(self):
        """[(summary, body)] of every Notify call, in arrival order."""
        with self._cond:
            return [(n.summary, n.body) for n in self._notifications]

    def wait_for_notification(self, timeout=10.0, summary=None):
        """Wait for a notification (with that summary, if given) and return it."""

        def find():
            for note in self._notifications:
                if summary is None or note.summary == summary:
                    return note
            return None

        with self._cond:
            if not self._cond.wait_for(lambda: find() is not None, timeout):
                raise TrayHostError(f"no notification within {timeout}s")
            return find()

    # -- calls into a tray item ----------------------------------------------

    def _call(self, dest, path, iface, method, params, reply_type=None, timeout=5.0):
        try:
            result = self._conn.call_sync(
                dest,
                path,
                iface,
                method,
                params,
                GLib.VariantType(reply_type) if reply_type else None,
                Gio.DBusCallFlags.NONE,
                int(timeout * 1000),
                None,
            )
        except GLib.Error as exc:
            raise TrayHostError(f"{iface}.{method} on {dest}{path}: {exc.message}") from exc
        return result.unpack() if result is not None else ()

    def item_property(self, item, name):
        """An org.kde.StatusNotifierItem property, unpacked to Python values.

        Pixmaps are [(width, height, ARGB32 big-endian data as a list of ints)];
        ToolTip comes back as (icon_name, pixmaps, title, text)."""
        (value,) = self._call(
            item.service,
            item.path,
            PROPS_IFACE,
            "Get",
            GLib.Variant("(ss)", (ITEM_IFACE, name)),
            "(v)",
        )
        return value

    def activate(self, item, x=0, y=0):
        """A primary click on the icon (Qt: activated(Trigger))."""
        self._call(item.service, item.path, ITEM_IFACE, "Activate", GLib.Variant("(ii)", (x, y)))

    def menu_layout(self, item):
        """The item's menu as nested (id, properties, children) tuples."""
        menu_path = self.item_property(item, "Menu")
        # Menus may be filled lazily: tell the program the menu is opening.
        try:
            params = GLib.Variant("(i)", (0,))
            self._call(item.service, menu_path, MENU_IFACE, "AboutToShow", params)
        except TrayHostError:
            pass  # optional for the exporter
        _revision, layout = self._call(
            item.service,
            menu_path,
            MENU_IFACE,
            "GetLayout",
            GLib.Variant("(iias)", (0, -1, [])),
            "(u(ia{sv}av))",
        )
        return menu_path, layout

    @staticmethod
    def _entries(layout):
        """Depth-first (id, props) of every entry below the root."""
        for child_id, props, children in layout[2]:
            yield child_id, props
            yield from TrayHost._entries((child_id, props, children))

    def menu_labels(self, item, visible_only=True):
        """Labels of the menu entries (mnemonics removed), separators skipped."""
        _path, layout = self.menu_layout(item)
        labels = []
        for _id, props in self._entries(layout):
            if props.get("type") == "separator":
                continue
            if visible_only and not props.get("visible", True):
                continue
            labels.append(strip_mnemonic(props.get("label", "")))
        return labels

    def click_menu(self, item, label):
        """Send a "clicked" event to the menu entry with that label."""
        menu_path, layout = self.menu_layout(item)
        for entry_id, props in self._entries(layout):
            if strip_mnemonic(props.get("label", "")) == label:
                if not props.get("enabled", True):
                    raise TrayHostError(f"menu entry {label!r} is disabled")
                event = (entry_id, "clicked", GLib.Variant("i", 0), int(time.time()))
                params = GLib.Variant("(isvu)", event)
                self._call(item.service, menu_path, MENU_IFACE, "Event", params)
                return entry_id
        raise TrayHostError(f"no menu entry {label!r}")


# -- command line -------------------------------------------------------------


def _print_event(kind, payload):
    if kind == "notification":
        text = f"{payload.summary!r} {payload.body!r}"
    else:
        text = f"{payload.id} (registered as {payload.registered_as!r})"
    print(f"tray-host: {kind}: {text}", file=sys.stderr, flush=True)


def main(argv=None):
    parser = argparse.ArgumentParser(
        description="Run COMMAND with a fake tray host and notification server."
    )
    parser.add_argument("command", nargs=argparse.REMAINDER, help="-- COMMAND [ARGS...]")
    args = parser.parse_args(argv)
    command = args.command[1:] if args.command[:1] == ["--"] else args.command
    if not command:
        parser.error("missing COMMAND")
    if not os.environ.get("DBUS_SESSION_BUS_ADDRESS"):
        # Give the host and the program a private bus of their own.
        script = os.path.abspath(__file__)
        argv = ["dbus-run-session", "--", sys.executable, script, "--"] + command
        os.execvp(argv[0], argv)
    with TrayHost(on_event=_print_event):
        try:
            return subprocess.call(command)
        except KeyboardInterrupt:
            return 130


if __name__ == "__main__":
    sys.exit(main())
