#!/usr/bin/env python3
"""clang-format in check mode and clang-tidy over the project's own sources.

clang-tidy reads the compile database of the `lint` preset: a Clang configuration of its own, so
that GCC's precompiled headers and flags of the other builds do not get in its way. Only what the
sources need to be parsed is built there (generated code, moc output, Clang's precompiled headers).

A translation unit found clean is remembered in a cache keyed by its contents: the unit, every
project file it includes (followed through), the clang-tidy configuration and version, and the
protocol generator. A unit whose key is there is not checked again, so a second run over an
unchanged tree takes seconds. The cache lives outside the checkout (VELMO_LINT_CACHE, default
~/.cache/velmo/lint); when a whole run finds nothing and the checkout has no local changes, the
tag `lint-clean` is moved to the commit checked and the commit is written to .lint-clean.

Usage: tools/lint.py [--format-only] [--since REF | --since-clean] [--jobs N]
  (no option)   clang-tidy every translation unit that the cache does not know as clean.
  --since REF   only those that changed since REF, or that include a project file that changed
                (clang-format always checks every file).
  --since-clean the same since the newest commit whose whole lint passed: the tag `lint-clean`,
                or the commit recorded in .lint-clean (tags do not travel with a clone), or every
                unit when there is neither. CI runs this on a fresh clone: the commits being landed
                are those after it. Finding nothing, it records the commit checked as clean.
Prints each finding; exit status 1 when there is one.
"""
import argparse
import concurrent.futures
import hashlib
import json
import os
import re
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CLEAN_TAG = "lint-clean"
CLEAN_RECORD = os.path.join(ROOT, ".lint-clean")
CACHE = os.environ.get("VELMO_LINT_CACHE",
                       os.path.join(os.path.expanduser("~"), ".cache", "velmo", "lint"))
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


def commit(ref):
    found = subprocess.run(["git", "rev-parse", "--verify", "--quiet", ref + "^{commit}"],
                           cwd=ROOT, capture_output=True, text=True)
    return found.stdout.strip() or None


def is_ancestor(older, newer):
    return subprocess.run(["git", "merge-base", "--is-ancestor", older, newer], cwd=ROOT,
                          capture_output=True).returncode == 0


def recorded_clean():
    try:
        with open(CLEAN_RECORD) as file:
            lines = [line.strip() for line in file if line.strip() and not line.startswith("#")]
    except FileNotFoundError:
        return None
    return commit(lines[0]) if lines else None


def clean_base():
    """The newest commit of this branch's history whose whole lint passed, if any."""
    known = [found for found in (commit(CLEAN_TAG), recorded_clean())
             if found and is_ancestor(found, "HEAD")]
    if len(known) == 2 and is_ancestor(known[0], known[1]):
        return known[1]
    return known[0] if known else None


def record_clean():
    head = run("git", "rev-parse", "HEAD").stdout.strip()
    run("git", "tag", "--force", CLEAN_TAG, head)
    if recorded_clean() != head:
        with open(CLEAN_RECORD, "w") as file:
            file.write("# The newest commit whose whole lint passed: CI lints what changed after it.\n"
                       "# tools/lint.py writes it after a whole run finds nothing; commit it.\n"
                       f"{head}\n")
        print(f"lint: {head} recorded in .lint-clean; commit it so that a clone lints from there")


def changed_since(ref):
    changed = run("git", "diff", "--name-only", ref, "--").stdout.split()
    changed += run("git", "ls-files", "--others", "--exclude-standard").stdout.split()
    return set(changed)


INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^>"]+)[>"]', re.MULTILINE)


