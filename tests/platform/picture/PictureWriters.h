// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Writers of PNG, TIFF and WebP test pictures through the libraries themselves, so that a test
// can make every variant its reader must take (bit depths, palettes, alpha, interlacing, tiles,
// compressions, pages, animation) from one pattern whose pixels it knows.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

namespace picturewriter {

// A pattern of 16-bit red, green, blue and alpha samples: every test picture is drawn from it.
struct Pattern {
    int width = 0;
    int height = 0;
    std::vector<uint16_t> rgba;  // four samples a pixel, rows top-down

    uint16_t At(int x, int y, int channel) const { return rgba[(size_t(y) * width + x) * 4 + channel]; }
};

// A pattern whose samples differ from pixel to pixel and in their low bytes; `seed` makes
// another one. `opaque`: alpha is full everywhere.
Pattern MakePattern(int width, int height, int seed = 0, bool opaque = true);

// A sample reduced to 8 bits with rounding.
inline uint8_t To8(uint16_t sample) { return uint8_t((uint32_t(sample) * 255 + 32767) / 65535); }
// The device pixel (0x00RRGGBB) of 8-bit samples composed over black.
uint32_t OverBlack(uint8_t r, uint8_t g, uint8_t b, uint8_t a);

struct PngOptions {
    int colourType = 2;  // PNG_COLOR_TYPE_RGB
    int bitDepth = 8;
    bool interlaced = false;
};
// The pattern as a PNG file; grey pictures take the green samples, palette pictures a palette
// of the first 256 distinct colours (and their alpha, as a tRNS chunk, when not opaque).
QByteArray Png(const Pattern& pattern, const PngOptions& options);
// The device pixels a reader must give for Png(pattern, options).
std::vector<uint32_t> PngPixels(const Pattern& pattern, const PngOptions& options);

struct TiffOptions {
    int compression = 1;  // COMPRESSION_NONE
    int bitsPerSample = 8;
    int samplesPerPixel = 3;  // 1 grey, 2 grey and alpha, 3 colour, 4 colour and alpha
    bool planar = false;      // samples in planes of their own
    int tileSide = 0;         // tiles of this side, or strips when 0
    int rowsPerStrip = 4;
    int pages = 1;            // the later pages draw the pattern inverted
    bool whiteIsZero = false;  // grey samples count from white
};
QByteArray Tiff(const Pattern& pattern, const TiffOptions& options);
std::vector<uint32_t> TiffPixels(const Pattern& pattern, const TiffOptions& options);

// WebP of the pattern's 8-bit samples: lossless or at `quality`, with alpha when not opaque.
QByteArray Webp(const Pattern& pattern, bool lossless, float quality = 90);
// An animation of `frames` pictures: the first is the pattern, the others other patterns.
QByteArray AnimatedWebp(const Pattern& pattern, int frames);
// The device pixels of the pattern's 8-bit samples over black.
std::vector<uint32_t> Pixels8(const Pattern& pattern);

// Writes `bytes` as `path`.
void WriteFile(const QString& path, const QByteArray& bytes);

}  // namespace picturewriter
