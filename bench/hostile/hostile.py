#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Runs reelkin-cli on hostile inputs and prints a table of peak memory, time and message.

    python3 bench/hostile/hostile.py CLI [CLI ...]

Each CLI (a reelkin-cli binary; several to compare builds) runs every case once, under
/usr/bin/time -v, stopped after LIMIT seconds (environment, default 60). The inputs are made in
WORK (environment, default build/hostile-run) and removed at the end; sparse files keep the large
ones cheap on disk. Cases marked with * need the lead's creation run to read picture headers
through platform::picture::ReadPictureSize (a named pipe otherwise blocks the space check).

A second table gives the seconds from Ctrl-C, sent as the tool starts preparing large
progressive JPEGs, to its end: how soon a stop is answered while pictures are converted.
ONLY=stop (environment) prints that table alone.
"""
import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
WORK = os.environ.get("WORK", os.path.join(ROOT, "build", "hostile-run"))
LIMIT = int(os.environ.get("LIMIT", "60"))


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def bmp(width, height, bpp, pixels, compression=0, colours=0):
    palette = b"".join(bytes((i, i, i, 0)) for i in range(colours))
    offset = 14 + 40 + len(palette)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bpp, compression, len(pixels),
                       2835, 2835, colours, 0)
    return b"BM" + struct.pack("<IHHI", offset + len(pixels), 0, 0, offset) + info + palette + pixels


def small_bmp(width=64, height=48):
    row = bytes(range(width)) + bytes((-width) % 4)
    return bmp(width, height, 8, row * height, colours=256)


def jpeg(width, height, options=()):
    """A real JPEG of width x height (cjpeg from a grey PPM)."""
    with tempfile.NamedTemporaryFile(suffix=".pgm") as source:
        source.write(b"P5 %d %d 255\n" % (width, height) + bytes((x * 7 + y) & 255 for y in range(height) for x in range(width)))
        source.flush()
        return subprocess.run(["cjpeg", *options, source.name], check=True, stdout=subprocess.PIPE).stdout


def jpeg_declaring(width, height):
    """A few hundred bytes of JPEG whose frame header declares width x height: an 8 x 8
    picture's file with its size changed, and its data cut after the first bytes."""
    data = bytearray(jpeg(8, 8, ["-grayscale", "-optimize"]))
    sof = data.index(b"\xff\xc0")
    data[sof + 5:sof + 9] = struct.pack(">HH", height, width)
    sos = data.index(b"\xff\xda")
    return bytes(data[:sos + 14])


def rle8_declaring(width, height, end_mark):
    """An RLE8 bitmap of width x height with about 1 KB of runs of 255 pixels."""
    runs = bytes((255, 1)) * 480
    if end_mark:
        runs += bytes((0, 1))
    return bmp(width, height, 8, runs, compression=1, colours=2)


def ffmpeg_picture(path, size):
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", f"testsrc2=s={size}",
                    "-frames:v", "1", "-q:v", "3", path], check=True)


def progressive_photo(path, size):
    """A colour test picture of `size`, as a progressive JPEG (cjpeg from ffmpeg's picture)."""
    with tempfile.NamedTemporaryFile(suffix=".ppm") as ppm:
        subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", f"testsrc2=s={size}",
                        "-frames:v", "1", "-c:v", "ppm", "-f", "image2", ppm.name], check=True)
        with open(path, "wb") as out:
            subprocess.run(["cjpeg", "-progressive", ppm.name], check=True, stdout=out)


def sparse(path, start, size):
    write(path, start)
    os.truncate(path, size)


def folder(name, files):
    """Makes WORK/name with `files` (name -> bytes, or a callable that makes the file)."""
    path = os.path.join(WORK, name)
    os.makedirs(path, exist_ok=True)
    for file, content in files.items():
        target = os.path.join(path, file)
        if callable(content):
            content(target)
        else:
            write(target, content)
    return path