class Includes:
    """Which project files each file includes, followed through. An include is matched against
    the project's files by the end of their path, so a name that two folders share counts as
    both: a key that changes too often costs a check, one that changes too rarely hides one."""

    def __init__(self, files):
        self.by_suffix = {}
        for path in files:
            parts = path.split("/")
            for start in range(len(parts)):
                self.by_suffix.setdefault("/".join(parts[start:]), []).append(path)
        self.direct = {}
        self.contents = {}

    def read(self, path):
        if path not in self.contents:
            with open(os.path.join(ROOT, path), "rb") as file:
                self.contents[path] = file.read()
        return self.contents[path]

    def closure(self, path):
        seen, todo = {path}, [path]
        while todo:
            current = todo.pop()
            if current not in self.direct:
                text = self.read(current).decode(errors="replace")
                self.direct[current] = {found for name in INCLUDE.findall(text)
                                        for found in self.by_suffix.get(name, [])}
            for found in self.direct[current] - seen:
                seen.add(found)
                todo.append(found)
        return seen


SETTINGS_FILES = (".clang-tidy", "tools/generate_protocol.py")


def settings_digest():
    digest = hashlib.sha256(run("clang-tidy", "--version").stdout.encode())
    for path in [*SETTINGS_FILES,
                 *run("git", "ls-files", "src/protocol/schema").stdout.split()]:
        digest.update(path.encode() + b"\0")
        with open(os.path.join(ROOT, path), "rb") as file:
            digest.update(file.read())
    return digest.hexdigest()


def unit_key(path, includes, settings):
    digest = hashlib.sha256(settings.encode())
    for found in sorted(includes.closure(path)):
        digest.update(found.encode() + b"\0" + includes.read(found) + b"\0")
    return digest.hexdigest()


def local_changes():
    return run("git", "status", "--porcelain", "--", *SOURCE_DIRS, ".clang-tidy",
               "tools").stdout.strip() != ""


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
        args.since = clean_base()

    started = time.monotonic()
    files = tracked_sources()
    problems = check_format(files)
    print(f"clang-format: {len(files)} files, {problems} not formatted")
    if args.format_only:
        return 1 if problems else 0

    includes = Includes(files)
    settings = settings_digest()
    sources = [path for path in files if path.endswith(".cpp")]
    keys = {path: unit_key(path, includes, settings) for path in sources}
    todo = {path for path in sources if not any(
        os.path.exists(os.path.join(CACHE, keys[path] + mark)) for mark in ("", ".absent"))}
    known = len(sources) - len(todo)
    if args.since:
        changed = changed_since(args.since)
        # A changed check configuration or generator concerns every unit.
        if not changed & set(SETTINGS_FILES) and not any(
                path.startswith("src/protocol/schema/") for path in changed):
            todo = {path for path in todo if includes.closure(path) & changed}
    # The compile database costs minutes to prepare: only when there is something to check.
    wanted = {os.path.join(ROOT, path): path for path in todo}
    units = [entry for entry in prepare_database() if entry["file"] in wanted] if todo else []
    findings = set()
    os.makedirs(CACHE, exist_ok=True)
    # Units this build does not compile (the Windows-only ones, say) are remembered too, so that
    # an unchanged tree does not prepare the database only to find nothing to check.
    compiled = {entry["file"] for entry in units}
    for path in wanted.values():
        if os.path.join(ROOT, path) not in compiled:
            open(os.path.join(CACHE, keys[path] + ".absent"), "w").close()
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        for entry, result in zip(units, pool.map(tidy, units)):
            findings.update(result)
            if not result:
                open(os.path.join(CACHE, keys[wanted[entry["file"]]]), "w").close()
    for finding in sorted(findings):
        print(finding)
    scope = f", unchanged since {args.since} or " if args.since else ", "
    print(f"clang-tidy: {len(units)} translation units checked ({len(sources) - len(units)} "
          f"known clean{scope}{known} from the cache), {len(findings)} findings, "
          f"{time.monotonic() - started:.0f} s in all")
    # A whole run, or one since a commit whose whole lint passed, that finds nothing: the whole
    # tree is clean (what did not change since was clean there).
    whole = not args.since or args.since_clean
    if whole and not problems and not findings and not local_changes():
        record_clean()
    return 1 if problems or findings else 0


if __name__ == "__main__":
    sys.exit(main())
