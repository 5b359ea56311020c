#!/usr/bin/env python3
"""Starts the stand-in services (a Linux program) for test programs that run under Wine.

A Windows process under Wine can start a Linux program but cannot wait for it, read its output
or stop it. The test fixture asks this launcher instead, over one loopback connection per
stand-in, one JSON object a line:

  -> {"arguments": [...], "mode": "serve"}   start it; answer {"ready": "<its ready line>"}
                                             or {"exit": code, "log": "<base64>"}
  -> {"request": "status"}                   {"running": true|false}
  -> {"request": "log"}                      {"log": "<base64>"}: what it logged since last asked
  -> {"request": "stop"}                     SIGTERM, then {"exit": code, "log": "<base64>"}
  -> {"arguments": [...], "mode": "run"}     run to its end: {"exit": code, "log": "<base64>"}

Paths travel as Windows paths (C:\\users\\..., Z:\\tmp\\...): arguments are turned into this
machine's paths through the Wine prefix's drive links, and the ready line's certificate path back
into a Z: path (given a folder that is no Wine prefix, paths pass as they are, so the launcher
also serves Linux test programs). A dropped connection stops its stand-in.

  devstack_launcher.py --devstack PATH --prefix WINEPREFIX --port-file FILE
"""

import argparse
import base64
import json
import os
import re
import signal
import socket
import subprocess
import sys
import threading

WINDOWS_PATH = re.compile(r"^([A-Za-z]):[\\/](.*)$")


def to_unix(argument, prefix):
    match = WINDOWS_PATH.match(argument)
    if not match:
        return argument
    drive = os.path.realpath(os.path.join(prefix, "dosdevices", match.group(1).lower() + ":"))
    return os.path.join(drive, match.group(2).replace("\\", "/"))


def to_windows(path, prefix):
    wine = os.path.isdir(os.path.join(prefix, "dosdevices"))
    return "Z:" + path if wine and path.startswith("/") else path


def exit_code(process):
    code = process.returncode
    return code if code is not None and code >= 0 else -1


def send(connection, message):
    connection.sendall((json.dumps(message) + "\n").encode())


def serve(connection, devstack, prefix):
    process = None
    log = bytearray()
    sent = 0
    reader = connection.makefile("rb")
    try:
        for line in reader:
            message = json.loads(line)
            if "arguments" in message:
                arguments = [devstack] + [to_unix(a, prefix) for a in message["arguments"]]
                environment = dict(os.environ, UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1")
                if message.get("mode") == "run":
                    try:
                        done = subprocess.run(arguments, capture_output=True, timeout=30,
                                              env=environment)
                        code, output = exit_code(done), done.stdout + done.stderr
                    except subprocess.TimeoutExpired:
                        code, output = -1, b""
                    send(connection, {"exit": code, "log": base64.b64encode(output).decode()})
                    continue
                process = subprocess.Popen(arguments, stdout=subprocess.PIPE,
                                           stderr=subprocess.PIPE, env=environment)
                threading.Thread(target=lambda: log.extend(process.stderr.read()),
                                 daemon=True).start()
                ready = process.stdout.readline().decode().strip()
                words = ready.split(" ")
                if len(words) == 5 and words[4].startswith("ca="):
                    words[4] = "ca=" + to_windows(words[4][3:], prefix)
                    send(connection, {"ready": " ".join(words)})
                else:
                    process.wait(timeout=10)
                    send(connection, {"exit": exit_code(process),
                                      "log": base64.b64encode(bytes(log) + ready.encode()).decode()})
                    process = None
            elif message.get("request") == "log":
                fresh = bytes(log[sent:])
                sent += len(fresh)
                send(connection, {"log": base64.b64encode(fresh).decode()})
            elif message.get("request") == "status":
                send(connection, {"running": process is not None and process.poll() is None})
            elif message.get("request") == "stop" and process is not None:
                process.send_signal(signal.SIGTERM)
                try:
                    process.wait(timeout=10)
                    code = exit_code(process)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
                    code = -1
                send(connection, {"exit": code, "log": base64.b64encode(bytes(log[sent:])).decode()})
                process = None
    finally:
        if process is not None and process.poll() is None:
            process.kill()
            process.wait()
        connection.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--devstack", required=True)
    parser.add_argument("--prefix", required=True)
    parser.add_argument("--port-file", required=True)
    options = parser.parse_args()
    listener = socket.create_server(("127.0.0.1", 0))
    with open(options.port_file + ".part", "w") as out:
        out.write(str(listener.getsockname()[1]))
    os.replace(options.port_file + ".part", options.port_file)
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    while True:
        connection, _ = listener.accept()
        threading.Thread(target=serve, args=(connection, options.devstack, options.prefix),
                         daemon=True).start()


if __name__ == "__main__":
    main()
