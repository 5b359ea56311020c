#!/usr/bin/env python3
"""Checks that every layer under src/ links to and includes only the layers below it, and that
inside a library whose rooms are ordered (FLOORS) every file includes only its own room and the
rooms below it.

Usage: check_layers.py SRC_DIR. Exits non-zero and lists each upward dependency it finds.
"""
import pathlib
import re
import sys

# Direct dependencies each layer may have; anything reachable through them is allowed too.
ALLOWED = {
    "core": [],
    "theme": [],
    "navigation": ["domain", "theme"],
    "rpc": ["core"],
    "protocol": ["rpc"],
    "domain": ["core"],
    "data": ["domain", "protocol", "rpc", "core"],
    "ui_kit": ["theme", "core"],
    "popup_stack": ["ui_kit"],
    "update": ["domain", "core"],
    "core_ui": ["ui_kit", "popup_stack", "domain", "navigation", "update"],
    # The UI kit's gallery: a developer program that shows the kit and the popup layer.
    "gallery": ["core_ui"],
    "pages": ["core_ui", "domain", "navigation", "update"],
    "app": ["pages", "data", "core_ui", "update", "navigation", "theme", "domain", "core"],
}

# The rooms of a library, lowest first: a room is a folder, a sub-folder or a single file inside
# the library, and a file belongs to the longest room that holds it. Every file of the library
# must belong to one.
FLOORS = {
    "core": [
        "config/limits.h",  # the caps on waits and sizes: plain constants
        "exception",  # plain types, so that the utilities (the JSON reader) may throw them
        "utilities",
        "platform",  # files, folders and desktop settings; the Win32 and Linux code below them
        "crash",
        "logging",
        "async",
        "bloc",
        "network",
        "config",
        "localization",
        "diagnostics",
        "managers",
        "platform/device_info",
        "platform/auto_launch",
        "platform/google_sign_in",
        "platform/window",
        "di",
    ],
}


def room_of(path, rooms):
    """The longest room that holds `path` (relative to its library), or None."""
    best = None
    for room in rooms:
        if (path == room or path.startswith(room + "/")) and (best is None or len(room) > len(best)):
            best = room
    return best


def check_floors(src, layer, rooms):
    problems = []
    height = {room: index for index, room in enumerate(rooms)}
    for source in sorted((src / layer).rglob("*")):
        if source.suffix not in {".h", ".cpp"}:
            continue
        path = source.relative_to(src / layer).as_posix()
        room = room_of(path, rooms)
        if room is None:
            problems.append(f"{layer}/{path}: in no room of {layer}; add one to FLOORS")
            continue
        for included in re.findall(rf'#include\s+"{layer}/([^"]+)"', source.read_text()):
            target = room_of(included, rooms)
            if target is not None and height[target] > height[room]:
                problems.append(f"{layer}/{path} ({room}) includes {layer}/{included} "
                                f"from the room above it ({target})")
    return problems


def closure(layer, seen=None):
    seen = set() if seen is None else seen
    for dependency in ALLOWED.get(layer, []):
        if dependency not in seen:
            seen.add(dependency)
            closure(dependency, seen)
    return seen


def main(src):
    src = pathlib.Path(src)
    layers = {p.name for p in src.iterdir() if p.is_dir()}
    problems = []
    for layer in sorted(layers):
        if layer not in ALLOWED:
            problems.append(f"{layer}: unknown layer; add it to tools/check_layers.py")
            continue
        allowed = closure(layer) | {layer}
        cmake = (src / layer / "CMakeLists.txt").read_text()
        for linked in re.findall(r"\bvelmo_([a-z_]+)\b", cmake):
            if linked in layers and linked not in allowed:
                problems.append(f"{layer}/CMakeLists.txt links upward to velmo_{linked}")
        for source in (src / layer).rglob("*"):
            if source.suffix not in {".h", ".cpp"}:
                continue
            for included in re.findall(r'#include\s+"([a-z_]+)/', source.read_text()):
                if included in layers and included not in allowed:
                    problems.append(f"{source.relative_to(src)} includes from {included}/")
        if layer in FLOORS:
            problems += check_floors(src, layer, FLOORS[layer])
    for problem in problems:
        print(problem)
    print(f"{len(layers)} layers checked, {len(problems)} upward dependencies")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
