// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/platform/picture/JpegFixtures.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

namespace jpegfixture {

// Builds small JPEG files in memory and edits their bytes, so that a reader can be tested on files
// whose content is known. Encode drives libjpeg through a whole compression, taking each component
// from a callback, and returns the finished file. The other functions work on such bytes: they
// patch the declared size, find where coded data begins, or add and drop segments before the first
// scan. They share no state, and each returns a new array or an offset, leaving the caller's bytes
// as they were.
QByteArray Encode(const Options& options, const Sample& sample) {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr errors{};
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = JDIMENSION(options.width);
    cinfo.image_height = JDIMENSION(options.height);
    cinfo.input_components = options.components;
    cinfo.in_color_space = options.components == 1 ? JCS_GRAYSCALE
                           : options.components == 4 ? JCS_CMYK
                                                     : JCS_RGB;
    // Needs the input colour space and component count set above, and overwrites sampling, quality
    // and coding settings, so every choice from the options has to come after it.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, options.quality, TRUE);
    cinfo.arith_code = options.arithmetic ? TRUE : FALSE;
    if (options.components == 3) {
        cinfo.comp_info[0].h_samp_factor = options.lumaH;
        cinfo.comp_info[0].v_samp_factor = options.lumaV;
        for (int c = 1; c < 3; ++c) {
            cinfo.comp_info[c].h_samp_factor = options.chromaH;
            cinfo.comp_info[c].v_samp_factor = options.chromaV;
        }
    }
    cinfo.restart_in_rows = options.restartRows;
    if (options.progressive) jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<JSAMPLE> row(size_t(options.width) * size_t(options.components));
    while (cinfo.next_scanline < cinfo.image_height) {
        const int y = int(cinfo.next_scanline);
        for (int x = 0; x < options.width; ++x)
            for (int c = 0; c < options.components; ++c)
                row[size_t(x * options.components + c)] = sample(x, y, c);
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    // The library allocated this buffer with malloc and leaves it to the caller, so the bytes are
    // copied out before the free below.
    QByteArray bytes(reinterpret_cast<const char*>(buffer), qsizetype(size));
    jpeg_destroy_compress(&cinfo);
    std::free(buffer);
    return bytes;
}

uint8_t Pattern(int x, int y, int c) { return uint8_t(x * 37 + y * 11 + c * 71); }

// Returns an empty array when no frame header is found. The coded data stays untouched, so only
// the declared size changes.
QByteArray DeclaringSize(QByteArray jpeg, int width, int height) {
    // The frame header (SOF0 to SOF15 but not DHT, JPG or DAC) holds the height, then the width.
    for (qsizetype i = 2; i + 9 < jpeg.size(); ++i) {
        const auto marker = uint8_t(jpeg[i + 1]);
        if (uint8_t(jpeg[i]) == 0xFF && marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 &&
            marker != 0xC8 && marker != 0xCC) {
            // Both sizes are 16-bit, high byte first: a width of 8193 is 0x2001, stored as 0x20,
            // 0x01.
            jpeg[i + 5] = char(height >> 8);
            jpeg[i + 6] = char(height);
            jpeg[i + 7] = char(width >> 8);
            jpeg[i + 8] = char(width);
            return jpeg;
        }
    }
    return {};
}

qsizetype FirstScanData(const QByteArray& jpeg) {
    const qsizetype sos = jpeg.indexOf("\xFF\xDA");
    if (sos < 0) return -1;
    const int length = (uint8_t(jpeg[sos + 2]) << 8) | uint8_t(jpeg[sos + 3]);
    // The length counts its own two bytes but not the marker's two. A one-component scan header
    // has length 8, so its data starts 10 bytes after the marker.
    return sos + 2 + length;
}

QByteArray ExifPayload(int orientation, bool bigEndian) {
    QByteArray tiff;
    const auto put16 = [&](int value) {
        const char high = char((value >> 8) & 0xFF), low = char(value & 0xFF);
        tiff.append(bigEndian ? high : low).append(bigEndian ? low : high);
    };
    const auto put32 = [&](uint32_t value) {
        put16(bigEndian ? int(value >> 16) : int(value & 0xFFFF));
        put16(bigEndian ? int(value & 0xFFFF) : int(value >> 16));
    };
    tiff.append(bigEndian ? "MM" : "II");
    put16(42);
    put32(8);       // IFD0 right after the header
    put16(1);       // one entry:
    put16(0x0112);  // orientation,
    put16(3);       // a SHORT,
    put32(1);       // one of them,
    put16(orientation);
    // A SHORT sits in the first two bytes of the four-byte value field in either byte order, so
    // the padding follows it: orientation 6 gives 06 00 00 00 or 00 06 00 00.
    put16(0);
    put32(0);  // no next directory
    return QByteArray("Exif\0\0", 6) + tiff;
}

QByteArray WithApp1(const QByteArray& jpeg, const QByteArray& payload) {
    // The segment length includes these two bytes, so a payload may hold at most 65,533. The 32
    // bytes from ExifPayload give 34, stored as 00 22.
    const qsizetype length = payload.size() + 2;
    QByteArray segment("\xFF\xE1", 2);
    segment.append(char((length >> 8) & 0xFF)).append(char(length & 0xFF)).append(payload);
    return jpeg.left(2) + segment + jpeg.mid(2);
}

QByteArray WithoutApplicationSegments(const QByteArray& jpeg) {
    QByteArray kept = jpeg.left(2);
    qsizetype at = 2;
    while (at + 4 <= jpeg.size() && uint8_t(jpeg[at + 1]) != 0xDA) {
        const auto marker = uint8_t(jpeg[at + 1]);
        const qsizetype length = (uint8_t(jpeg[at + 2]) << 8) | uint8_t(jpeg[at + 3]);
        if ((marker < 0xE0 || marker > 0xEF) && marker != 0xFE) kept += jpeg.mid(at, 2 + length);
        at += 2 + length;
    }
    const qsizetype end = jpeg.lastIndexOf("\xFF\xD9");
    // From the first scan header on, bytes are copied unparsed, since coded data has no lengths to
    // walk by. Anything after the last end marker is dropped.
    return kept + jpeg.mid(at, end + 2 - at);
}

}  // namespace jpegfixture
