// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/platform/picture/PictureWriters.h"

#include "tests/support/TestEnvironment.h"

#include <QFile>
#include <QTemporaryFile>

#include <gtest/gtest.h>

#include <png.h>
#include <tiffio.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include <algorithm>
#include <map>

namespace picturewriter {

namespace {

// Encodes a pattern of 16-bit samples as PNG, TIFF and WebP bytes, and works out apart from the
// libraries which pixels a reader should get back. Png and PngPixels, like Tiff and TiffPixels,
// share the helpers that choose and reduce samples, so a change to one of those moves both the
// file and its expected pixels. On the writing side samples are reduced, packed into rows and
// handed to the library; on the expected side they are reduced, expanded to 8 bits and composed
// over black. PNG and WebP are built in memory, while TIFF goes through a temporary file.
void AppendBytes(png_structp png, png_bytep data, size_t length) {
    static_cast<QByteArray*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), qsizetype(length));
}
void FlushNothing(png_structp) {}

// The palette of a palette picture: the colours of the pattern's first pixels.
struct Palette {
    // The two vectors run in parallel: entry k of one belongs to entry k of the other, as PLTE and
    // tRNS pair them.
    std::vector<png_color> colours;
    std::vector<png_byte> alpha;
};

Palette PaletteOf(const Pattern& p, int bitDepth) {
    Palette palette;
    // A picture with fewer pixels than the depth has entries gives a shorter palette: 3 x 1 pixels
    // at 2 bits give 3 entries, not 4. Indices must therefore be taken modulo the real size.
    const int n = std::min(1 << bitDepth, p.width * p.height);
    for (int i = 0; i < n; ++i) {
        const int x = i % p.width, y = i / p.width;
        palette.colours.push_back({To8(p.At(x, y, 0)), To8(p.At(x, y, 1)), To8(p.At(x, y, 2))});
        palette.alpha.push_back(To8(p.At(x, y, 3)));
    }
    return palette;
}

// Spreads the entries over the picture, so a pixel seldom shows the pattern's colour at its own
// place. With 4 entries, (1, 0) gives 3 and (1, 1) gives 10 % 4 = 2. `entries` must not be 0.
int PaletteIndex(int x, int y, int entries) { return (x * 7 + y * 3) % entries; }

// A sample of `bits` bits, taken from the top of the 16-bit one.
unsigned Sample(uint16_t sample, int bits) {
    if (bits == 16) return sample;
    // Rounded, not cut: 255 becomes 1 here, where a shift by 8 would give 0.
    if (bits == 8) return To8(sample);
    return sample >> (16 - bits);
}
// That sample as the 8 bits a reader expands it to.
uint8_t Expanded(unsigned sample, int bits) {
    if (bits == 16) return To8(uint16_t(sample));
    // The division is exact for 1, 2, 4 and 8 bits, as 1, 3, 15 and 255 all divide 255: the 2-bit
    // sample 2 becomes 2 * 255 / 3 = 170.
    return uint8_t(sample * 255 / ((1u << bits) - 1));
}

// Packs samples of `bits` bits into bytes, high bits first, 16-bit ones big-endian (PNG's order).
void Pack(std::vector<uint8_t>& row, int& bitPosition, unsigned sample, int bits) {
    if (bits == 16) {
        row.push_back(uint8_t(sample >> 8));
        row.push_back(uint8_t(sample));
        return;
    }
    if (bits == 8) {
        row.push_back(uint8_t(sample));
        return;
    }
    // A new byte starts when the last one is full. The caller keeps `bitPosition` and must start a
    // row with 0, or back() would be called on an empty row.
    if (bitPosition == 0) row.push_back(0);
    // The 2-bit samples 3, 0, 2 are shifted by 6, 4 and 2 and give 0xC8; unused low bits stay 0. A
    // sample does not cross a byte, as 1, 2 and 4 divide 8.
    row.back() |= uint8_t(sample << (8 - bits - bitPosition));
    bitPosition = (bitPosition + bits) % 8;
}

}  // namespace

