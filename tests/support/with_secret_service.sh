#!/usr/bin/env bash
# Runs a test inside a private D-Bus session with an unlocked GNOME keyring as its Secret
# Service, in a throw-away home folder.
set -euo pipefail
exec dbus-run-session -- bash -c '
    export HOME=$(mktemp -d) XDG_RUNTIME_DIR=$(mktemp -d)
    chmod 700 "$XDG_RUNTIME_DIR"
    eval "$(printf pass | gnome-keyring-daemon --unlock --components=secrets --daemonize)"
    export GNOME_KEYRING_CONTROL
    "$@"
    status=$?
    kill "$GNOME_KEYRING_PID" 2>/dev/null || true
    rm -rf "$HOME" "$XDG_RUNTIME_DIR"
    exit $status' _ "$@"
