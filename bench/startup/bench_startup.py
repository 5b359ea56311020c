#!/usr/bin/python3
"""Start-up and memory of Velmo next to a bare Qt Widgets window, measured side by side.

  bench_startup.py BIN_DIR [--rounds N] [--settle SECONDS] [--idle SECONDS] [--json FILE]

Runs on an X display inside a D-Bus session with a Secret Service (scripts/bench-startup sets
both up). BIN_DIR holds the release build's bench_bare_window, velmo-bench and velmo-devstack.
One warm-up round, then N rounds; each round runs the bare window and Velmo, in turns first.

Both programs print "bench <moment> <ns>" on the monotonic clock once the frame showing that
moment has been drawn (bench/startup/startup_probe.h); the time origin is read here just before
the program is started, so each figure is from exec to the frame on screen.

  frame      the first frame of any window (Velmo: its splash page)
  sign-in    Velmo's sign-in page drawn (the bare window: its first frame)
  peak       the process's peak resident memory (VmHWM) once the page has settled
  signed in  peak resident memory once signed in through the stand-in with General
             connected and My devices opened once
  wake-ups   context switches of all the process's threads during an idle stretch: each is a
             thread waking from its poll; the bare window idles, Velmo idles signed in, connected

Exit status 1 when a budget is exceeded, 2 when the run itself failed.
"""

import argparse
import json
import os
import queue
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

ACCOUNT = "anna.ivanova@corvane.com"
TIMEOUT = 60.0
# The budgets: Velmo may cost at most this much more than the bare window.
RATIO_BUDGET = 1.25
WAKE_UP_BUDGET = 0


class Failure(Exception):
    pass


class Program:
    """A benchmarked program: its moments, read from standard output as they come."""

    def __init__(self, command: list, env: dict, log: Path):
        self.log = open(log, "ab")
        self.started = time.monotonic_ns()
        self.process = subprocess.Popen(command, env=env, stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, stderr=self.log)
        self.moments = {}
        self.lines = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self) -> None:
        for raw in self.process.stdout:
            words = raw.decode(errors="replace").split()
            if len(words) == 3 and words[0] == "bench":
                self.lines.put((words[1], int(words[2])))
        self.lines.put(None)

    def wait_for(self, moment: str, timeout: float = TIMEOUT) -> float:
        """Milliseconds from the start to `moment`."""
        return self.wait_for_any([moment], timeout)[1]

    def wait_for_any(self, moments: list, timeout: float = TIMEOUT) -> tuple:
        """The first of `moments` to come, and milliseconds from the start to it."""
        deadline = time.monotonic() + timeout
        moment = " or ".join(moments)
        while not any(name in self.moments for name in moments):
            try:
                line = self.lines.get(timeout=max(0.0, deadline - time.monotonic()))
            except queue.Empty:
                raise Failure(f"{self.process.args[0]}: no \"{moment}\" in {timeout:.0f} s")
            if line is None:
                raise Failure(f"{self.process.args[0]} ended ({self.process.wait()}) "
                              f"before \"{moment}\"")
            self.moments[line[0]] = line[1]
        first = min((name for name in moments if name in self.moments), key=self.moments.get)
        return first, (self.moments[first] - self.started) / 1e6

    def send(self, command: str) -> None:
        self.process.stdin.write(command.encode() + b"\n")
        self.process.stdin.flush()

    def peak_mib(self) -> float:
        status = Path(f"/proc/{self.process.pid}/status").read_text()
        for line in status.splitlines():
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) / 1024
        raise Failure("no VmHWM in /proc")

    def switches(self) -> dict:
        """Context switches so far, per thread."""
        counts = {}
        for task in Path(f"/proc/{self.process.pid}/task").iterdir():
            try:
                text = (task / "status").read_text()
            except OSError:  # a thread that just ended
                continue
            # A voluntary switch is a thread going to sleep in its poll (or another wait).
            name = (task / "comm").read_text().strip()
            counts[f"{name}/{task.name}"] = sum(int(line.split()[1]) for line in text.splitlines()
                                    if line.startswith("voluntary_ctxt_switches:"))
        return counts

    def wake_ups(self, seconds: float) -> dict:
        """Wake-ups per thread (by name) during `seconds` of idling."""
        before = self.switches()
        time.sleep(seconds)
        after = self.switches()
        woken = {}
        for task, count in after.items():
            name = task.split("/")[0]
            woken[name] = woken.get(name, 0) + count - before.get(task, 0)
        return {name: count for name, count in woken.items() if count}

    def stop(self) -> None:
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(15)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.log.close()