Pattern MakePattern(int width, int height, int seed, bool opaque) {
    Pattern p{width, height, {}};
    // The cast comes first so that the product is computed as size_t and not as int.
    p.rgba.resize(size_t(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint16_t* s = &p.rgba[(size_t(y) * width + x) * 4];
            // ^ binds more loosely than * and /, so the seed is mixed into the finished ramp. With
            // seed 0 the ramp runs from 0 to 65535 across the width; max() keeps a picture one
            // pixel wide from dividing by 0.
            s[0] = uint16_t(x * 65535 / std::max(1, width - 1) ^ (seed * 4099));
            // The sum may pass 65535; the cast wraps it modulo 65536.
            s[1] = uint16_t(y * 65535 / std::max(1, height - 1) + seed * 977 + x * 131);
            s[2] = uint16_t((x * 40503 + y * 30011 + seed * 12345) & 0xFFFF);
            // Without `opaque`, alpha climbs along the diagonals and wraps: with seed 0 it is 0 at
            // (0, 0), 9001 at (1, 0) and 72008 - 65536 = 6472 where x + y is 8.
            s[3] = opaque ? 65535 : uint16_t(((x + y) * 9001 + seed) & 0xFFFF);
        }
    return p;
}

uint32_t OverBlack(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    // Black adds nothing, so composing is a product with alpha; the 127 rounds it to nearest. 100
    // at alpha 129 is 12900 / 255 = 50.6 and gives 51.
    auto over = [a](unsigned c) { return (c * a + 127) / 255; };
    return over(r) << 16 | over(g) << 8 | over(b);
}

// Fits lossless WebP of the pattern too: the encoder may change the colours under alpha 0, but
// over black those pixels are 0 whatever their colour.
std::vector<uint32_t> Pixels8(const Pattern& p) {
    std::vector<uint32_t> pixels;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            pixels.push_back(OverBlack(To8(p.At(x, y, 0)), To8(p.At(x, y, 1)), To8(p.At(x, y, 2)),
                                       To8(p.At(x, y, 3))));
    return pixels;
}

QByteArray Png(const Pattern& p, const PngOptions& o) {
    QByteArray bytes;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // setjmp returns 0 at first, and again with another value when a later libpng call fails and
    // jumps back. It has to stand before the calls that may fail.
    if (setjmp(png_jmpbuf(png))) {
        ADD_FAILURE() << "libpng cannot write the test picture";
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &bytes, AppendBytes, FlushNothing);
    png_set_IHDR(png, info, png_uint_32(p.width), png_uint_32(p.height), o.bitDepth, o.colourType,
                 o.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // Capped at 8 bits, hence at 256 entries, since this runs for the other colour types too,
    // where the depth may be 16. PngPixels must build the same palette.
    const Palette palette = PaletteOf(p, std::min(o.bitDepth, 8));
    if (o.colourType == PNG_COLOR_TYPE_PALETTE) {
        // The palette is set before its alpha, which refers to its entries. An opaque pattern
        // gives alpha entries of 255.
        png_set_PLTE(png, info, palette.colours.data(), int(palette.colours.size()));
        png_set_tRNS(png, info, palette.alpha.data(), int(palette.alpha.size()), nullptr);
    }
    png_write_info(png, info);
    std::vector<std::vector<uint8_t>> rows(size_t(p.height));
    for (int y = 0; y < p.height; ++y) {
        std::vector<uint8_t>& row = rows[size_t(y)];
        // PNG rows begin on a byte boundary, so the bit position starts anew: 5 pixels of 2 bits
        // take 2 bytes, the last 6 bits being padding.
        int bit = 0;
        for (int x = 0; x < p.width; ++x) {
            switch (o.colourType) {
            case PNG_COLOR_TYPE_PALETTE:
                Pack(row, bit, unsigned(PaletteIndex(x, y, int(palette.colours.size()))), o.bitDepth);
                break;
            case PNG_COLOR_TYPE_GRAY: Pack(row, bit, Sample(p.At(x, y, 1), o.bitDepth), o.bitDepth); break;
            case PNG_COLOR_TYPE_GRAY_ALPHA:
                Pack(row, bit, Sample(p.At(x, y, 1), o.bitDepth), o.bitDepth);
                Pack(row, bit, Sample(p.At(x, y, 3), o.bitDepth), o.bitDepth);
                break;
            default:
                for (int c = 0; c < (o.colourType == PNG_COLOR_TYPE_RGBA ? 4 : 3); ++c)
                    Pack(row, bit, Sample(p.At(x, y, c), o.bitDepth), o.bitDepth);
            }
        }
    }
    std::vector<png_bytep> pointers;
    // Pointers are taken once the rows are filled, as growing a row may move its storage.
    for (auto& row : rows) pointers.push_back(row.data());
    // Takes the whole picture at once and makes the Adam7 passes itself, so interlaced pictures
    // need no code of their own here.
    png_write_image(png, pointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return bytes;
}

std::vector<uint32_t> PngPixels(const Pattern& p, const PngOptions& o) {
    const Palette palette = PaletteOf(p, std::min(o.bitDepth, 8));
    std::vector<uint32_t> pixels;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            // Goes through the same loss as the file: at 2 bits, 40000 is stored as 2 and read as
            // 170.
            const uint8_t grey = Expanded(Sample(p.At(x, y, 1), o.bitDepth), o.bitDepth);
            const uint8_t alpha = Expanded(Sample(p.At(x, y, 3), o.bitDepth), o.bitDepth);
            switch (o.colourType) {
            case PNG_COLOR_TYPE_PALETTE: {
                const int k = PaletteIndex(x, y, int(palette.colours.size()));
                const png_color c = palette.colours[size_t(k)];
                // Palette entries are 8-bit samples whatever the depth of the indices, so they are
                // not passed through Expanded.
                pixels.push_back(OverBlack(c.red, c.green, c.blue, palette.alpha[size_t(k)]));
                break;
            }
            case PNG_COLOR_TYPE_GRAY: pixels.push_back(OverBlack(grey, grey, grey, 255)); break;
            case PNG_COLOR_TYPE_GRAY_ALPHA: pixels.push_back(OverBlack(grey, grey, grey, alpha)); break;
            default: {
                uint8_t c[3];
                for (int k = 0; k < 3; ++k) c[k] = Expanded(Sample(p.At(x, y, k), o.bitDepth), o.bitDepth);
                pixels.push_back(OverBlack(c[0], c[1], c[2], o.colourType == PNG_COLOR_TYPE_RGBA ? alpha : 255));
            }
            }
        }
    return pixels;
}

namespace {

// The pattern's sample for TIFF page `page`: later pages are inverted.
unsigned TiffSample(const Pattern& p, int x, int y, int channel, int bits, int page) {
    // Inverted at 16 bits, before the reduction, so that one rule serves all depths.
    const uint16_t sample = page == 0 ? p.At(x, y, channel) : uint16_t(65535 - p.At(x, y, channel));
    if (bits == 1) return sample >= 32768 ? 1 : 0;
    return Sample(sample, bits);
}

// The pattern channel of TIFF sample `s` of `spp`: grey is green, and alpha comes last.
int ChannelOf(int s, int spp) {
    // For grey pictures, sample 0 reads channel 1 and sample 1 reads channel 3; with three or four
    // samples the numbers agree already.
    if (spp <= 2) return s == 0 ? 1 : 3;
    return s;
}

}  // namespace

QByteArray Tiff(const Pattern& p, const TiffOptions& o) {
    // Opened and closed just to reserve a unique name, since libtiff opens the file by path. The
    // file is removed when `file` goes out of scope, after the bytes are read.
    QTemporaryFile file(testenv::Sandbox() + QStringLiteral("/XXXXXX.tif"));
    EXPECT_TRUE(file.open());
    file.close();
    TIFF* tiff = TIFFOpen(QFile::encodeName(file.fileName()).constData(), "w");
    EXPECT_NE(tiff, nullptr);
    const int spp = o.samplesPerPixel, bits = o.bitsPerSample;
    // The tags are set again for each page, because TIFFWriteDirectory starts an empty directory.
    // They must precede the page's pixel data.
    for (int page = 0; page < o.pages; ++page) {
        TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, uint32_t(p.width));
        TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, uint32_t(p.height));
        TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, uint16_t(bits));
        TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, uint16_t(spp));
        // White-is-zero changes this tag and not the stored samples; TiffPixels inverts the grey
        // instead.
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC,
                     spp >= 3 ? PHOTOMETRIC_RGB : o.whiteIsZero ? PHOTOMETRIC_MINISWHITE : PHOTOMETRIC_MINISBLACK);
        TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, o.planar ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
        TIFFSetField(tiff, TIFFTAG_COMPRESSION, uint16_t(o.compression));
        // The quality tag belongs to the JPEG codec and is known once the compression has been
        // set.
        if (o.compression == COMPRESSION_JPEG) TIFFSetField(tiff, TIFFTAG_JPEGQUALITY, 95);
        if (spp == 2 || spp == 4) {
            // Unassociated: the colours are stored as they are, not multiplied by alpha.
            const uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
            TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, extra);
        }
        if (o.pages > 1) {
            TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
            TIFFSetField(tiff, TIFFTAG_PAGENUMBER, uint16_t(page), uint16_t(o.pages));
        }
        // Colour with alpha is 4 planes of 1 sample when planar, otherwise 1 plane of 4
        // interleaved samples. Thus in `plane + k` one of the two is 0.
        const int planes = o.planar ? spp : 1, perPlane = o.planar ? 1 : spp;
        // Each plane as whole rows of packed samples.
        auto planeRow = [&](int plane, int y) {
            std::vector<uint8_t> row;
            int bit = 0;
            for (int x = 0; x < p.width; ++x)
                for (int k = 0; k < perPlane; ++k) {
                    const unsigned v = TiffSample(p, x, y, ChannelOf(plane + k, spp), bits, page);
                    if (bits == 16) {
                        row.push_back(uint8_t(v));  // native (little-endian) order for libtiff
                        row.push_back(uint8_t(v >> 8));
                    } else {
                        Pack(row, bit, v, bits);
                    }
                }
            return row;
        };
        if (o.tileSide > 0) {
            TIFFSetField(tiff, TIFFTAG_TILEWIDTH, uint32_t(o.tileSide));
            TIFFSetField(tiff, TIFFTAG_TILELENGTH, uint32_t(o.tileSide));
            // Bytes of one pixel within a plane: 16-bit interleaved colour gives 2 * 3 = 6. The
            // division gives 0 below 8 bits, so tiles call for 8- or 16-bit samples.
            const size_t sampleBytes = size_t(bits) / 8 * size_t(perPlane);
            std::vector<uint8_t> tile(size_t(TIFFTileSize(tiff)));
            for (int plane = 0; plane < planes; ++plane)
                for (int ty = 0; ty < p.height; ty += o.tileSide)
                    for (int tx = 0; tx < p.width; tx += o.tileSide) {
                        // Tiles at the right and bottom edges are partly filled; clearing keeps
                        // the previous tile's samples out of their padding.
                        std::fill(tile.begin(), tile.end(), 0);
                        for (int y = ty; y < std::min(p.height, ty + o.tileSide); ++y) {
                            const std::vector<uint8_t> row = planeRow(plane, y);
                            // With width 20 and side 16, the second tile takes 4 pixels of a row,
                            // yet its rows still lie 16 pixels apart.
                            const int n = std::min(o.tileSide, p.width - tx);
                            std::copy_n(row.begin() + ptrdiff_t(size_t(tx) * sampleBytes), size_t(n) * sampleBytes,
                                        tile.begin() + ptrdiff_t(size_t(y - ty) * size_t(o.tileSide) * sampleBytes));
                        }
                        EXPECT_GE(TIFFWriteTile(tiff, tile.data(), uint32_t(tx), uint32_t(ty), 0, uint16_t(plane)), 0);
                    }
        } else {
            TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, uint32_t(o.rowsPerStrip));
            // One plane is finished before the next, with rows in rising order, because compressed
            // strips cannot be written at random.
            for (int plane = 0; plane < planes; ++plane)
                for (int y = 0; y < p.height; ++y) {
                    std::vector<uint8_t> row = planeRow(plane, y);
                    EXPECT_EQ(TIFFWriteScanline(tiff, row.data(), uint32_t(y), uint16_t(plane)), 1);
                }
        }
        TIFFWriteDirectory(tiff);
    }
    // Closing flushes libtiff's output, so it must come before the file is read back.
    TIFFClose(tiff);
    QFile written(file.fileName());
    EXPECT_TRUE(written.open(QIODevice::ReadOnly));
    return written.readAll();
}

