#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Two builds of reelkin-cli against each other and against the ffmpeg command line.

    python3 bench/run/builds.py OLD_CLI NEW_CLI

Runs compare.py's works (COUNT and SMALL photographs of 1920 x 1080, as JPEG and as BMP files,
to Motion JPEG at the MJPG entry's settings) with the old build, the new build and ffmpeg in
turn, PAIRS rounds, the order of the three turning each round. For each work it prints the
median wall time, processor time (user + system) and peak memory of each, with their spread
(lowest-highest), the wall-time ratio of each build to the ffmpeg run of its round, and whether
the two builds wrote the same bytes.

Keep the old build as a copy of its reelkin-cli (a Release build, as compare.sh makes), build
the new one with compare.sh's cmake line, then:

    cp build/bench/cli/reelkin-cli /tmp/reelkin-cli-old       (at the old commit)
    python3 bench/run/builds.py /tmp/reelkin-cli-old build/bench/cli/reelkin-cli

Environment: COUNT (200), SMALL (50), PAIRS (3), WORK (build/bench-run), as compare.py.
"""
import filecmp
import os
import statistics
import sys
import tempfile

import compare


def measure(command, output):
    """Wall seconds, processor seconds and peak resident KiB of one run that writes `output`."""
    if os.path.exists(output):
        os.remove(output)
    with tempfile.NamedTemporaryFile("r", prefix="builds-time-") as log:
        done = compare.run(["/usr/bin/time", "-f", "%e %U %S %M", "-o", log.name] + command)
        if done.returncode != 0:
            sys.exit(f"{' '.join(command)} failed:\n{done.stderr[-2000:]}")
        wall, user, system, kib = log.read().split()[-4:]
    return float(wall), float(user) + float(system), int(kib)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    builds = {"old": sys.argv[1], "new": sys.argv[2]}
    pairs = int(os.environ.get("PAIRS", "3"))
    count, small = compare.COUNT, compare.SMALL
    jpegs = compare.folder_of(f"photos-{count}")
    compare.photographs(jpegs, count)
    bmps = compare.folder_of(f"bitmaps-{count}")
    compare.bitmaps(jpegs, bmps, count)
    small_jpegs = compare.folder_of(f"photos-{small}")
    compare.first_of(jpegs, small_jpegs, small, ".jpg")
    small_bmps = compare.folder_of(f"bitmaps-{small}")
    compare.first_of(bmps, small_bmps, small, ".bmp")
    works = [(f"{count} BMP", bmps, ".bmp"), (f"{count} JPEG", jpegs, ".jpg"),
             (f"{small} BMP", small_bmps, ".bmp"), (f"{small} JPEG", small_jpegs, ".jpg")]

    print(f"Two builds of reelkin-cli and ffmpeg in turn, medians of {pairs} rounds "
          "(lowest-highest)")
    print("| pictures | tool | wall s | processor s | ratio to ffmpeg | peak MiB | same bytes |")
    print("|---|---|---|---|---|---|---|")
    for name, folder, extension in works:
        tag = name.replace(" ", "-")
        # The same file name for both builds: the stream is named after it.
        outputs = {tool: os.path.join(compare.folder_of("outputs", f"builds-{tool}"),
                                      f"{tag}.avi") for tool in ("old", "new", "ffmpeg")}
        tools = {}
        for tool in ("old", "new"):
            tools[tool] = compare.commands(builds[tool], folder, extension, outputs[tool],
                                           outputs["ffmpeg"])[0]
        tools["ffmpeg"] = compare.commands(builds["new"], folder, extension, outputs["new"],
                                           outputs["ffmpeg"])[1]
        results = {tool: [] for tool in tools}
        order = list(tools)
        for _ in range(pairs):
            for tool in order:
                results[tool].append(measure(tools[tool], outputs[tool]))
            order = order[1:] + order[:1]
        same = filecmp.cmp(outputs["old"], outputs["new"], shallow=False)
        for tool in tools:
            runs = results[tool]
            ratios = [mine[0] / theirs[0] for mine, theirs in zip(runs, results["ffmpeg"])]
            print(f"| {name} | {tool} | {compare.spread([r[0] for r in runs], '{:.2f}')} | "
                  f"{compare.spread([r[1] for r in runs], '{:.2f}')} | "
                  f"{compare.spread(ratios, '{:.2f}') if tool != 'ffmpeg' else ''} | "
                  f"{compare.spread([r[2] / 1024 for r in runs], '{:.0f}')} | "
                  f"{('yes' if same else 'NO') if tool == 'new' else ''} |", flush=True)


if __name__ == "__main__":
    main()