class Bench:
    def __init__(self, bin_dir: Path, args):
        self.bin_dir = bin_dir
        self.args = args
        self.work = Path(tempfile.mkdtemp(prefix="velmo-bench-"))
        self.browser_log = self.work / "browser.log"
        self.browser_log.touch()
        shim = self.work / "browser"
        shim.mkdir()
        consent = Path(__file__).resolve().parents[2] / "tests" / "e2e" / "browser_consent.py"
        (shim / "xdg-open").symlink_to(consent)
        self.env = dict(os.environ, QT_QPA_PLATFORM="xcb", LANG="C.UTF-8", LC_ALL="C.UTF-8",
                        PATH=f"{shim}:{os.environ['PATH']}",
                        VELMO_E2E_ACCOUNT=ACCOUNT, VELMO_E2E_BROWSER_LOG=str(self.browser_log))
        self.devstack = None

    def start_devstack(self) -> None:
        # Velmo's built-in deployment file names the stand-in's default ports, over plain HTTP
        # on loopback.
        self.devstack = subprocess.Popen(
            [self.bin_dir / "velmo-devstack", "--data-dir", self.work / "devstack"],
            stdout=subprocess.PIPE, stderr=open(self.work / "devstack.log", "wb"), text=True)
        ready = self.devstack.stdout.readline()
        if not ready.startswith("ready "):
            raise Failure("the stand-in services did not start (are ports 8787-8789 in use?)")

    def close(self) -> None:
        if self.devstack:
            self.devstack.terminate()
            self.devstack.wait(15)

    def bare(self) -> dict:
        program = Program([self.bin_dir / "bench_bare_window"], self.env, self.work / "bare.log")
        try:
            frame = program.wait_for("frame")
            time.sleep(self.args.settle)
            peak = program.peak_mib()
            woken = program.wake_ups(self.args.idle)
        finally:
            program.stop()
        return {"frame": frame, "sign-in": frame, "peak": peak, "signed in": peak,
                "wake-ups": sum(woken.values()), "woken": woken}

    def velmo(self) -> dict:
        figures = self.velmo_once()
        if figures is None:
            # The run started signed in and signed out again: the next one starts clean.
            figures = self.velmo_once()
        if figures is None:
            raise Failure("velmo-bench starts signed in after signing out")
        return figures

    def velmo_once(self):
        program = Program([self.bin_dir / "velmo-bench"], self.env, self.work / "velmo.log")
        try:
            frame = program.wait_for("frame")
            page, sign_in = program.wait_for_any(["sign-in", "home"])
            if page == "home":
                print("velmo-bench started signed in: a session stayed stored; signing out",
                      file=sys.stderr)
                program.send("sign-out")
                program.wait_for("signed-out")
                program.process.wait(15)
                return None
            time.sleep(self.args.settle)
            peak = program.peak_mib()
            program.send("sign-in")
            program.wait_for("ready")
            time.sleep(self.args.settle)
            signed_in = program.peak_mib()
            woken = program.wake_ups(self.args.idle)
            # Signing out leaves no stored session, so the next run starts on the sign-in page.
            program.send("sign-out")
            program.wait_for("signed-out")
            if program.process.wait(15) != 0:
                raise Failure(f"velmo-bench quit with {program.process.returncode}")
        except Failure:
            log = (self.work / "velmo.log").read_text(errors="replace").splitlines()
            print("\n".join(["velmo-bench's last log lines:", *log[-15:]]), file=sys.stderr)
            raise
        finally:
            program.stop()
        return {"frame": frame, "sign-in": sign_in, "peak": peak, "signed in": signed_in,
                "wake-ups": sum(woken.values()), "woken": woken,
                "connected": (program.moments["connected"] - program.started) / 1e6}

    def run(self) -> dict:
        self.start_devstack()
        results = {"bare": [], "velmo": []}
        for round_number in range(self.args.rounds + 1):
            order = [("bare", self.bare), ("velmo", self.velmo)]
            if round_number % 2:
                order.reverse()
            measured = {name: measure() for name, measure in order}
            if round_number > 0:  # the first round warms the caches up
                for name, figures in measured.items():
                    results[name].append(figures)
            label = "warm-up" if round_number == 0 else f"round {round_number}"
            print(f"{label}: " + "; ".join(f"{name} {figures_line(figures)}"
                                           for name, figures in measured.items()),
                  file=sys.stderr)
        return results


