#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Compares each lossy compressor of the catalogue, at its default setting, with ffmpeg's own
default for the same encoder: bytes, PSNR and SSIM on photographs and on synthetic graphics.

    python3 bench/quality/quality.py CLI [CODE ...]

CLI is a reelkin-cli binary; CODEs limit the run to those catalogue entries. Photographs are the
JPEGs of Debian's mate-backgrounds package (installed here when missing), scaled to SIZE;
graphics are ffmpeg's testsrc2. Each set has COUNT pictures (environment: SIZE 640x360, COUNT 12,
WORK build/quality-run). PSNR and SSIM are ffmpeg's, over RGB planes, against the source BMPs.

The rules each entry must meet: no lower PSNR than ffmpeg's default unless its file is smaller,
never both bigger and worse; and a default that does not follow the frame duration: the same
pictures shown for LONG ms each (environment, 1000) make a stream at most 15% larger than at
40 ms (VC-2 filled each frame to its bit rate's share: 8 to 13 times the bytes at 1000 ms; VP8's
constant quality grows by 4 to 10%). Lossless
entries (PSNR inf) are listed and not judged.
"""
import glob
import os
import re
import shutil
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
WORK = os.environ.get("WORK", os.path.join(ROOT, "build", "quality-run"))
SIZE = os.environ.get("SIZE", "640x360")
COUNT = int(os.environ.get("COUNT", "12"))
LONG = os.environ.get("LONG", "1000")
# How much larger a stream may be when its frames are shown for LONG ms instead of 40.
DURATION_GROWTH = 1.15
# Entries whose encoder gives a frame shown longer more bits on purpose: x264's constant rate
# factor follows the frame rate.
DURATION_FOLLOWED = {"H264"}
BACKGROUNDS = "/usr/share/backgrounds/mate"


def run(command, **kwargs):
    return subprocess.run(command, capture_output=True, text=True, errors="replace", **kwargs)


def photographs(folder):
    if not glob.glob(os.path.join(BACKGROUNDS, "nature", "*.jpg")):
        run(["apt-get", "install", "-y", "mate-backgrounds"], check=True)
    sources = sorted(glob.glob(os.path.join(BACKGROUNDS, "*", "*.jpg")))[:COUNT]
    width, height = SIZE.split("x")
    for n, source in enumerate(sources, 1):
        run(["ffmpeg", "-v", "error", "-y", "-i", source, "-vf",
             f"scale={width}:{height}:force_original_aspect_ratio=increase,crop={width}:{height}",
             "-pix_fmt", "bgr24", os.path.join(folder, f"{n:02d}.bmp")], check=True)


def graphics(folder):
    run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", f"testsrc2=s={SIZE}:r=25",
         "-frames:v", str(COUNT), "-pix_fmt", "bgr24", "-start_number", "1",
         os.path.join(folder, "%02d.bmp")], check=True)


def picture_set(name, make):
    folder = os.path.join(WORK, name)
    if not os.path.exists(os.path.join(folder, f"{COUNT:02d}.bmp")):
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
        make(folder)
    return folder


def catalogue(cli):
    listed = run([cli, "--list-codecs"], check=True).stdout
    return [(m.group(1), m.group(2)) for m in re.finditer(r'^"(.{4})"\s+(.+?)\s{2,}', listed, re.M)]


def stream_bytes(avi):
    sizes = run(["ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                 "packet=size", "-of", "csv=p=0", avi]).stdout.split()
    return sum(int(size) for size in sizes if size.isdigit())


def measure(avi, folder):
    """Stream bytes, PSNR and SSIM of `avi` against the BMPs of `folder`; None when it does not
    decode. Frames are paired by their number (an encoder's delay or a container's first
    timestamp does not shift them). Decoded frames reach RGB through packed RGB: swscale's
    direct path from YUV into planar RGB is off by a level or more near black and white, which
    SSIM punishes there (ffmpeg's testsrc2 through yuv4: SSIM 0.77 that way, 0.999 this way)."""
    align = "settb=1/25,setpts=N,format=rgb24,format=gbrp"
    graph = (f"[0:v]{align},split[a1][a2];[1:v]{align},split[b1][b2];"
             "[a1][b1]psnr;[a2][b2]ssim")
    result = run(["ffmpeg", "-hide_banner", "-i", avi, "-framerate", "25", "-i",
                  os.path.join(folder, "%02d.bmp"), "-lavfi", graph, "-f", "null", "-"])
    psnr = re.search(r"PSNR .* average:(\S+)", result.stderr)
    ssim = re.search(r"SSIM .* All:(\S+)", result.stderr)
    if not psnr or not ssim:
        return None
    return stream_bytes(avi), float(psnr.group(1)), float(ssim.group(1))


def codec_name(avi):
    return run(["ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                "stream=codec_name", "-of", "default=nw=1:nk=1", avi]).stdout.strip()


def ours(cli, code, folder, duration="40"):
    avi = os.path.join(WORK, "ours.avi")
    made = run([cli, "--overwrite", "-d", duration, "-c", code, "-o", avi, folder])
    if made.returncode != 0:
        return None, made.stderr.strip().splitlines()[-1:] or ["failed"]
    return measure(avi, folder), codec_name(avi)


# Formats whose first encoder takes only a few sizes, and the encoder of the same format that
# the catalogue has in its place.
OTHER_ENCODER = {"h263": "h263p"}


def ffmpegs(codec, folder):
    avi = os.path.join(WORK, "ffmpeg.avi")
    for encoder in (codec, OTHER_ENCODER.get(codec)):
        if encoder and run(["ffmpeg", "-v", "error", "-y", "-framerate", "25", "-i",
                            os.path.join(folder, "%02d.bmp"), "-c:v", encoder,
                            avi]).returncode == 0:
            return measure(avi, folder)
    return None


def verdict(mine, theirs):
    if theirs is None:
        return "no ffmpeg default"
    bytes_, psnr, _ = mine
    their_bytes, their_psnr, _ = theirs
    if psnr >= their_psnr or bytes_ < their_bytes:
        return "meets"
    return "FAILS"


def duration_verdict(code, mine, long):
    """The stream at LONG ms against the stream at 40 ms, as "bytes (ratio) verdict"."""
    if long is None:
        return "refused"
    ratio = long[0] / mine[0]
    if code in DURATION_FOLLOWED:
        judged = "not judged"
    else:
        judged = "meets" if ratio <= DURATION_GROWTH else "FAILS"
    return f"{long[0]:,} ({ratio:.2f}x) {judged}"


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    cli, only = sys.argv[1], set(sys.argv[2:])
    os.makedirs(WORK, exist_ok=True)
    sets = [("photographs", picture_set("photographs", photographs)),
            ("graphics", picture_set("graphics", graphics))]
    print(f"| entry | pictures | stream bytes | PSNR | SSIM | ffmpeg's bytes | PSNR | SSIM | rule "
          f"| bytes at {LONG} ms |")
    print("|---|---|---|---|---|---|---|---|---|---|")
    for code, name in catalogue(cli):
        if only and code not in only:
            continue
        for set_name, folder in sets:
            mine, codec = ours(cli, code, folder)
            if mine is None:
                print(f"| {name} ({code}) | {set_name} | refused: {' '.join(codec)[:120]} | | | | | | | |")
                continue
            bytes_, psnr, ssim = mine
            if psnr == float("inf"):
                print(f"| {name} ({code}) | {set_name} | {bytes_:,} | lossless | 1 | | | | not judged | |")
                continue
            theirs = ffmpegs(codec, folder)
            their = f"{theirs[0]:,} | {theirs[1]:.2f} | {theirs[2]:.4f}" if theirs else "- | - | -"
            long, _ = ours(cli, code, folder, LONG)
            print(f"| {name} ({code}) | {set_name} | {bytes_:,} | {psnr:.2f} | {ssim:.4f} | {their} | "
                  f"{verdict(mine, theirs)} | {duration_verdict(code, mine, long)} |", flush=True)


if __name__ == "__main__":
    main()
