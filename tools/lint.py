#!/usr/bin/env python3
"""clang-format in check mode and clang-tidy over the project's own sources.

clang-tidy reads the compile database of the `lint` preset: a Clang configuration of its own, so
that GCC's precompiled headers and flags of the other builds do not get in its way. Only what the
sources need to be parsed is built there (generated code, moc output, Clang's precompiled headers).

Usage: tools/lint.py [--format-only] [--since REF] [--jobs N]
  --since REF   clang-tidy only the translation units that changed since REF, or that include a
                project header that changed (clang-format always checks every file).
Prints each finding; exit status 1 when there is one.
"""
import argparse
import concurrent.futures
import json
import os
import re
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.path.join(ROOT, "build", "lint")
SOURCE_DIRS = ("src/", "devstack/", "tests/", "bench/")
FINDING = re.compile(r"^(/[^:]+):(\d+):(\d+): (warning|error): (.*)$")


def run(*args, **kwargs):
    return subprocess.run(args, cwd=ROOT, check=True, capture_output=True, text=True, **kwargs)


def tracked_sources():
    files = run("git", "ls-files", "--cached", "--others", "--exclude-standard", "--", "*.cpp",
                "*.h").stdout.split()
    return [path for path in files if path.startswith(SOURCE_DIRS) and os.path.exists(
        os.path.join(ROOT, path))]


def check_format(files):
    result = subprocess.run(["clang-format", "--dry-run", "--Werror", *files], cwd=ROOT,
                            capture_output=True, text=True)
    misformatted = sorted({line.split(":")[0] for line in result.stderr.splitlines()
                           if ": error:" in line})
    for path in misformatted:
        print(f"{os.path.relpath(path, ROOT)}: not formatted (clang-format -i {path})")
    return len(misformatted)


def prepare_database():
    if not os.path.exists(os.path.join(BUILD, "build.ninja")):
        run("cmake", "--preset", "lint")
    targets = run("ninja", "-C", BUILD, "-t", "targets", "all").stdout.splitlines()
    wanted = sorted({line.split(":")[0] for line in targets
                     if re.match(r"^[^:]*(_autogen|\.pch): ", line)
                     or re.match(r"^[^:]*/src/protocol/[a-z_]+\.(h|cpp): ", line)})
    subprocess.run(["ninja", "-C", BUILD, *wanted], cwd=ROOT, check=True,
                   stdout=subprocess.DEVNULL)
    with open(os.path.join(BUILD, "compile_commands.json")) as file:
        return json.load(file)


def changed_since(ref):
    changed = run("git", "diff", "--name-only", ref, "--").stdout.split()
    changed += run("git", "ls-files", "--others", "--exclude-standard").stdout.split()
    return {os.path.join(ROOT, path) for path in changed}


def includes_changed(source, changed_headers):
    names = {os.path.basename(header) for header in changed_headers}
    with open(source, errors="replace") as file:
        text = file.read()
    return any(f"/{name}\"" in text or f"\"{name}\"" in text for name in names)


def tidy(entry):
    result = subprocess.run(["clang-tidy", "--quiet", "-p", BUILD, entry["file"]], cwd=ROOT,
                            capture_output=True, text=True)
    findings = []
    for line in result.stdout.splitlines():
        match = FINDING.match(line)
        if match and match.group(1).startswith(ROOT) and "/build/" not in match.group(1):
            findings.append(f"{os.path.relpath(match.group(1), ROOT)}:{match.group(2)}:"
                            f"{match.group(3)}: {match.group(5)}")
    if result.returncode != 0 and not findings:
        findings.append(f"{os.path.relpath(entry['file'], ROOT)}: clang-tidy failed:\n"
                        + result.stderr.strip())
    return findings


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--format-only", action="store_true")
    parser.add_argument("--since")
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    args = parser.parse_args()

    started = time.monotonic()
    files = tracked_sources()
    problems = check_format(files)
    print(f"clang-format: {len(files)} files, {problems} not formatted")
    if args.format_only:
        return 1 if problems else 0

    database = prepare_database()
    ours = {os.path.join(ROOT, path) for path in files if path.endswith(".cpp")}
    units = [entry for entry in database if entry["file"] in ours]
    if args.since:
        changed = changed_since(args.since)
        headers = {path for path in changed if path.endswith(".h")}
        units = [entry for entry in units
                 if entry["file"] in changed or includes_changed(entry["file"], headers)]
    findings = set()
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        for result in pool.map(tidy, units):
            findings.update(result)
    for finding in sorted(findings):
        print(finding)
    scope = f"changed since {args.since}" if args.since else "all"
    print(f"clang-tidy: {len(units)} translation units ({scope}), {len(findings)} findings, "
          f"{time.monotonic() - started:.0f} s in all")
    return 1 if problems or findings else 0


if __name__ == "__main__":
    sys.exit(main())