def figures_line(figures: dict) -> str:
    return (f"frame {figures['frame']:.0f} ms, sign-in {figures['sign-in']:.0f} ms, "
            f"peak {figures['peak']:.1f} MiB, signed in {figures['signed in']:.1f} MiB, "
            f"wake-ups {figures['wake-ups']}"
            + "".join(f" {name}:{count}" for name, count in figures["woken"].items()))


def median(results: list, key: str) -> float:
    return statistics.median(figures[key] for figures in results)


def report(results: dict, idle: float) -> bool:
    rows = [
        ("First window frame (ms)", "frame", "frame", None),
        ("Sign-in page shown (ms)", "sign-in", "frame", RATIO_BUDGET),
        ("Peak memory, sign-in page (MiB)", "peak", "peak", RATIO_BUDGET),
        ("Peak memory, signed in (MiB)", "signed in", "peak", RATIO_BUDGET),
    ]
    within = True
    print(f"{'':34} {'bare Qt':>9} {'Velmo':>9} {'ratio':>7} {'budget':>7}")
    for title, key, reference, budget in rows:
        bare = median(results["bare"], reference)
        velmo = median(results["velmo"], key)
        ratio = velmo / bare
        verdict = ""
        if budget is not None:
            verdict = f"{budget:.2f}x " + ("ok" if ratio <= budget else "OVER")
            within = within and ratio <= budget
        print(f"{title:34} {bare:9.1f} {velmo:9.1f} {ratio:6.2f}x {verdict}")
    bare_wake = median(results["bare"], "wake-ups")
    velmo_wake = median(results["velmo"], "wake-ups")
    print(f"{f'Idle wake-ups in {idle:g} s':34} {bare_wake:9.0f} {velmo_wake:9.0f} {'':7} "
          f"{WAKE_UP_BUDGET} " + ("ok" if velmo_wake <= WAKE_UP_BUDGET else "OVER"))
    print(f"{'Sign-in to connected (ms)':34} {'':9} "
          f"{median(results['velmo'], 'connected') - median(results['velmo'], 'sign-in'):9.0f}")
    print(f"(medians of {len(results['velmo'])} rounds; time from exec to the frame on screen, "
          "peak resident memory VmHWM)")
    return within


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("bin_dir", type=Path)
    parser.add_argument("--rounds", type=int, default=7)
    parser.add_argument("--settle", type=float, default=1.5,
                        help="seconds a page is left before its memory is read")
    parser.add_argument("--idle", type=float, default=10.0,
                        help="seconds of idling over which wake-ups are counted")
    parser.add_argument("--json", type=Path, help="also write every round's figures here")
    args = parser.parse_args()

    bench = Bench(args.bin_dir, args)
    try:
        results = bench.run()
    except Failure as failure:
        print(f"bench-startup: {failure} (logs in {bench.work})", file=sys.stderr)
        return 2
    finally:
        bench.close()
    shutil.rmtree(bench.work, ignore_errors=True)
    if args.json:
        args.json.write_text(json.dumps(results, indent=1))
    return 0 if report(results, args.idle) else 1


if __name__ == "__main__":
    sys.exit(main())
