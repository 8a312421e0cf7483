// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// JPEG files made byte by byte with libjpeg-turbo's encoder, in every coding the reader must
// take (grey, YCbCr, CMYK; sequential or progressive; Huffman or arithmetic), and the hostile
// changes made to them: a declared size larger than the data, data cut short.

#include <QByteArray>

#include <cstdint>
#include <functional>

namespace jpegfixture {

struct Options {
    int width = 16;
    int height = 12;
    int components = 3;  // 1 grey, 3 RGB (stored as YCbCr), 4 CMYK (stored as Adobe writes it)
    bool progressive = false;
    bool arithmetic = false;
    int quality = 90;
    // The sampling of the first of three components and of the other two: 2 x 2 and 1 x 1 is
    // 4:2:0.
    int lumaH = 2;
    int lumaV = 2;
    int chromaH = 1;
    int chromaV = 1;
    // A restart marker every this many rows of blocks (0: none).
    int restartRows = 0;
};

// Component c of pixel (x, y), 0 to 255: red, green, blue, or cyan, magenta, yellow, black.
using Sample = std::function<uint8_t(int x, int y, int c)>;

QByteArray Encode(const Options& options, const Sample& sample);
// A test pattern that differs in every pixel and component.
uint8_t Pattern(int x, int y, int c);

// The same file with its frame header declaring `width` x `height`.
QByteArray DeclaringSize(QByteArray jpeg, int width, int height);
// The offset just past the first scan's header, where the coded data starts.
qsizetype FirstScanData(const QByteArray& jpeg);

// The payload of an Exif APP1 segment ("Exif\0\0", a TIFF header in the given byte order and
// IFD0) whose one entry is the orientation tag with `orientation`.
QByteArray ExifPayload(int orientation, bool bigEndian = false);
// `jpeg` with an APP1 segment of `payload` right after its start-of-image marker.
QByteArray WithApp1(const QByteArray& jpeg, const QByteArray& payload);

// `jpeg` from its start to its end marker, its APP0 to APP15 and comment segments cut out
// (each segment before the scan walked by its length).
QByteArray WithoutApplicationSegments(const QByteArray& jpeg);

}  // namespace jpegfixture
