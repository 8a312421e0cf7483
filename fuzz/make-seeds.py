#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Makes the small seed corpora of the fuzz targets.

    fuzz/make-seeds.py FOLDER

FOLDER/bmp_fuzzer: a bitmap file of each kind the reader takes (every depth, bit fields, RLE4
and RLE8 with every escape, OS/2 and Windows headers, top-down rows). FOLDER/picture_fuzzer: JPEG
files of each coding that libjpeg-turbo reads (baseline and progressive, Huffman and arithmetic,
grey, each subsampling, restart markers), made by cjpeg, the first of them with Exif
orientations in either byte order, plus a bitmap and a PNG file for the other readers. FOLDER/png_fuzzer: PNG files of every colour type and depth, with transparency,
interlaced. FOLDER/tiff_fuzzer: TIFF files in strips and tiles, contiguous and planar, grey,
colour, palette, 16-bit and alpha samples, uncompressed, PackBits and deflate, two pages, both
byte orders. FOLDER/webp_fuzzer: lossy, lossless, alpha and animated WebP files made by ffmpeg.
FOLDER/jpeg_frame_fuzzer: the JPEG files of picture_fuzzer, one with a comment and one with
bytes after its end.
FOLDER/jasc_fuzzer: JASC palette texts (the 16-colour palette with CR LF and with
LF line ends, another program's longer header, odd spacing, bad fields). FOLDER/palette_record_fuzzer:
a position (four bytes) followed by a file of palette records. FOLDER/compressor_cache_fuzzer:
the lines of a kept compressor catalogue. FOLDER/sound_fuzzer: a twentieth of a second of sound
in each kind of file that ffmpeg writes here (WAV, FLAC, MP3, Ogg Vorbis and Opus, AAC in M4A),
mono and stereo. Every file is a few hundred bytes:
the fuzzer mutates them.
"""
import os
import struct
import subprocess
import sys
import tempfile
import zlib

WIDTH, HEIGHT = 5, 3


def colour(x, y):
    return ((40 * x) & 255, (90 * y) & 255, (60 * (x + y)) & 255)


def bmp(info, pixels, palette=b"", masks=b""):
    offset = 14 + len(info) + len(masks) + len(palette)
    return b"BM" + struct.pack("<IHHI", offset + len(pixels), 0, 0, offset) + info + masks + palette + pixels


def info_header(size, width, height, bpp, compression=0, image_bytes=0, colours=0, masks=()):
    header = struct.pack("<IiiHHIIiiII", size, width, height, 1, bpp, compression, image_bytes,
                         2835, 2835, colours, 0)
    if size > 40:
        extra = struct.pack("<4I", *(list(masks) + [0] * 4)[:4])
        header += extra + bytes(size - 40 - len(extra))
    return header


def rows(bpp, top_down=False, value=None):
    """Uncompressed rows of the test picture, each padded to four bytes."""
    out = b""
    order = range(HEIGHT) if top_down else reversed(range(HEIGHT))
    for y in order:
        row = b""
        if bpp == 24:
            for x in range(WIDTH):
                r, g, b = colour(x, y)
                row += bytes((b, g, r))
        elif bpp == 32:
            for x in range(WIDTH):
                r, g, b = colour(x, y)
                row += bytes((b, g, r, 0))
        elif bpp == 16:
            for x in range(WIDTH):
                r, g, b = colour(x, y)
                row += struct.pack("<H", value(r, g, b))
        else:
            bits = 0
            count = 0
            for x in range(WIDTH):
                bits = (bits << bpp) | ((x + y) % (1 << bpp))
                count += bpp
            bits <<= (-count) % 8
            row = bits.to_bytes((count + 7) // 8, "big")
        out += row + bytes((-len(row)) % 4)
    return out


def palette(entries, core=False):
    out = b""
    for i in range(entries):
        out += bytes((i * 7 & 255, i * 13 & 255, i * 29 & 255)) + (b"" if core else b"\0")
    return out


def bitmaps():
    seeds = {}
    seeds["rgb24.bmp"] = bmp(info_header(40, WIDTH, HEIGHT, 24), rows(24))
    seeds["rgb24-topdown.bmp"] = bmp(info_header(40, WIDTH, -HEIGHT, 24), rows(24, top_down=True))
    seeds["rgb32.bmp"] = bmp(info_header(40, WIDTH, HEIGHT, 32), rows(32))
    seeds["rgb555.bmp"] = bmp(info_header(40, WIDTH, HEIGHT, 16),
                              rows(16, value=lambda r, g, b: (r >> 3) << 10 | (g >> 3) << 5 | b >> 3))
    seeds["bitfields565.bmp"] = bmp(info_header(40, WIDTH, HEIGHT, 16, compression=3),
                                    rows(16, value=lambda r, g, b: (r >> 3) << 11 | (g >> 2) << 5 | b >> 3),
                                    masks=struct.pack("<3I", 0xF800, 0x07E0, 0x001F))
    seeds["bitfields32-v4.bmp"] = bmp(info_header(108, WIDTH, HEIGHT, 32, compression=3,
                                                  masks=(0xFF0000, 0xFF00, 0xFF, 0)), rows(32))
    seeds["alphabitfields32-v5.bmp"] = bmp(info_header(124, WIDTH, HEIGHT, 32, compression=6,
                                                       masks=(0xFF000000, 0xFF0000, 0xFF00, 0xFF)), rows(32))
    seeds["bitfields16-56.bmp"] = bmp(info_header(56, WIDTH, HEIGHT, 16, compression=3,
                                                  masks=(0x7C00, 0x03E0, 0x001F, 0x8000)),
                                      rows(16, value=lambda r, g, b: (r >> 3) << 10 | (g >> 3) << 5 | b >> 3))
    for bpp in (1, 2, 4, 8):
        seeds[f"indexed{bpp}.bmp"] = bmp(info_header(40, WIDTH, HEIGHT, bpp, colours=1 << bpp),
                                         rows(bpp), palette(1 << bpp))
    seeds["indexed8-few-colours.bmp"] = bmp(info_header(40, WIDTH, HEIGHT, 8, colours=3),
                                            bytes(len(rows(8))), palette(3))
    core = struct.pack("<IHHHH", 12, WIDTH, HEIGHT, 1, 24)
    seeds["os2-rgb24.bmp"] = bmp(core, rows(24))
    core8 = struct.pack("<IHHHH", 12, WIDTH, HEIGHT, 1, 8)
    seeds["os2-indexed8.bmp"] = bmp(core8, rows(8), palette(256, core=True))
    # Run-length data: runs, a literal, a move, ends of line and the end of the picture.
    rle8 = bytes((3, 1, 0, 3, 4, 5, 6, 0, 0, 0,  # row 0: a run of 3, then 3 literal indices
                  0, 2, 2, 1,                     # move 2 right and 1 up
                  2, 7, 0, 0,                     # row 1: a run of 2 from x = 2
                  5, 9, 0, 1))                    # row 2, then the end of the picture
    seeds["rle8.bmp"] = bmp(info_header(40, WIDTH, HEIGHT, 8, compression=1, image_bytes=len(rle8),
                                        colours=16), rle8, palette(16))
    rle4 = bytes((5, 0x12, 0, 0, 0, 3, 0x34, 0x50, 0, 0, 4, 0x67, 0, 0, 0, 1))
    seeds["rle4.bmp"] = bmp(info_header(40, WIDTH, HEIGHT, 4, compression=2, image_bytes=len(rle4),
                                        colours=16), rle4, palette(16))
    return seeds


def ppm():
    width, height = 16, 12
    pixels = b"".join(bytes(colour(x, y)) for y in range(height) for x in range(width))
    return b"P6 %d %d 255\n" % (width, height) + pixels


def png():
    raw = b"".join(b"\0" + b"".join(bytes(colour(x, y)) for x in range(WIDTH)) for y in range(HEIGHT))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def png_file(width, height, depth, colour_type, sample, interlaced=False, extra=b""):
    """A PNG of `sample(x, y)` (a tuple of channel values), rows packed at `depth` bits."""
    def packed(xs, y):
        bits, out = [], bytearray()
        for x in xs:
            for value in sample(x, y):
                if depth == 16:
                    out += struct.pack(">H", value)
                elif depth == 8:
                    out.append(value)
                else:
                    bits.append(value)
        if depth < 8:
            per = 8 // depth
            bits += [0] * (-len(bits) % per)
            for k in range(0, len(bits), per):
                byte = 0
                for value in bits[k:k + per]:
                    byte = byte << depth | value
                out.append(byte)
        return bytes(out)

    passes = ([(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2),
               (0, 1, 1, 2)] if interlaced else [(0, 0, 1, 1)])
    raw = b""
    for x0, y0, dx, dy in passes:
        xs = list(range(x0, width, dx))
        if not xs:
            continue
        for y in range(y0, height, dy):
            raw += b"\0" + packed(xs, y)
    header = struct.pack(">IIBBBBB", width, height, depth, colour_type, 0, 0, 1 if interlaced else 0)
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", header) + extra +
            png_chunk(b"IDAT", zlib.compress(raw)) + png_chunk(b"IEND", b""))


def pngs():
    w, h = 7, 5
    rgb = lambda x, y: colour(x, y)
    palette = b"".join(bytes(colour(k, k)) for k in range(4))
    return {
        "rgb8.png": png_file(w, h, 8, 2, rgb),
        "rgb8-interlaced.png": png_file(w, h, 8, 2, rgb, True),
        "rgba16.png": png_file(w, h, 16, 6, lambda x, y: tuple(v * 257 for v in colour(x, y)) + (x * 9000,)),
        "grey1.png": png_file(w, h, 1, 0, lambda x, y: ((x + y) & 1,)),
        "grey4-interlaced.png": png_file(w, h, 4, 0, lambda x, y: ((x * 3 + y) & 15,), True),
        "grey16.png": png_file(w, h, 16, 0, lambda x, y: (x * 7000 + y,)),
        "grey-alpha.png": png_file(w, h, 8, 4, lambda x, y: (x * 30, y * 50)),
        "palette2-trns.png": png_file(w, h, 2, 3, lambda x, y: ((x + y) & 3,),
                                      extra=png_chunk(b"PLTE", palette) + png_chunk(b"tRNS", b"\x00\x80")),
        "grey-trns.png": png_file(w, h, 8, 0, lambda x, y: (x * 40,), extra=png_chunk(b"tRNS", b"\x00\x28")),
    }


def packbits(data):
    out = bytearray()
    for k in range(0, len(data), 128):
        piece = data[k:k + 128]
        out.append(len(piece) - 1)
        out += piece
    return bytes(out)


def tiff_file(pages, big_endian=False):
    """A TIFF of `pages`: each a dict of width, height, bits, samples, photometric, compression,
    planar, tile (side or 0), rows_per_strip, extra (alpha kind or None), palette, data(plane,
    x, y) -> sample values."""
    e = ">" if big_endian else "<"
    out = bytearray(b"MM\x00\x2a" if big_endian else b"II\x2a\x00") + bytes(4)
    first_link = 4
    link = first_link
    for page in pages:
        width, height, bits = page["width"], page["height"], page["bits"]
        samples, planar, tile = page["samples"], page.get("planar", False), page.get("tile", 0)
        per = 1 if planar else samples
        across = tile or width
        down = tile or page.get("rows_per_strip", height)

        def block(plane, bx, by):
            raw = bytearray()
            bitbuf = []
            for y in range(by, by + down):
                for x in range(bx, bx + across):
                    for k in range(per):
                        inside = x < width and y < height
                        value = page["data"](plane + k, x, y) if inside else 0
                        if bits == 16:
                            raw += struct.pack(e + "H", value)
                        elif bits == 8:
                            raw.append(value)
                        else:
                            bitbuf.append(value)
                if bits < 8:
                    bitbuf += [0] * (-len(bitbuf) % 8)
                    for k in range(0, len(bitbuf), 8):
                        byte = 0
                        for b in bitbuf[k:k + 8]:
                            byte = byte << 1 | b
                        raw.append(byte)
                    bitbuf = []
                if not tile and y + 1 >= height:
                    break
            compression = page.get("compression", 1)
            if compression == 32773:
                return packbits(bytes(raw))
            if compression == 8:
                return zlib.compress(bytes(raw))
            return bytes(raw)

        blocks = []
        for plane in range(samples if planar else 1):
            for by in range(0, height, down):
                for bx in range(0, width, across):
                    blocks.append(block(plane, bx, by))
        offsets = []
        for data in blocks:
            offsets.append(len(out))
            out += data
            if len(out) % 2:
                out.append(0)
        entries = {
            256: (4, [width]), 257: (4, [height]), 258: (3, [bits] * samples),
            259: (3, [page.get("compression", 1)]), 262: (3, [page["photometric"]]),
            277: (3, [samples]), 284: (3, [2 if planar else 1]),
        }
        if tile:
            entries.update({322: (4, [tile]), 323: (4, [tile]), 324: (4, offsets),
                            325: (4, [len(b) for b in blocks])})
        else:
            entries.update({273: (4, offsets), 278: (4, [down]), 279: (4, [len(b) for b in blocks])})
        if page.get("extra") is not None:
            entries[338] = (3, [page["extra"]])
        if page.get("palette"):
            entries[320] = (3, page["palette"])
        if len(pages) > 1:
            entries[254] = (4, [2])
        values = bytearray()
        directory_at = len(out) + (len(out) % 2)
        out += bytes(len(out) % 2)
        value_at = directory_at + 2 + 12 * len(entries) + 4
        body = struct.pack(e + "H", len(entries))
        for tag in sorted(entries):
            kind, items = entries[tag]
            packed = b"".join(struct.pack(e + ("H" if kind == 3 else "I"), v) for v in items)
            if len(packed) <= 4:
                body += struct.pack(e + "HHI", tag, kind, len(items)) + packed.ljust(4, b"\0")
            else:
                body += struct.pack(e + "HHII", tag, kind, len(items), value_at + len(values))
                values += packed
                values += bytes(len(values) % 2)
        struct.pack_into(e + "I", out, link, directory_at)
        link = directory_at + len(body)
        out += body + bytes(4) + values
    return bytes(out)


def tiffs():
    w, h = 9, 6
    rgb = lambda s, x, y: colour(x, y)[s]
    page = dict(width=w, height=h, bits=8, samples=3, photometric=2, rows_per_strip=2, data=rgb)
    return {
        "rgb-strips.tif": tiff_file([page]),
        "rgb-big-endian.tif": tiff_file([page], big_endian=True),
        "rgb-packbits.tif": tiff_file([dict(page, compression=32773)]),
        "rgb-deflate-tiles.tif": tiff_file([dict(page, compression=8, tile=16)]),
        "rgb-planar.tif": tiff_file([dict(page, planar=True)]),
        "rgba-unassociated.tif": tiff_file([dict(page, samples=4, extra=2,
                                                 data=lambda s, x, y: (colour(x, y) + (x * 25,))[s])]),
        "grey16.tif": tiff_file([dict(page, samples=1, bits=16, photometric=1,
                                      data=lambda s, x, y: x * 7000 + y)]),
        "grey16-alpha-tiles.tif": tiff_file([dict(page, samples=2, bits=16, photometric=1, extra=2, tile=16,
                                                  data=lambda s, x, y: (x * 7000, y * 9000)[s])]),
        "bilevel.tif": tiff_file([dict(page, samples=1, bits=1, photometric=0, data=lambda s, x, y: (x + y) & 1)]),
        "palette.tif": tiff_file([dict(page, samples=1, photometric=3, palette=[k * 257 for k in range(256)] * 3,
                                       data=lambda s, x, y: x * 20 + y)]),
        "two-pages.tif": tiff_file([page, dict(page, samples=1, photometric=1, data=lambda s, x, y: x * 20)]),
    }


def webps():
    kinds = {
        "lossy.webp": ["-pix_fmt", "yuv420p"],
        "lossless.webp": ["-lossless", "1"],
        "alpha.webp": ["-pix_fmt", "yuva420p"],
        "lossless-alpha.webp": ["-lossless", "1", "-pix_fmt", "bgra"],
        "animated.webp": ["-loop", "0"],
    }
    seeds = {}
    with tempfile.TemporaryDirectory() as folder:
        for name, options in kinds.items():
            path = os.path.join(folder, name)
            frames = "3" if name.startswith("animated") else "1"
            source = "testsrc2=s=12x8:r=5" + (",format=yuva420p,geq=lum='lum(X,Y)':a='X*20'" if "alpha" in name else "")
            subprocess.run(["ffmpeg", "-v", "error", "-nostdin", "-y", "-f", "lavfi", "-i", source,
                            "-frames:v", frames, "-c:v", "libwebp_anim" if frames == "3" else "libwebp",
                            *options, path], check=True)
            with open(path, "rb") as f:
                seeds[name] = f.read()
    return seeds


JPEG_KINDS = {
    "baseline420.jpg": [],
    "baseline444.jpg": ["-sample", "1x1"],
    "baseline422.jpg": ["-sample", "2x1"],
    "grey.jpg": ["-grayscale"],
    "progressive.jpg": ["-progressive"],
    "progressive-grey.jpg": ["-progressive", "-grayscale"],
    "arithmetic.jpg": ["-arithmetic"],
    "arithmetic-progressive.jpg": ["-arithmetic", "-progressive"],
    "restarts.jpg": ["-restart", "1B"],
    "optimised-q95.jpg": ["-optimize", "-quality", "95"],
}


def jpegs():
    seeds = {}
    with tempfile.TemporaryDirectory() as folder:
        source = os.path.join(folder, "source.ppm")
        with open(source, "wb") as f:
            f.write(ppm())
        for name, options in JPEG_KINDS.items():
            seeds[name] = subprocess.run(["cjpeg", *options, source], check=True,
                                         stdout=subprocess.PIPE).stdout
    return seeds


def with_exif(jpeg, orientation, big_endian):
    """`jpeg` with an APP1 segment of Exif data whose IFD0 holds a second tag and the orientation."""
    order = ">" if big_endian else "<"
    tiff = (b"MM" if big_endian else b"II") + struct.pack(order + "HI", 42, 8)
    tiff += struct.pack(order + "H", 2)
    tiff += struct.pack(order + "HHI", 0x010F, 2, 4) + b"Cam\0"
    tiff += struct.pack(order + "HHIHH", 0x0112, 3, 1, orientation, 0) + struct.pack(order + "I", 0)
    payload = b"Exif\0\0" + tiff
    return jpeg[:2] + b"\xff\xe1" + struct.pack(">H", len(payload) + 2) + payload + jpeg[2:]


def exif_jpegs(jpeg):
    return {"exif-6-be.jpg": with_exif(jpeg, 6, True), "exif-8-le.jpg": with_exif(jpeg, 8, False)}


SIXTEEN = [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128),
           (0, 128, 128), (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
           (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255)]


def jasc_texts():
    lines = ["JASC", "0100", "16"] + ["%d %d %d" % c for c in SIXTEEN]
    return {
        "sixteen-crlf.pal": "\r\n".join(lines).encode(),
        "sixteen-lf.pal": ("\n".join(lines) + "\n").encode(),
        "other-header.pal": "\r\n".join(["JASC-PAL", "0100", "256"] + lines[3:]).encode(),
        "spacing.pal": b"JASC\r\n0100\r\n3\r\n1 2 3 \r\n4  5 6\r\n7 8 9\r\n\r\n",
        "numbers.pal": b"1.5 2.5 -0.4\r\n1e2 +3 0x10\r\n",
        "red-256.pal": b"JASC\r\n0100\r\n1\r\n256 0 0",
        "not-a-number.pal": b"JASC\r\n0100\r\n1\r\n12 green 0",
    }


def palette_records():
    def record(colours):
        return struct.pack("<i", len(colours)) + b"".join(bytes((b, g, r, 7)) for r, g, b in colours)

    two = record(SIXTEEN) + record(SIXTEEN[:3])
    return {
        "at-start.bin": struct.pack("<i", 0) + record(SIXTEEN),
        "at-100.bin": struct.pack("<i", 100) + bytes(100) + record(SIXTEEN[:5]),
        "two-records.bin": struct.pack("<i", -1) + two,
        "count-4097-short.bin": struct.pack("<i", 0) + struct.pack("<i", 4097) + bytes(40),
        "count-4098.bin": struct.pack("<i", 0) + struct.pack("<i", 4098) + bytes(40),
    }


def compressor_lines():
    # The lines between the kept catalogue's head and its sum.
    mjpeg = b"4D4A5047 mjpeg\tMotion JPEG\tMotion JPEG, high quality\n"
    return {
        "none.txt": b"",
        "two.txt": mjpeg + b"31564646 ffv1\tFFV1\tFFV1, lossless\n",
        "unicode.txt": "4D4A5047 mjpeg\tBewegungs-JPEG \u00e9\tSch\u00f6n \u2014 gut\n".encode(),
        "twice.txt": mjpeg + mjpeg,
        "library.txt": b"library /nowhere\t1:2\n" + mjpeg,
        "fields.txt": b"4D4A5047 mjpeg\tM\n4D4A5047 mjpeg\t\tD\tE\n",
    }


SOUND_KINDS = {
    "mono.wav": ["-ac", "1"],
    "stereo-float.wav": ["-ac", "2", "-c:a", "pcm_f32le"],
    "stereo.flac": ["-ac", "2"],
    "mono.mp3": ["-ac", "1", "-c:a", "libmp3lame", "-b:a", "32k"],
    "stereo.ogg": ["-ac", "2", "-c:a", "libvorbis"],
    "mono.opus": ["-ac", "1", "-c:a", "libopus"],
    "stereo.m4a": ["-ac", "2", "-c:a", "aac", "-b:a", "32k"],
}


def sounds():
    seeds = {}
    with tempfile.TemporaryDirectory() as folder:
        for name, options in SOUND_KINDS.items():
            path = os.path.join(folder, name)
            subprocess.run(["ffmpeg", "-v", "error", "-nostdin", "-f", "lavfi", "-i",
                            "sine=frequency=440:sample_rate=48000:duration=0.05", *options,
                            "-map_metadata", "-1", "-fflags", "+bitexact", path], check=True)
            with open(path, "rb") as f:
                seeds[name] = f.read()
    return seeds


def write(folder, seeds):
    os.makedirs(folder, exist_ok=True)
    for name, data in seeds.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    out = sys.argv[1]
    write(os.path.join(out, "bmp_fuzzer"), bitmaps())
    pictures = jpegs()
    pictures.update(exif_jpegs(next(iter(pictures.values()))))
    pictures["rgb24.bmp"] = bitmaps()["rgb24.bmp"]
    pictures["drawing.png"] = png()
    write(os.path.join(out, "picture_fuzzer"), pictures)
    frames = {name: data for name, data in pictures.items() if name.endswith(".jpg")}
    baseline = frames["baseline420.jpg"]
    frames["comment.jpg"] = baseline[:2] + b"\xff\xfe\x00\x07hello" + baseline[2:]
    frames["trailing.jpg"] = baseline + b"\xff\xd9more"
    write(os.path.join(out, "jpeg_frame_fuzzer"), frames)
    write(os.path.join(out, "png_fuzzer"), pngs())
    write(os.path.join(out, "tiff_fuzzer"), tiffs())
    write(os.path.join(out, "webp_fuzzer"), webps())
    write(os.path.join(out, "jasc_fuzzer"), jasc_texts())
    write(os.path.join(out, "palette_record_fuzzer"), palette_records())
    write(os.path.join(out, "compressor_cache_fuzzer"), compressor_lines())
    write(os.path.join(out, "sound_fuzzer"), sounds())


if __name__ == "__main__":
    main()
