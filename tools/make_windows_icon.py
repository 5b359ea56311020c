#!/usr/bin/env python3
"""Draws the program's Windows icon, deploy/windows/velmo.ico, from the mark of the company logo
(src/theme/assets/visual/images/corvane_logo.svg: a red rounded square, a white open ring and a
dot) with ImageMagick, which scripts/bootstrap installs. Its SVG reader is not installed, so the
mark is drawn from the logo's numbers: a 40-unit square, the ring's centre, radius and stroke."""
import math
import pathlib
import subprocess
import tempfile

SIZE = 1024
UNIT = SIZE / 40  # the logo's mark is 40 units wide
RED = "#C63031"


def main():
    out = pathlib.Path(__file__).resolve().parent.parent / "deploy" / "windows" / "velmo.ico"
    # The ring: an arc of radius 10.4 from (28.6, 13.4) round the left to (28.6, 26.6), so its
    # centre sits 8.04 units left of the chord; stroke 4.4 with round ends.
    cx, cy, r, width = 20.56 * UNIT, 20 * UNIT, 10.4 * UNIT, 4.4 * UNIT
    gap = 39.4  # degrees either side of the ring's opening
    wedge = [(cx, cy)] + [
        (cx + 1.2 * (r + width) * math.cos(math.radians(a)),
         cy + 1.2 * (r + width) * math.sin(math.radians(a)))
        for a in (-gap + 2 * gap * i / 40 for i in range(41))]
    ends = [(cx + r * math.cos(math.radians(a)), cy + r * math.sin(math.radians(a)))
            for a in (gap, -gap)]
    corner = 11 * UNIT
    with tempfile.TemporaryDirectory() as scratch:
        big = pathlib.Path(scratch) / "mark.png"
        subprocess.run([
            "convert", "-size", f"{SIZE}x{SIZE}", "xc:none",
            "-fill", RED, "-draw", f"roundrectangle 0,0 {SIZE - 1},{SIZE - 1} {corner},{corner}",
            "-fill", "none", "-stroke", "white", "-strokewidth", f"{width:.1f}",
            "-draw", f"circle {cx:.1f},{cy:.1f} {cx + r:.1f},{cy:.1f}",
            "-stroke", "none", "-fill", RED,
            "-draw", "polygon " + " ".join(f"{x:.1f},{y:.1f}" for x, y in wedge),
            "-fill", "white",
            "-draw", " ".join(f"circle {x:.1f},{y:.1f} {x + width / 2:.1f},{y:.1f}" for x, y in ends),
            "-draw", f"circle {20.6 * UNIT:.1f},{cy:.1f} {23.6 * UNIT:.1f},{cy:.1f}",
            str(big)], check=True)
        # Windows reads 8 bits per channel; the shell picks the size it needs from these.
        subprocess.run(["convert", str(big), "-depth", "8",
                        "-define", "icon:auto-resize=256,64,48,40,32,24,20,16", str(out)],
                       check=True)
    print(out)


if __name__ == "__main__":
    main()