// Describes the first page. For JPEG these are the samples before compression, so a comparison
// needs a tolerance.
std::vector<uint32_t> TiffPixels(const Pattern& p, const TiffOptions& o) {
    std::vector<uint32_t> pixels;
    const int spp = o.samplesPerPixel, bits = o.bitsPerSample;
    auto eight = [&](int x, int y, int channel) {
        return Expanded(TiffSample(p, x, y, channel, bits, 0), bits);
    };
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const uint8_t alpha = spp == 2 || spp == 4 ? eight(x, y, 3) : 255;
            if (spp <= 2) {
                // Inverted after expansion: a 1-bit sample of 1 expands to 255 and is read as
                // black.
                const uint8_t grey = o.whiteIsZero ? uint8_t(255 - eight(x, y, 1)) : eight(x, y, 1);
                pixels.push_back(OverBlack(grey, grey, grey, alpha));
            } else {
                pixels.push_back(OverBlack(eight(x, y, 0), eight(x, y, 1), eight(x, y, 2), alpha));
            }
        }
    return pixels;
}

namespace {
std::vector<uint8_t> Rgba8(const Pattern& p) {
    std::vector<uint8_t> rgba;
    for (uint16_t sample : p.rgba) rgba.push_back(To8(sample));
    return rgba;
}
}  // namespace