def cases():
    photo = jpeg(320, 240)
    three = {"a.jpg": photo, "b.jpg": photo, "c.jpg": photo}
    fifo = os.path.join(WORK, "pipe")
    if not os.path.exists(fifo):
        os.mkfifo(fifo)
    link = lambda target: lambda path: os.symlink(target, path)
    g = 1 << 30
    yield ".jpg linked to /dev/zero (with 3 photos)", [folder("zero-jpg", {**three, "d.jpg": link("/dev/zero")})]
    yield ".bmp linked to /dev/zero", [folder("zero-bmp", {"1.bmp": small_bmp(), "2.bmp": link("/dev/zero")})]
    yield ".bmp linked to a named pipe", [folder("fifo-bmp", {"1.bmp": small_bmp(), "2.bmp": link(fifo)})]
    yield ".jpg linked to a named pipe *", [folder("fifo-jpg", {**three, "d.jpg": link(fifo)})]
    yield "2 GiB of junk named .bmp", [folder("junk-bmp", {"1.bmp": lambda p: sparse(p, os.urandom(1 << 20), 2 * g)})]
    yield "3 GB sparse file named .bmp", [folder("sparse-bmp", {"1.bmp": lambda p: sparse(p, b"", 3 * 10**9)})]
    yield "64 x 48 8-bit BMP padded to 4 GiB", [folder("padded-bmp", {"1.bmp": lambda p: sparse(p, small_bmp(), 4 * g)})]
    yield "JPEG followed by 2 GiB (after its end)", [folder("tail-jpg", {**three, "d.jpg": lambda p: sparse(p, photo, 2 * g)})]
    bomb16k = jpeg_declaring(16384, 16384)
    yield f"4 x {len(bomb16k)}-byte JPEG declaring 16384 x 16384", [folder("bomb16k", {f"{i}.jpg": bomb16k for i in range(4)})]
    bomb8k = jpeg_declaring(8192, 8192)
    yield f"4 x {len(bomb8k)}-byte JPEG declaring 8192 x 8192", [folder("bomb8k", {f"{i}.jpg": bomb8k for i in range(4)})]
    yield "3 valid 10000 x 10000 JPEGs", [folder("big-jpg", {f"{i}.jpg": (lambda p: ffmpeg_picture(p, "10000x10000")) for i in range(3)})]
    yield "truncated photo (half a 1920 x 1080 JPEG, x3)", [folder("cut-jpg", {f"{i}.jpg": (lambda p: (ffmpeg_picture(p, "1920x1080"), os.truncate(p, os.path.getsize(p) // 2))) for i in range(3)})]
    rle = rle8_declaring(8192, 8192, end_mark=False)
    yield f"3 x {len(rle)}-byte RLE8 BMP 8192 x 8192, cut short, H.264", ["-c", "H264", folder("rle-cut", {f"{i}.bmp": rle for i in range(3)})]
    rle_end = rle8_declaring(8192, 8192, end_mark=True)
    yield f"3 x {len(rle_end)}-byte RLE8 BMP 8192 x 8192, end mark, H.264", ["-c", "H264", folder("rle-end", {f"{i}.bmp": rle_end for i in range(3)})]
    one = folder("one-bmp", {"1.bmp": small_bmp()})
    yield "1 x 65535 BMP with Motion JPEG", ["-c", "MJPG", folder("tall-bmp", {"1.bmp": bmp(1, 65535, 24, b"\x80\x80\x80\x00" * 65535)})]
    for duration in ("2147483647", "150000001", "10071", "10070"):
        yield f"-d {duration}", ["-d", duration, one]
    yield "-o dir/", ["-o", os.path.join(WORK, "out") + "/", one]


def run(cli, arguments):
    output = os.path.join(WORK, "out", "clip.avi")
    if os.path.exists(output):
        os.remove(output)
    args = list(arguments)
    if "-o" not in args:
        args = ["-o", output] + args
    command = ["/usr/bin/time", "-v", cli, "--overwrite"] + args
    # A session of its own, so that a case that does not end is stopped with everything it
    # started (time and the tool under it), by its process group.
    child = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                             errors="replace", start_new_session=True)
    try:
        out, err = child.communicate(timeout=LIMIT)
    except subprocess.TimeoutExpired:
        os.killpg(child.pid, signal.SIGKILL)
        child.communicate()
        return "-", f">{LIMIT} s", "killed", "did not end"
    peak = re.search(r"Maximum resident set size \(kbytes\): (\d+)", err)
    wall = re.search(r"Elapsed \(wall clock\) time \(h:mm:ss or m:ss\): (\S+)", err)
    said = [line for line in err.splitlines() if line.startswith("reelkin-cli") or "error" in line.lower()]
    said += [line for line in out.splitlines() if line.startswith("Wrote")]
    status = re.search(r"Exit status: (\d+)", err)
    message = (said[0] if said else "").replace("|", "/")
    return (f"{int(peak.group(1)) / 1024:.0f} MB" if peak else "-", wall.group(1) if wall else "-",
            status.group(1) if status else "signal", message[:220])


def stop_cases():
    picture = os.path.join(WORK, "progressive.jpg")
    progressive_photo(picture, "8000x8000")
    files = {f"{i}.jpg": (lambda p: shutil.copyfile(picture, p)) for i in range(4)}
    yield "Ctrl-C while 4 progressive 8000 x 8000 JPEGs convert", folder("big-progressive", files)


def seconds_to_stop(cli, pictures):
    """Seconds from Ctrl-C, sent once the tool says it prepares, to its end; its exit status."""
    output = os.path.join(WORK, "out", "clip.avi")
    child = subprocess.Popen([cli, "--overwrite", "-o", output, pictures], stdout=subprocess.PIPE,
                             stderr=subprocess.DEVNULL, text=True, start_new_session=True)
    for line in child.stdout:
        if line.startswith("Preparing"):
            break
    sent = time.monotonic()
    child.send_signal(signal.SIGINT)
    try:
        child.communicate(timeout=LIMIT)
    except subprocess.TimeoutExpired:
        os.killpg(child.pid, signal.SIGKILL)
        child.communicate()
        return f">{LIMIT}", "killed"
    return f"{time.monotonic() - sent:.2f}", str(child.returncode)


def build_name(cli):
    """The build folder of a reelkin-cli binary (BUILD/cli/reelkin-cli)."""
    return os.path.dirname(os.path.dirname(os.path.abspath(cli)))


def main():
    clis = sys.argv[1:]
    if not clis:
        sys.exit(__doc__)
    os.makedirs(os.path.join(WORK, "out"), exist_ok=True)
    try:
        rows = []
        for title, arguments in cases() if os.environ.get("ONLY") != "stop" else ():
            for cli in clis:
                rows.append((title, cli, *run(cli, arguments)))
        print("| input | build | peak memory | time | status | message |")
        print("|---|---|---|---|---|---|")
        for title, cli, peak, wall, status, message in rows:
            print(f"| {title} | {build_name(cli)} | {peak} | {wall} | {status} | {message} |")
        print()
        print("| stop | build | seconds to end | status |")
        print("|---|---|---|---|")
        for title, pictures in stop_cases():
            for cli in clis:
                print(f"| {title} | {build_name(cli)} |", " | ".join(seconds_to_stop(cli, pictures)), "|")
    finally:
        shutil.rmtree(WORK, ignore_errors=True)


if __name__ == "__main__":
    main()
