#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Peak memory of reelkin-cli fitting strips of pixels into a full-HD frame.

One run of reelkin-cli per case (one picture of 8192 x 8 or 1 x 8192 pixels, --fit cover or
contain, --size 1920x1080, the uncompressed "DIB " compressor so that no encoder weighs in),
measured by the kernel's account of the child (getrusage through wait4: its peak resident
memory) and its wall time. Each peak is given in MiB and in frames of 1920 x 1080 x 4 bytes,
beside a run whose picture is already 1920 x 1080 (nothing to scale: the program's own
footprint with one frame); the excess over that run is what fitting costs.

    bench/fit/memory.py CLI [--before OLD_CLI] [--runs N]

With --before, the same cases are run with another build (the one before a change) too; a case
of that build is stopped at --limit MiB of address space or --timeout seconds, and shown as
failed, so that a runaway build cannot take the machine.
"""

import argparse
import os
import resource
import struct
import subprocess
import sys
import tempfile
import time

FRAME = (1920, 1080)
FRAME_MIB = FRAME[0] * FRAME[1] * 4 / 2**20
CASES = [
    ("1920x1080, nothing to scale", (1920, 1080), "cover"),
    ("8192x8, cover", (8192, 8), "cover"),
    ("8192x8, contain", (8192, 8), "contain"),
    ("1x8192, cover", (1, 8192), "cover"),
    ("1x8192, contain", (1, 8192), "contain"),
]


def write_bmp(path, width, height):
    """A 24-bit bitmap file: a gradient across, a gradient down, 1-pixel lines."""
    stride = (width * 3 + 3) & ~3
    rows = []
    for y in range(height - 1, -1, -1):  # bottom-up
        row = bytearray(stride)
        for x in range(width):
            line = 255 if x % 3 == 0 or y % 4 == 0 else 40
            row[3 * x:3 * x + 3] = bytes((line, y * 255 // max(1, height - 1), x * 255 // max(1, width - 1)))
        rows.append(bytes(row))
    pixels = b"".join(rows)
    header = b"BM" + struct.pack("<IHHI", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    with open(path, "wb") as out:
        out.write(header + info + pixels)


def run_once(cli, arguments, environment, limit_mib, timeout):
    """(wall seconds, peak resident MiB, exit status or None when stopped)."""
    def limit():
        if limit_mib:
            space = limit_mib * 2**20
            resource.setrlimit(resource.RLIMIT_AS, (space, space))

    start = time.monotonic()
    child = subprocess.Popen([cli] + arguments, env=environment, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL, preexec_fn=limit)
    stopped = False
    while True:
        pid, status, usage = os.wait4(child.pid, os.WNOHANG)
        if pid:
            break
        if timeout and time.monotonic() - start > timeout:
            child.kill()
            stopped = True
        time.sleep(0.01)
    wall = time.monotonic() - start
    code = None if stopped or not os.WIFEXITED(status) else os.WEXITSTATUS(status)
    return wall, usage.ru_maxrss / 1024, code


def measure(cli, folders, work, runs, limit_mib=0, timeout=0):
    environment = dict(os.environ, HOME=work, XDG_CACHE_HOME=os.path.join(work, "cache"),
                       XDG_CONFIG_HOME=os.path.join(work, "config"), QT_QPA_PLATFORM="offscreen")
    output = os.path.join(work, "fit.avi")
    # The first run makes the compressor catalogue; the measured runs find it made.
    run_once(cli, ["-c", "DIB ", "--overwrite", "-o", output, folders[0]], environment, 0, 0)
    results = []
    for (title, _, fit), folder in zip(CASES, folders):
        best = None
        for _ in range(runs):
            wall, peak, code = run_once(cli, ["--fit", fit, "--size", "%dx%d" % FRAME, "-c", "DIB ",
                                              "--overwrite", "-o", output, folder],
                                        environment, limit_mib, timeout)
            if best is None or (code == 0 and peak < best[1]):
                best = (wall, peak, code)
        results.append(best)
    return results


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("cli")
    parser.add_argument("--before")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--limit", type=int, default=8192, help="MiB of address space, --before")
    parser.add_argument("--timeout", type=float, default=120, help="seconds, --before")
    options = parser.parse_args()

    with tempfile.TemporaryDirectory(prefix="reelkin-fit-memory-") as work:
        folders = []
        for k, (_, (width, height), _) in enumerate(CASES):
            folder = os.path.join(work, "pictures%d" % k)
            os.mkdir(folder)
            write_bmp(os.path.join(folder, "picture.bmp"), width, height)
            folders.append(folder)
        builds = [("reelkin-cli", measure(options.cli, folders, work, options.runs))]
        if options.before:
            builds.append(("before", measure(options.before, folders, work, 1,
                                             options.limit, options.timeout)))

    print("Peak resident memory of one reelkin-cli run, --size 1920x1080 -c 'DIB ' (a frame is "
          "%.1f MiB); best of %d runs\n" % (FRAME_MIB, options.runs))
    header = "%-30s" % "picture, fit"
    for name, _ in builds:
        header += " %12s %8s %12s %8s" % (name + " MiB", "frames", "excess fr.", "s")
    print(header)
    for k, (title, _, _) in enumerate(CASES):
        line = "%-30s" % title
        for _, results in builds:
            wall, peak, code = results[k]
            if code != 0:
                line += " %12s %8s %12s %8.1f" % ("failed" if code is not None else "stopped", "-", "-", wall)
                continue
            excess = (peak - results[0][1]) / FRAME_MIB
            line += " %12.1f %8.1f %12.1f %8.2f" % (peak, peak / FRAME_MIB, excess, wall)
        print(line)
    print("\nframes: the peak over one frame's bytes; excess fr.: over the run with nothing to "
          "scale, in frames")
    return 0


if __name__ == "__main__":
    sys.exit(main())