QByteArray Webp(const Pattern& p, bool lossless, float quality) {
    const std::vector<uint8_t> rgba = Rgba8(p);
    uint8_t* out = nullptr;
    // The encoder allocates `out` and returns 0 on failure. The stride is 4 bytes a pixel, and
    // `quality` matters for the lossy call alone.
    const size_t size = lossless ? WebPEncodeLosslessRGBA(rgba.data(), p.width, p.height, p.width * 4, &out)
                                 : WebPEncodeRGBA(rgba.data(), p.width, p.height, p.width * 4, quality, &out);
    // QByteArray copies the bytes, so the encoder's buffer can be freed next.
    QByteArray bytes(reinterpret_cast<const char*>(out), qsizetype(size));
    WebPFree(out);
    return bytes;
}

QByteArray AnimatedWebp(const Pattern& p, int frames) {
    WebPAnimEncoderOptions options;
    WebPAnimEncoderOptionsInit(&options);
    WebPAnimEncoder* encoder = WebPAnimEncoderNew(p.width, p.height, &options);
    WebPConfig config;
    WebPConfigInit(&config);
    config.lossless = 1;
    for (int k = 0; k < frames; ++k) {
        // Later frames use seeds from 2 up and are opaque, whatever the alpha of the first.
        const Pattern frame = k == 0 ? p : MakePattern(p.width, p.height, k + 1, true);
        std::vector<uint8_t> rgba = Rgba8(frame);
        WebPPicture picture;
        WebPPictureInit(&picture);
        // Set before the import, which then fills the ARGB buffer that lossless coding works on,
        // not YUV planes.
        picture.use_argb = 1;
        picture.width = p.width;
        picture.height = p.height;
        WebPPictureImportRGBA(&picture, rgba.data(), p.width * 4);
        EXPECT_TRUE(WebPAnimEncoderAdd(encoder, &picture, k * 100, &config));
        WebPPictureFree(&picture);
    }
    // A null picture marks the end and so gives the last frame its duration: 3 frames start at 0,
    // 100 and 200 ms and end at 300.
    WebPAnimEncoderAdd(encoder, nullptr, frames * 100, nullptr);
    WebPData data;
    WebPDataInit(&data);
    EXPECT_TRUE(WebPAnimEncoderAssemble(encoder, &data));
    QByteArray bytes(reinterpret_cast<const char*>(data.bytes), qsizetype(data.size));
    WebPDataClear(&data);
    WebPAnimEncoderDelete(encoder);
    return bytes;
}

// A failed assertion returns from this function but not from the calling test, which runs on.
void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

}  // namespace picturewriter
