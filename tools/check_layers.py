#!/usr/bin/env python3
"""Checks that every layer under src/ links to and includes only the layers below it.

Usage: check_layers.py SRC_DIR. Exits non-zero and lists each upward dependency it finds.
"""
import pathlib
import re
import sys

# Direct dependencies each layer may have; anything reachable through them is allowed too.
ALLOWED = {
    "core": [],
    "theme": [],
    "navigation": ["core"],
    "rpc": ["core"],
    "protocol": ["rpc"],
    "domain": ["core"],
    "data": ["domain", "protocol", "rpc", "core"],
    "ui_kit": ["theme", "core"],
    "popup_stack": ["ui_kit"],
    "core_ui": ["ui_kit", "popup_stack", "domain", "navigation"],
    # The UI kit's gallery: a developer program that shows the kit and the popup layer.
    "gallery": ["core_ui"],
    "pages": ["core_ui", "domain", "navigation"],
    "app": ["pages", "data", "core_ui", "navigation", "theme", "domain", "core"],
}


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
    for problem in problems:
        print(problem)
    print(f"{len(layers)} layers checked, {len(problems)} upward dependencies")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
