#!/usr/bin/env python3
"""clang-format in check mode and clang-tidy over the project's own sources.

clang-tidy reads the compile database of the `lint` preset: a Clang configuration of its own, so
that GCC's precompiled headers and flags of the other builds do not get in its way. Only what the
sources need to be parsed is built there (generated code, moc output, Clang's precompiled headers).

Usage: tools/lint.py [--format-only] [--since REF | --since-clean] [--jobs N]
  --since REF   clang-tidy only the translation units that changed since REF, or that include a
                project header that changed (clang-format always checks every file).
  --since-clean the same since the last commit at which a whole run found nothing, as recorded in
                tools/lint_clean_commit (CI runs this: a whole run takes half an hour on 2 cores).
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
CLEAN_COMMIT = os.path.join(ROOT, "tools", "lint_clean_commit")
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
    # Configured anew first if the sources changed, so new targets are in the list below.
    run("ninja", "-C", BUILD, "build.ninja")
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
    parser.add_argument("--since-clean", action="store_true")
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    args = parser.parse_args()
    if args.since_clean:
        with open(CLEAN_COMMIT) as file:
            args.since = file.read().strip()

    started = time.monotonic()
    files = tracked_sources()
    problems = check_format(files)
    print(f"clang-format: {len(files)} files, {problems} not formatted")
    if args.format_only:
        return 1 if problems else 0

    ours = {os.path.join(ROOT, path) for path in files if path.endswith(".cpp")}
    if args.since:
        changed = changed_since(args.since)
        headers = {path for path in changed if path.endswith(".h")}
        ours = {source for source in ours
                if source in changed or includes_changed(source, headers)}
    # The compile database costs minutes to prepare: only when there is something to check.
    units = [entry for entry in prepare_database() if entry["file"] in ours] if ours else []
    findings = set()
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        for result in pool.map(tidy, units):
            findings.update(result)
    for finding in sorted(findings):
        print(finding)
    scope = f"changed since {args.since}" if args.since else "all"
    print(f"clang-tidy: {len(units)} translation units ({scope}), {len(findings)} findings, "
          f"{time.monotonic() - started:.0f} s in all")
    if not args.since and not problems and not findings:
        print("The whole tree is clean: record it with "
              "git rev-parse HEAD > tools/lint_clean_commit")
    return 1 if problems or findings else 0


if __name__ == "__main__":
    sys.exit(main())
