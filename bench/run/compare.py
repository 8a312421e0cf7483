#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Whole runs of reelkin-cli against the ffmpeg command line on the same work, side by side.

    python3 bench/run/compare.py CLI

CLI is a Release build of reelkin-cli (bench/run/compare.sh builds it and calls this). Each
work turns a folder of photographs of 1920 x 1080 into a Motion JPEG AVI at the settings of
the catalogue's MJPG entry (qscale 2, 4:2:2, full range), once with each tool:

- COUNT JPEG photographs (Debian's mate-backgrounds, scaled, cropped and varied), which
  reelkin-cli decodes straight into its frames;
- the same photographs as 24-bit BMP files;
- the same photographs as PNG files (24-bit) and as TIFF files (24-bit, deflate), which
  reelkin-cli decodes straight into its frames through libpng and libtiff, and ffmpeg through
  its own decoders;
- the same JPEG photographs with `--copy-jpeg` (work COPY), which puts each one into the file
  as its own JPEG data, beside ffmpeg re-encoding them;
- each again with SMALL pictures, to show whether peak memory grows with the number of
  pictures.

The two tools take turns (PAIRS pairs, the first of each pair alternating) and each writes a
new file. For each work it prints the median wall time and peak memory of both with their
spread (lowest-highest), and the time ratio reelkin-cli / ffmpeg (below 1: reelkin-cli is
faster). Last, the quality check: stream bytes and PSNR (ffmpeg's, RGB planes, frame by frame)
of both files against the source pictures, and the codec tag that ffprobe and mediainfo read.

Then peak memory on machines with more processors: each tool once more on both SMALL works
with PRELOAD (bench/run/Processors.c, which compare.sh builds) making them see each count of
PROCESSORS, so that both size their threads as on such a machine.

With SOUNDTRACK=1 every work also puts a soundtrack under the pictures: an MP3 file (stereo,
44.1 kHz, 192 kbit/s, twice as long as the pictures last) decoded and stored as 16-bit PCM, cut at
the end of the last frame and faded out over its last half second: reelkin-cli with --audio,
ffmpeg with -i pictures -i sound -c:a pcm_s16le and the same cut and fade (-t, afade).

Environment: COUNT (200), SMALL (50), PAIRS (5), WORK (build/bench-run), PROCESSORS ("2 16 64"),
PRELOAD (the library that shows them; without it that table is left out), KINDS (the kinds of
picture of the works, "JPEG COPY BMP PNG TIFF"), SOUNDTRACK (off).

CODECS adds works for other catalogue entries ("FFV1 HFYU FFVH H264 FMP4 VP90", or a part of
them; none by default): OTHER_COUNT (60) of the BMP pictures to each, ffmpeg told the entry's
encoder, settings and pixel format (ENCODERS below), each tool with the threads it would use.
Their quality table shows the pixel format that ffprobe reads from both files, which must be
the same. CORES (for instance "4,5") pins every run to those processors (taskset -c), so that
both tools see the same machine on a busy one.
"""
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
WORK = os.environ.get("WORK", os.path.join(ROOT, "build", "bench-run"))
COUNT = int(os.environ.get("COUNT", "200"))
SMALL = int(os.environ.get("SMALL", "50"))
PAIRS = int(os.environ.get("PAIRS", "5"))
PROCESSORS = [int(n) for n in os.environ.get("PROCESSORS", "2 16 64").split()]
PRELOAD = os.environ.get("PRELOAD", "")
SOUNDTRACK = os.environ.get("SOUNDTRACK", "") == "1"
KINDS = os.environ.get("KINDS", "JPEG COPY BMP PNG TIFF").split()
CODECS = os.environ.get("CODECS", "").split()
OTHER_COUNT = int(os.environ.get("OTHER_COUNT", "60"))
CORES = os.environ.get("CORES", "")
FPS = 20  # 50 ms frames, the wizard's default

# ffmpeg's encoder options for each catalogue entry: the entry's encoder at the catalogue's
# settings, given the pixel format that reelkin-cli's encoder is given for 24-bit frames.
ENCODERS = {
    "MJPG": ["-c:v", "mjpeg", "-q:v", "2", "-pix_fmt", "yuvj422p"],
    "FFV1": ["-c:v", "ffv1", "-pix_fmt", "bgr0"],
    "HFYU": ["-c:v", "huffyuv", "-pix_fmt", "rgb24"],
    "FFVH": ["-c:v", "ffvhuff", "-pix_fmt", "gbrp"],
    "H264": ["-c:v", "libx264", "-crf", "18", "-preset", "medium", "-bf", "0",
             "-pix_fmt", "yuv420p"],
    "FMP4": ["-c:v", "mpeg4", "-q:v", "2", "-bf", "0", "-pix_fmt", "yuv420p"],
    "VP90": ["-c:v", "libvpx-vp9", "-crf", "20", "-b:v", "0", "-deadline", "good",
             "-cpu-used", "4", "-row-mt", "1", "-pix_fmt", "gbrp"],
}
BACKGROUNDS = "/usr/share/backgrounds"
# reelkin-cli's options of the works that differ from the JPEG work only in them.
OPTIONS = {"COPY": ("--copy-jpeg",)}


def run(command, **kwargs):
    return subprocess.run(command, capture_output=True, text=True, errors="replace", **kwargs)


def photographs(folder, count):
    """COUNT JPEG photographs of 1920 x 1080, no two alike: each round over the source
    photographs takes another crop, mirrors every other one and turns its hue a little."""
    if len([n for n in os.listdir(folder) if n.endswith(".jpg")]) == count:
        return
    sources = sorted(os.path.join(top, name) for top, _, names in os.walk(BACKGROUNDS)
                     for name in names if name.lower().endswith(".jpg")
                     and os.path.getsize(os.path.join(top, name)) > 200 * 1024)
    if not sources:
        sys.exit(f"no photographs found under {BACKGROUNDS}")
    print(f"== making {count} photographs of 1920x1080 in {folder}", flush=True)
    for i in range(count):
        rounds = i // len(sources)
        filters = ("scale=2304:1296:force_original_aspect_ratio=increase,"
                   f"crop=1920:1080:{(rounds * 97) % 384}:{(rounds * 61) % 216}")
        if rounds % 2 == 1:
            filters += ",hflip"
        filters += f",hue=h={(rounds * 23) % 360}"
        run(["ffmpeg", "-loglevel", "error", "-y", "-i", sources[i % len(sources)], "-vf",
             filters, "-q:v", "3", os.path.join(folder, f"photo{i + 1:03d}.jpg")], check=True)


def bitmaps(jpegs, folder, count):
    """The photographs as 24-bit BMP files."""
    if len([n for n in os.listdir(folder) if n.endswith(".bmp")]) == count:
        return
    print(f"== making {count} BMP pictures in {folder}", flush=True)
    run(["ffmpeg", "-loglevel", "error", "-y", "-framerate", str(FPS), "-i",
         os.path.join(jpegs, "photo%03d.jpg"), "-frames:v", str(count), "-pix_fmt", "bgr24",
         "-start_number", "1", os.path.join(folder, "photo%03d.bmp")], check=True)


def converted(bmps, folder, count, extension, options):
    """The BMP pictures as `extension` files, made by ffmpeg with `options`."""
    if len([n for n in os.listdir(folder) if n.endswith(extension)]) == count:
        return
    print(f"== making {count} {extension} pictures in {folder}", flush=True)
    run(["ffmpeg", "-loglevel", "error", "-y", "-framerate", str(FPS), "-i",
         os.path.join(bmps, "photo%03d.bmp"), "-frames:v", str(count), *options,
         "-start_number", "1", os.path.join(folder, f"photo%03d{extension}")], check=True)


def first_of(source, folder, count, extension):
    """A folder of the first `count` pictures of `source` (hard links where possible)."""
    names = sorted(n for n in os.listdir(source) if n.endswith(extension))[:count]
    if sorted(os.listdir(folder)) == names:
        return
    shutil.rmtree(folder)
    os.makedirs(folder)
    for name in names:
        try:
            os.link(os.path.join(source, name), os.path.join(folder, name))
        except OSError:
            shutil.copy(os.path.join(source, name), os.path.join(folder, name))


def folder_of(*parts):
    path = os.path.join(WORK, *parts)
    os.makedirs(path, exist_ok=True)
    return path


def measure(command, output, env=None):
    """Wall seconds and peak resident KiB of one run that writes a new `output`."""
    if os.path.exists(output):
        os.remove(output)
    pinned = ["taskset", "-c", CORES] if CORES else []
    with tempfile.NamedTemporaryFile("r", prefix="runspeed-time-") as log:
        done = run(["/usr/bin/time", "-f", "%e %M", "-o", log.name] + pinned + command, env=env)
        if done.returncode != 0:
            sys.exit(f"{' '.join(command)} failed:\n{done.stderr[-2000:]}")
        seconds, kib = log.read().split()[-2:]
    return float(seconds), int(kib)


def soundtrack(count):
    """An MP3 file twice as long as `count` pictures last: a tone over quiet noise."""
    seconds = 2 * count / FPS
    path = os.path.join(folder_of("sounds"), f"music-{seconds:g}s.mp3")
    if not os.path.exists(path):
        run(["ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
             f"sine=frequency=440:sample_rate=44100:duration={seconds}", "-f", "lavfi", "-i",
             f"anoisesrc=color=pink:amplitude=0.1:sample_rate=44100:duration={seconds}",
             "-filter_complex", "[0:a][1:a]amerge=inputs=2", "-c:a", "libmp3lame", "-b:a",
             "192k", path], check=True)
    return path


def commands(cli, folder, extension, output_reelkin, output_ffmpeg, options=(), codec="MJPG"):
    reelkin = [cli, "--codec", codec, *options, "--frame-duration", "50", "--overwrite",
               "--output", output_reelkin, folder]
    ffmpeg = ["ffmpeg", "-y", "-loglevel", "error", "-framerate", str(FPS), "-i",
              os.path.join(folder, f"photo%03d{extension}")]
    if SOUNDTRACK:
        count = len([n for n in os.listdir(folder) if n.endswith(extension)])
        sound = soundtrack(count)
        seconds = count / FPS
        reelkin[1:1] = ["--audio", sound]
        ffmpeg += ["-i", sound, "-c:a", "pcm_s16le", "-af",
                   f"afade=t=out:st={seconds - 0.5}:d=0.5", "-t", str(seconds)]
    ffmpeg += [*ENCODERS[codec], output_ffmpeg]
    return reelkin, ffmpeg


def pairs(name, reelkin, ffmpeg):
    """PAIRS alternating runs of both; their times and memories."""
    results = {"reelkin": [], "ffmpeg": []}
    for pair in range(PAIRS):
        order = [("reelkin", reelkin), ("ffmpeg", ffmpeg)]
        if pair % 2 == 1:
            order.reverse()
        for tool, (command, output) in order:
            results[tool].append(measure(command, output))
        line = "  ".join(f"{tool} {results[tool][-1][0]:.2f} s {results[tool][-1][1] // 1024} MiB"
                         for tool in ("reelkin", "ffmpeg"))
        print(f"   {name} pair {pair + 1}: {line}", flush=True)
    return results


def spread(values, form):
    return f"{form.format(statistics.median(values))} ({form.format(min(values))}-" \
           f"{form.format(max(values))})"


def stream_bytes(avi):
    sizes = run(["ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                 "packet=size", "-of", "csv=p=0", avi]).stdout.split()
    return sum(int(size) for size in sizes if size.isdigit())


def psnr(avi, bitmaps):
    """ffmpeg's average PSNR over RGB planes of `avi` against the BMP pictures of `bitmaps`,
    frames paired by their number. The reference is never the JPEG files themselves: their
    chroma layouts differ from one to the next, and each change would start ffmpeg's filters,
    and the average, over."""
    align = "settb=1/25,setpts=N,format=rgb24,format=gbrp"
    result = run(["ffmpeg", "-hide_banner", "-i", avi, "-framerate", "25", "-i",
                  os.path.join(bitmaps, "photo%03d.bmp"), "-lavfi",
                  f"[0:v]{align}[a];[1:v]{align}[b];[a][b]psnr", "-f", "null", "-"])
    found = re.search(r"PSNR .* average:(\S+)", result.stderr)
    return float(found.group(1)) if found else float("nan")


def codec_tags(avi):
    probe = run(["ffprobe", "-v", "error", "-select_streams", "v:0", "-count_frames",
                 "-show_entries", "stream=codec_name,codec_tag_string,pix_fmt,nb_read_frames",
                 "-of", "csv=p=0", avi]).stdout.strip()
    media = run(["mediainfo", "--Inform=Video;%CodecID%", avi]).stdout.strip()
    return f"ffprobe {probe}; mediainfo {media or '?'}"


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    cli = sys.argv[1]
    jpegs = folder_of(f"photos-{COUNT}")
    photographs(jpegs, COUNT)
    bmps = folder_of(f"bitmaps-{COUNT}")
    bitmaps(jpegs, bmps, COUNT)
    small_jpegs = folder_of(f"photos-{SMALL}")
    first_of(jpegs, small_jpegs, SMALL, ".jpg")
    small_bmps = folder_of(f"bitmaps-{SMALL}")
    first_of(bmps, small_bmps, SMALL, ".bmp")
    # Each kind: its extension, its folders of COUNT and SMALL pictures.
    kinds = {"JPEG": (".jpg", jpegs, small_jpegs), "COPY": (".jpg", jpegs, small_jpegs),
             "BMP": (".bmp", bmps, small_bmps)}
    for kind, extension, options in (("PNG", ".png", ["-pix_fmt", "rgb24"]),
                                     ("TIFF", ".tif", ["-pix_fmt", "rgb24", "-compression_algo",
                                                       "deflate"])):
        if kind not in KINDS:
            continue
        whole = folder_of(f"{kind.lower()}-{COUNT}")
        converted(bmps, whole, COUNT, extension, options)
        small = folder_of(f"{kind.lower()}-{SMALL}")
        first_of(whole, small, SMALL, extension)
        kinds[kind] = (extension, whole, small)
    outputs = folder_of("outputs")

    # Each work: its name, its folder, the extension of its pictures, the same pictures as BMP
    # files (the reference of the quality check) and the catalogue entry.
    large = [(f"{COUNT} {kind}", kinds[kind][1], kinds[kind][0], bmps, "MJPG") for kind in KINDS]
    small = [(f"{SMALL} {kind}", kinds[kind][2], kinds[kind][0], small_bmps, "MJPG")
             for kind in KINDS]
    others = []
    if CODECS:
        other_bmps = folder_of(f"bitmaps-{OTHER_COUNT}")
        first_of(bmps, other_bmps, OTHER_COUNT, ".bmp")
        others = [(f"{OTHER_COUNT} BMP {codec}", other_bmps, ".bmp", other_bmps, codec)
                  for codec in CODECS]
    works = large + small + others
    results = {}
    files = {}
    for name, folder, extension, reference, codec in works:
        tag = name.replace(" ", "-")
        mine = os.path.join(outputs, f"reelkin-{tag}.avi")
        theirs = os.path.join(outputs, f"ffmpeg-{tag}.avi")
        reelkin, ffmpeg = commands(cli, folder, extension, mine, theirs,
                                   OPTIONS.get(name.split()[1], ()), codec)
        results[name] = pairs(name, (reelkin, mine), (ffmpeg, theirs))
        files[name] = (mine, theirs, reference)

    print()
    print(f"Photographs of 1920x1080 -> Motion JPEG (qscale 2, 4:2:2) and the entries named, "
          f"medians of {PAIRS} alternating pairs (lowest-highest)"
          + (f", on processors {CORES}" if CORES else ""))
    print("| pictures | reelkin-cli time s | ffmpeg time s | ratio | reelkin-cli peak MiB | "
          "ffmpeg peak MiB |")
    print("|---|---|---|---|---|---|")
    for name, *_ in works:
        mine, theirs = results[name]["reelkin"], results[name]["ffmpeg"]
        ratios = [a[0] / b[0] for a, b in zip(mine, theirs)]
        print(f"| {name} | {spread([t for t, _ in mine], '{:.2f}')} | "
              f"{spread([t for t, _ in theirs], '{:.2f}')} | {spread(ratios, '{:.2f}')} | "
              f"{spread([m / 1024 for _, m in mine], '{:.0f}')} | "
              f"{spread([m / 1024 for _, m in theirs], '{:.0f}')} |")
    print("(ratio: reelkin-cli / ffmpeg wall time of each pair; peak MiB: maximum resident set)")

    if PRELOAD and small:
        processors_table(cli, small, outputs)

    print()
    print("Quality against the source pictures (stream bytes, PSNR over RGB; the JPEG "
          "photographs as ffmpeg decodes them)")
    print("| pictures | tool | stream bytes | PSNR dB | codec |")
    print("|---|---|---|---|---|")
    for name, *_ in large + others:
        mine, theirs, reference = files[name]
        for tool, avi in (("reelkin-cli", mine), ("ffmpeg", theirs)):
            print(f"| {name} | {tool} | {stream_bytes(avi):,} | "
                  f"{psnr(avi, reference):.3f} | {codec_tags(avi)} |", flush=True)


def processors_table(cli, works, outputs):
    """Peak memory of one run of each tool on `works` as seen on machines of PROCESSORS."""
    print()
    print("Peak resident MiB on machines of more processors (one run each; threads sized as "
          "there)")
    print("| pictures | processors | reelkin-cli peak MiB | ffmpeg peak MiB |")
    print("|---|---|---|---|")
    for name, folder, extension, _, codec in works:
        tag = name.replace(" ", "-")
        mine = os.path.join(outputs, f"reelkin-{tag}-processors.avi")
        theirs = os.path.join(outputs, f"ffmpeg-{tag}-processors.avi")
        reelkin, ffmpeg = commands(cli, folder, extension, mine, theirs,
                                   OPTIONS.get(name.split()[1], ()), codec)
        for count in PROCESSORS:
            env = dict(os.environ, LD_PRELOAD=PRELOAD, REELKIN_PROCESSORS=str(count))
            peaks = [measure(command, output, env)[1] // 1024
                     for command, output in ((reelkin, mine), (ffmpeg, theirs))]
            print(f"| {name} | {count} | {peaks[0]} | {peaks[1]} |", flush=True)


if __name__ == "__main__":
    main()
