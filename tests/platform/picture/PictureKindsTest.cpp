// SPDX-License-Identifier: GPL-3.0-or-later
// The PNG, TIFF and WebP readers on the variants their libraries write, checked pixel by pixel
// against the pattern each picture was drawn from, and on hostile files of each kind: cut short,
// declaring sizes over the limit, bombs, pipes, a run that stops. Every failure is a message.
#include "platform/core/LargeBlocks.h"
#include "platform/picture/PictureDecoding.h"
#include "platform/picture/PictureFailures.h"
#include "platform/picture/PictureFile.h"
#include "platform/picture/PictureMemoryBudget.h"
#include "platform/picture/PictureSource.h"
#include "tests/platform/picture/HostileFixtures.h"
#include "tests/platform/picture/PictureWriters.h"
#include "tests/support/TestEnvironment.h"

#include <QFile>

#include <gtest/gtest.h>

#include <png.h>
#include <tiffio.h>
#include <webp/decode.h>
#include <zlib.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <thread>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace gdi = platform::gdi;
namespace picture = platform::picture;
using namespace picturewriter;
#ifdef Q_OS_UNIX
using hostilefixture::PeakMemory;
#endif

namespace {

// One decoding as the tests see it. After a failure the size stays 0 x 0 and the pixels empty, and
// only the reason tells what happened.
struct Decoded {
    // Rows from the top, packed without the bitmap's padding, so pixel (x, y) is at y * width + x
    // and can be compared index by index with a pattern's expected pixels.
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    QString reason;
};

// Decodes from memory and copies the pixels out, so that no test has a bitmap to free. A picture
// that decodes is also put through DecodePictureSize, which makes each successful decoding here a
// check that both readers agree on the size. A null `abandon` means a decoding that nothing stops.
Decoded Decode(const QByteArray& bytes, const std::atomic<bool>* abandon = nullptr) {
    Decoded d;
    const auto source = picture::PictureSource::FromMemory(reinterpret_cast<const uint8_t*>(bytes.constData()),
                                                           size_t(bytes.size()));
    gdi::HBITMAP b = picture::DecodePicture(*source, &d.reason, abandon);
    if (b == nullptr) return d;
    gdi::BITMAP info{};
    gdi::GetObject(b, &info);
    d.width = info.bmWidth;
    d.height = info.bmHeight;
    int32_t stride = 0;
    const uint32_t* p = gdi::BitmapPixels32(b, &stride);
    d.pixels.reserve(size_t(d.width) * size_t(d.height));
    // The stride counts pixels, not bytes, because it is added to a uint32_t pointer. Only `width`
    // of them are taken from each row, which leaves out whatever padding follows.
    for (int y = 0; y < d.height; ++y) d.pixels.insert(d.pixels.end(), p + size_t(y) * stride, p + size_t(y) * stride + d.width);
    gdi::DeleteObject(b);
    int32_t w = 0, h = 0;
    QString sizeReason;
    // A source of its own for the size, so the answer cannot depend on how far the decoding has
    // read the first one.
    const auto again = picture::PictureSource::FromMemory(reinterpret_cast<const uint8_t*>(bytes.constData()),
                                                          size_t(bytes.size()));
    // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function returning
    // Decoded cannot do.
    EXPECT_TRUE(picture::DecodePictureSize(*again, &w, &h, &sizeReason)) << sizeReason.toStdString();
    EXPECT_EQ(w, d.width);
    EXPECT_EQ(h, d.height);
    return d;
}

// The largest difference of any channel, and where it is.
int WorstDifference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, size_t* at = nullptr) {
    int worst = 0;
    // Stops at the shorter of the two, so a difference in length goes unnoticed here;
    // ExpectPicture compares the sizes first.
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        for (int shift = 0; shift < 24; shift += 8) {
            const int d = std::abs(int((a[i] >> shift) & 0xFF) - int((b[i] >> shift) & 0xFF));
            // Must come before `worst` is raised, or the comparison would never hold. Being
            // strict, it keeps the first of equals: differences of 3, 7, 7 leave `at` on the
            // second pixel. When nothing differs `at` is not written, so callers set it
            // beforehand.
            if (d > worst && at != nullptr) *at = i;
            worst = std::max(worst, d);
        }
    return worst;
}

// The average over the three colour channels of all pixels, for lossy coders, where single pixels
// may be far off while the picture as a whole is close. `a` must not be empty, since its size is
// the divisor, and `b` must have at least as many pixels.
double MeanDifference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i)
        for (int shift = 0; shift < 24; shift += 8)
            sum += std::abs(int((a[i] >> shift) & 0xFF) - int((b[i] >> shift) & 0xFF));
    return sum / (3.0 * double(a.size()));
}

// Decodes the bytes and holds them against `expected`, channel by channel, allowing `tolerance`
// steps of 255. A failed ASSERT leaves only this function: the calling test goes on with its next
// picture, which is why callers name each one with SCOPED_TRACE.
void ExpectPicture(const QByteArray& bytes, const Pattern& p, const std::vector<uint32_t>& expected,
                   int tolerance = 0) {
    const Decoded d = Decode(bytes);
    ASSERT_TRUE(d.reason.isEmpty()) << d.reason.toStdString();
    // The sizes are settled before the pixels: with a wrong width every row after the first would
    // be shifted, and the reported pixel would mean nothing.
    ASSERT_EQ(d.width, p.width);
    ASSERT_EQ(d.height, p.height);
    size_t at = 0;
    const int worst = WorstDifference(d.pixels, expected, &at);
    EXPECT_LE(worst, tolerance) << "pixel " << at << ": " << std::hex << d.pixels[at] << " for " << expected[at];
}


}  // namespace

TEST(PngPictures, EveryColourTypeDepthAndInterlacingExpandsToThePattern) {
    const struct {
        const char* name;
        int type, depth;
        // Whether the pattern is drawn without translucency. The kinds that carry no alpha need
        // it; the palette appears both ways at depth 8.
        bool opaque;
    } kinds[] = {
        {"colour", PNG_COLOR_TYPE_RGB, 8, true},         {"colour 16", PNG_COLOR_TYPE_RGB, 16, true},
        {"alpha", PNG_COLOR_TYPE_RGBA, 8, false},        {"alpha 16", PNG_COLOR_TYPE_RGBA, 16, false},
        {"grey 1", PNG_COLOR_TYPE_GRAY, 1, true},        {"grey 2", PNG_COLOR_TYPE_GRAY, 2, true},
        {"grey 4", PNG_COLOR_TYPE_GRAY, 4, true},        {"grey 8", PNG_COLOR_TYPE_GRAY, 8, true},
        {"grey 16", PNG_COLOR_TYPE_GRAY, 16, true},      {"grey alpha", PNG_COLOR_TYPE_GRAY_ALPHA, 8, false},
        {"grey alpha 16", PNG_COLOR_TYPE_GRAY_ALPHA, 16, false},
        {"palette 1", PNG_COLOR_TYPE_PALETTE, 1, false}, {"palette 2", PNG_COLOR_TYPE_PALETTE, 2, false},
        {"palette 4", PNG_COLOR_TYPE_PALETTE, 4, false}, {"palette 8", PNG_COLOR_TYPE_PALETTE, 8, false},
        {"palette 8 opaque", PNG_COLOR_TYPE_PALETTE, 8, true},
    };
    // Sixteen kinds, each plain and interlaced: 32 pictures.
    for (const bool interlaced : {false, true})
        for (const auto& kind : kinds) {
            SCOPED_TRACE(std::string(kind.name) + (interlaced ? " interlaced" : ""));
            // 37 pixels do not fill whole bytes at the small depths: at 1 bit they take 4 bytes
            // and 5 bits, at 4 bits 18 and a half bytes. Neither side is a multiple of 8, so the
            // interlacing passes end unevenly too.
            const Pattern p = MakePattern(37, 23, 1, kind.opaque);
            const PngOptions options{kind.type, kind.depth, interlaced};
            // The expected pixels are derived from the same options as the file, since a shallow
            // depth or a grey kind cannot hold the pattern's full colours.
            ExpectPicture(Png(p, options), p, PngPixels(p, options));
        }
}

TEST(PngPictures, SixteenBitSamplesRoundToTheNearestEightBitValue) {
    // 0x00FF is 0.99 of 255ths: 1; 0xFF00 is 254.0: 254. Keeping the high byte gives 0 and 255.
    Pattern p = MakePattern(2, 1);
    // The pattern keeps four 16-bit samples for each pixel, so index 4 + c is the second pixel's
    // channel. Alpha is left as it was, because the RGB kind does not store it.
    for (int c = 0; c < 3; ++c) {
        p.rgba[size_t(c)] = 0x00FF;
        p.rgba[size_t(4 + c)] = 0xFF00;
    }
    const Decoded d = Decode(Png(p, {PNG_COLOR_TYPE_RGB, 16, false}));
    ASSERT_EQ(d.pixels.size(), 2u) << d.reason.toStdString();
    EXPECT_EQ(d.pixels[0], 0x010101u);
    EXPECT_EQ(d.pixels[1], 0xFEFEFEu);
}

TEST(TiffPictures, EveryLayoutAndSampleKindGivesThePattern) {
    const struct {
        const char* name;
        // In order: compression, bits per sample, samples per pixel, separate planes, tile side (0
        // for strips), rows per strip, pages, and whether grey counts from white.
        TiffOptions options;
    } layouts[] = {
        {"strips", {COMPRESSION_NONE, 8, 3, false, 0, 4, 1}},
        {"one strip", {COMPRESSION_NONE, 8, 3, false, 0, 1000, 1}},
        {"tiles", {COMPRESSION_NONE, 8, 3, false, 16, 0, 1}},
        {"deflated tiles", {COMPRESSION_ADOBE_DEFLATE, 8, 3, false, 32, 0, 1}},
        {"planes", {COMPRESSION_NONE, 8, 3, true, 0, 5, 1}},
        {"tiled planes", {COMPRESSION_LZW, 8, 3, true, 16, 0, 1}},
        {"colour 16", {COMPRESSION_NONE, 16, 3, false, 0, 4, 1}},
        {"alpha", {COMPRESSION_NONE, 8, 4, false, 0, 4, 1}},
        {"alpha 16", {COMPRESSION_ADOBE_DEFLATE, 16, 4, false, 0, 4, 1}},
        {"grey", {COMPRESSION_NONE, 8, 1, false, 0, 4, 1}},
        {"grey 16", {COMPRESSION_NONE, 16, 1, false, 0, 4, 1}},
        {"grey 16 tiles", {COMPRESSION_LZW, 16, 1, false, 16, 0, 1}},
        {"grey alpha 16", {COMPRESSION_NONE, 16, 2, false, 0, 3, 1}},
        {"grey alpha", {COMPRESSION_NONE, 8, 2, false, 0, 4, 1}},
        {"grey from white", {COMPRESSION_NONE, 8, 1, false, 0, 4, 1, true}},
        {"grey from white in tiles", {COMPRESSION_LZW, 8, 1, false, 16, 0, 1, true}},
        {"colour in tiles with alpha", {COMPRESSION_LZW, 8, 4, false, 16, 0, 1}},
        {"bilevel", {COMPRESSION_NONE, 1, 1, false, 0, 4, 1}},
        {"three pages: the first", {COMPRESSION_LZW, 8, 3, false, 0, 4, 3}},
    };
    // 45 x 35 leaves partial pieces at the edges: tiles of 16 end with 13 columns and 3 rows in
    // use, and strips of 4 rows end with one of 3. A reader that copied whole tiles or strips
    // would overrun the picture.
    const Pattern opaque = MakePattern(45, 35, 2, true), translucent = MakePattern(45, 35, 2, false);
    for (const auto& layout : layouts) {
        SCOPED_TRACE(layout.name);
        // An even number of samples means that the last one is alpha: 2 is grey with alpha, 4
        // colour with alpha. Files with 1 or 3 samples have nowhere to keep it and are drawn from
        // the opaque pattern.
        const Pattern& p = layout.options.samplesPerPixel % 2 == 0 ? translucent : opaque;
        ExpectPicture(Tiff(p, layout.options), p, TiffPixels(p, layout.options));
    }
}

TEST(TiffPictures, EveryCompressionLibtiffReadsAndWrites) {
    const Pattern p = MakePattern(64, 40, 3, true);
    const struct {
        int compression;
        int bits;
        // How far a channel may be off. Only JPEG loses anything; every other coding must give
        // back exactly what was written.
        int tolerance;
    } codings[] = {
        {COMPRESSION_NONE, 8, 0},       {COMPRESSION_LZW, 8, 0},     {COMPRESSION_ADOBE_DEFLATE, 8, 0},
        {COMPRESSION_DEFLATE, 8, 0},    {COMPRESSION_PACKBITS, 8, 0}, {COMPRESSION_LZMA, 8, 0},
        {COMPRESSION_ZSTD, 8, 0},       {COMPRESSION_JPEG, 8, 24},   {COMPRESSION_CCITTRLE, 1, 0},
        {COMPRESSION_CCITTFAX3, 1, 0},  {COMPRESSION_CCITTFAX4, 1, 0},
    };
    int tried = 0;
    for (const auto& coding : codings) {
        // Some codecs are optional when libtiff is built, so one that is absent is passed over and
        // not failed. This also comes before the name is read below, since TIFFFindCODEC gives
        // null for a scheme it does not know.
        if (!TIFFIsCODECConfigured(uint16_t(coding.compression))) continue;
        SCOPED_TRACE(TIFFFindCODEC(uint16_t(coding.compression))->name);
        // The CCITT codings hold one bit per pixel, so they get a single grey sample and the
        // others three. Eight rows per strip cut the 40 rows into five strips, so each coding has
        // to start afresh several times.
        const TiffOptions options{coding.compression, coding.bits, coding.bits == 1 ? 1 : 3, false, 0, 8, 1};
        ExpectPicture(Tiff(p, options), p, TiffPixels(p, options), coding.tolerance);
        ++tried;
    }
    // Keeps the test from passing with nearly everything skipped: at least six of the eleven
    // codings must really have run.
    EXPECT_GE(tried, 6);
}

TEST(WebpPictures, LossyLosslessAlphaAndAnimatedGiveThePattern) {
    const Pattern opaque = MakePattern(40, 30, 4, true), translucent = MakePattern(40, 30, 4, false);
    {
        SCOPED_TRACE("lossless");
        ExpectPicture(Webp(opaque, true), opaque, Pixels8(opaque));
    }
    {
        // libwebp multiplies by alpha in its own rounding.
        SCOPED_TRACE("lossless alpha");
        ExpectPicture(Webp(translucent, true), translucent, Pixels8(translucent), 1);
    }
    {
        SCOPED_TRACE("animated: the first picture");
        // Zero tolerance against the opaque pattern: a later frame, or a blend of frames, would
        // show as a difference.
        ExpectPicture(AnimatedWebp(opaque, 3), opaque, Pixels8(opaque));
    }
    for (const bool alpha : {false, true}) {
        SCOPED_TRACE(alpha ? "lossy alpha" : "lossy");
        const Pattern& p = alpha ? translucent : opaque;
        const QByteArray webp = Webp(p, false, 95);
        const Decoded d = Decode(webp);
        ASSERT_EQ(d.width, p.width) << d.reason.toStdString();
        // The pattern is noise to a lossy coder: near it, and as libwebp decodes it by itself.
        EXPECT_LE(MeanDifference(d.pixels, Pixels8(p)), 30.0);
        int w = 0, h = 0;
        // libwebp's own decoding is the reference here. It gives four bytes per pixel with the
        // colours not yet multiplied by alpha, so OverBlack brings them to the form the decoder
        // under test returns.
        uint8_t* rgba = WebPDecodeRGBA(reinterpret_cast<const uint8_t*>(webp.constData()), size_t(webp.size()), &w, &h);
        ASSERT_NE(rgba, nullptr);
        std::vector<uint32_t> own;
        for (int i = 0; i < w * h; ++i) {
            const uint8_t* q = rgba + 4 * i;
            own.push_back(OverBlack(q[0], q[1], q[2], q[3]));
        }
        // The buffer belongs to libwebp's allocator and is freed with its own function, once `own`
        // holds everything needed from it.
        WebPFree(rgba);
        // One step is left for the two ways of rounding the product with alpha.
        EXPECT_LE(WorstDifference(d.pixels, own), 1);
    }
}

// Each name's ending claims another kind than the bytes do, so a loader that chose its reader by
// the name would pick the wrong one and fail.
TEST(PictureKinds, EachKindIsToldByItsBytesWhateverItsName) {
    const QString folder = testenv::MakeFolder("named");
    const Pattern p = MakePattern(9, 7, 5, true);
    const struct {
        const char* name;
        QByteArray bytes;
    } files[] = {
        {"really-a-png.jpg", Png(p, {})},
        {"really-a-tiff.PNG", Tiff(p, {})},
        {"really-a-webp.tif", Webp(p, true)},
    };
    for (const auto& file : files) {
        SCOPED_TRACE(file.name);
        WriteFile(folder + "/" + file.name, file.bytes);
        QString error;
        gdi::HBITMAP b = picture::LoadPictureFile(folder + "/" + file.name, &error);
        ASSERT_NE(b, nullptr) << error.toStdString();
        // The first pixel is at index 0 whatever the stride, so the stride is not asked for.
        EXPECT_EQ(gdi::BitmapPixels32(b)[0], Pixels8(p)[0]);
        gdi::DeleteObject(b);
    }
}

namespace {

// A kind's hostile files and what must be said of them.
struct Hostile {
    std::string name;
    QByteArray bytes;
    // A part of the message that must appear, not the whole of it.
    QString said;
};

// Overwrites as many bytes as the patch has, so the length and all later offsets stay as they
// were. The array is taken by value: the caller's copy is not changed.
QByteArray WithBytesAt(QByteArray bytes, int at, const QByteArray& patch) {
    bytes.replace(at, patch.size(), patch);
    return bytes;
}

// PNG stores its numbers with the highest byte first: 8192, or 0x2000, becomes 00 00 20 00.
QByteArray BigEndian32(uint32_t v) {
    const char bytes[] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    return QByteArray(bytes, 4);
}

// The order of RIFF, and of the TIFF files patched here: 8192 becomes 00 20 00 00.
QByteArray LittleEndian32(uint32_t v) {
    const char bytes[] = {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
    return QByteArray(bytes, 4);
}

// A PNG whose header chunk says `width` x `height`, with a valid CRC, and a small picture's data.
QByteArray PngDeclaring(uint32_t width, uint32_t height) {
    QByteArray png = Png(MakePattern(8, 8), {});
    // The signature takes 8 bytes and the chunk's length and name 4 each, so the width is at 16
    // and the height at 20.
    png = WithBytesAt(png, 16, BigEndian32(width) + BigEndian32(height));
    // The CRC covers the chunk's name and its 13 bytes of data, 17 from offset 12, and is stored
    // right behind them at 29. It has to be computed after the patch: with the old one libpng
    // would refuse the header as damaged, and the size would never be judged.
    const uint32_t crc = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(png.constData() + 12), 17));
    return WithBytesAt(png, 29, BigEndian32(crc));
}

// A lossless WebP whose header says 16,384 x 16,384.
QByteArray WebpOverTheLimit() {
    QByteArray webp = Webp(MakePattern(8, 8), true);
    // "VP8L", its size, the signature byte, then 14 bits of width - 1 and 14 of height - 1.
    EXPECT_EQ(webp.mid(12, 4), QByteArray("VP8L"));
    // Three bytes and the low half of the fourth make the 28 bits, all set: 16,383 for each side,
    // less one. The high half of the last byte belongs to other header fields and is kept.
    webp[21] = char(0xFF);
    webp[22] = char(0xFF);
    webp[23] = char(0xFF);
    webp[24] = char((uint8_t(webp[24]) & 0xF0) | 0x0F);
    return webp;
}

// A TIFF of one strip whose tags say `width` x `height`.
QByteArray TiffDeclaring(uint32_t width, uint32_t height) {
    QByteArray tiff = Tiff(MakePattern(8, 8), {COMPRESSION_NONE, 8, 3, false, 0, 8, 1});
    // The first directory's entries: the width (256) and length (257) tags' values.
    const auto u16 = [&](int at) { return int(uint8_t(tiff[at])) | int(uint8_t(tiff[at + 1])) << 8; };
    // The file's header keeps the first directory's offset at byte 4, low half first. The
    // directory opens with a count of two bytes, followed by entries of twelve: tag, type, number
    // of values, value.
    const int directory = u16(4) | u16(6) << 16;
    for (int k = 0, n = u16(directory); k < n; ++k) {
        const int entry = directory + 2 + 12 * k;
        const int tag = u16(entry);
        if (tag != 256 && tag != 257) continue;
        const uint32_t value = tag == 256 ? width : height;
        // The type is rewritten along with the value because a 16-bit SHORT, which ends at 65,535,
        // could not hold 100,000.
        tiff[entry + 2] = 4;  // LONG
        tiff[entry + 3] = 0;
        tiff = WithBytesAt(tiff, entry + 8, LittleEndian32(value));
    }
    return tiff;
}

std::vector<Hostile> HostileFiles() {
    const QByteArray png = Png(MakePattern(64, 64, 6), {});
    const QByteArray tiff = Tiff(MakePattern(64, 64, 6), {COMPRESSION_LZW, 8, 3, false, 0, 8, 1});
    const QByteArray webp = Webp(MakePattern(64, 64, 6), false);
    // The limit of 67,108,864 pixels is exactly 8192 x 8192. Files declaring that size therefore
    // pass the limit and must be refused for having too little data, while those declaring 100,000
    // x 100,000, which is ten thousand million pixels, must be refused for the size itself.
    return {
        {"png cut in its data", png.left(png.size() / 2), "it is cut short at byte"},
        {"png cut in its header", png.left(20), "cut short"},
        {"png over the limit", PngDeclaring(100000, 100000), "more than the 67,108,864"},
        {"png declaring 8192 x 8192 in a few bytes", PngDeclaring(8192, 8192), "of the 195,132 its picture needs"},
        {"tiff cut in its data", tiff.left(tiff.size() / 2), "cut short"},
        {"tiff cut in its header", tiff.left(6), ""},
        {"tiff over the limit", TiffDeclaring(100000, 100000), "more than the 67,108,864"},
        {"tiff declaring 8192 x 8192 in a few bytes", TiffDeclaring(8192, 8192), "Not enough data"},
        {"webp cut in its data", webp.left(webp.size() / 2), "cut short"},
        {"webp cut in its header", webp.left(16), "cut short"},
        {"webp over the limit", WebpOverTheLimit(), "more than the 67,108,864"},
        {"webp declaring more than its file", WithBytesAt(webp, 4, QByteArray("\xF0\xFF\xFF\x0F", 4)), "cut short"},
    };
}

}  // namespace

TEST(PictureKinds, HostileFilesEndWithAMessageNamingTheFile) {
    const QString folder = testenv::MakeFolder("hostile");
    int k = 0;
    for (const Hostile& file : HostileFiles()) {
        SCOPED_TRACE(file.name);
        // A path of its own for each file, since the message has to name it, and an ending that
        // gives no hint of the kind.
        const QString path = folder + QStringLiteral("/%1.pic").arg(++k);
        WriteFile(path, file.bytes);
        QString error;
        EXPECT_EQ(picture::LoadPictureFile(path, &error), nullptr);
        EXPECT_TRUE(error.startsWith(QStringLiteral("The picture %1 cannot be loaded (").arg(path))) << error.toStdString();
        EXPECT_TRUE(error.contains(file.said)) << error.toStdString();
    }
}

#ifdef Q_OS_UNIX
TEST(PictureKinds, APipeOfAnyKindsNameIsRefusedAtOnce) {
    const QString folder = testenv::MakeFolder("pipes");
    for (const char* name : {"pipe.png", "pipe.tif", "pipe.webp"}) {
        const QString path = folder + "/" + name;
        // Nothing ever opens the writing end, so a plain blocking open for reading would wait for
        // ever: a loader that did not look at the file's type first would hang this test.
        ASSERT_EQ(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        QString error;
        EXPECT_EQ(picture::LoadPictureFile(path, &error), nullptr);
        EXPECT_TRUE(error.contains("it is a named pipe, not a file")) << error.toStdString();
    }
}

// The child's exit code tells what went wrong: 1 for too much memory, 2 for no picture, 3 for a
// last pixel that is not black. The bound of 320 MiB leaves 64 MiB above the bitmap; holding all
// the rows as well would take 448 MiB.
TEST(PictureKindsDeathTest, ABombWithinTheLimitDecodesInTheMemoryOfItsPixels) {
    // 8,192 x 8,192 black pixels at deflate's best: some 200 KB that hold 192 MiB of rows.
    QByteArray bomb;
    {
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        // libpng hands over the compressed file piece by piece, and each piece is appended to
        // `bomb`. There is nothing to flush in memory, so that callback is empty.
        png_set_write_fn(png, &bomb, [](png_structp s, png_bytep data, size_t n) {
            static_cast<QByteArray*>(png_get_io_ptr(s))->append(reinterpret_cast<const char*>(data), qsizetype(n));
        }, [](png_structp) {});
        png_set_IHDR(png, info, 8192, 8192, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_set_compression_level(png, 9);
        png_write_info(png, info);
        std::vector<png_byte> row(8192 * 3, 0);
        for (int y = 0; y < 8192; ++y) png_write_row(png, row.data());
        png_write_end(png, nullptr);
        png_destroy_write_struct(&png, &info);
    }
    // Makes sure that the file really is a bomb: under 400 KiB for 192 MiB of rows.
    ASSERT_LT(bomb.size(), 400 << 10);
    // In a process of its own, whose peak no earlier test has raised.
    EXPECT_EXIT(
        {
            const int64_t before = PeakMemory();
            const auto source = picture::PictureSource::FromMemory(
                reinterpret_cast<const uint8_t*>(bomb.constData()), size_t(bomb.size()));
            QString reason;
            gdi::HBITMAP b = picture::DecodePicture(*source, &reason);
            if (b == nullptr) std::_Exit(2);
            int32_t stride = 0;
            if (gdi::BitmapPixels32(b, &stride)[size_t(stride) * 8191 + 8191] != 0) std::_Exit(3);
            gdi::DeleteObject(b);
            // The bitmap (256 MiB); nothing in proportion to the rows' 192 MiB.
            std::_Exit(PeakMemory() - before < (int64_t(320) << 20) ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
#endif

TEST(PictureKinds, AStopIsAnsweredBeforeThePixels) {
    const Pattern p = MakePattern(64, 64, 7, true);
    const struct {
        const char* name;
        QByteArray bytes;
    } files[] = {
        {"png", Png(p, {})},
        {"interlaced png", Png(p, {PNG_COLOR_TYPE_RGB, 8, true})},
        {"tiff", Tiff(p, {})},
        {"webp", Webp(p, false)},
        {"animated webp", AnimatedWebp(p, 2)},
    };
    // Set before the decoding starts, so the outcome does not depend on timing: the first look at
    // the flag must already end it.
    const std::atomic<bool> stop{true};
    for (const auto& file : files) {
        SCOPED_TRACE(file.name);
        EXPECT_EQ(Decode(file.bytes, &stop).reason, picture::Abandoned());
    }
}

TEST(PictureKinds, DecodingHoldsItsShareOfTheBudget) {
    const Pattern p = MakePattern(300, 200, 8, true);
    for (const QByteArray& bytes : {Png(p, {}), Tiff(p, {}), Webp(p, true)}) {
        // The budget is shared by the whole process. A limit of 1 TiB keeps it from interfering,
        // and the earlier limit, which SetLimit returns, is put back straight after the decoding
        // so that later tests run under their own.
        const int64_t limit = picture::PictureMemoryBudget::SetLimit(int64_t(1) << 40);
        const int64_t before = picture::PictureMemoryBudget::PeakHeld();
        Decode(bytes);
        picture::PictureMemoryBudget::SetLimit(limit);
        // A peak reached by another picture earlier would hide this one's share.
        if (before < 300 * 200 * 4) {
            // Four bytes for each of the 300 x 200 pixels: 240,000 bytes at the least.
            EXPECT_GE(picture::PictureMemoryBudget::PeakHeld(), 300 * 200 * 4);
        }
    }
}

#ifdef Q_OS_UNIX
TEST(PictureKindsDeathTest, AFileOfGigabytesBehindASmallPictureIsNotReadWhole) {
    // Uncompressed tiles are the one layout libtiff is given the whole file for.
    const QString folder = testenv::MakeFolder("sparse");
    const Pattern p = MakePattern(64, 64, 9, true);
    const struct {
        const char* name;
        QByteArray bytes;
    } files[] = {
        {"tiles.tif", Tiff(p, {COMPRESSION_NONE, 8, 3, false, 16, 0, 1})},
        {"strips.tif", Tiff(p, {COMPRESSION_NONE, 8, 3, false, 0, 8, 1})},
        {"picture.png", Png(p, {})},
        {"picture.webp", Webp(p, true)},
    };
    for (const auto& file : files) {
        SCOPED_TRACE(file.name);
        const QString path = folder + "/" + file.name;
        WriteFile(path, file.bytes);
        QFile sparse(path);
        ASSERT_TRUE(sparse.open(QIODevice::ReadWrite));
        // Grows the file to 4 GiB behind the picture, whose own bytes and offsets stay as they
        // were. File systems that support holes give the added part no disk space.
        ASSERT_TRUE(sparse.resize(qint64(4) << 30));
        sparse.close();
        // Either the small picture, read as far as it goes, or a refusal: never the file.
        EXPECT_EXIT(
            {
                const int64_t before = PeakMemory();
                QString error;
                gdi::HBITMAP b = picture::LoadPictureFile(path, &error);
                if (b != nullptr && gdi::BitmapPixels32(b)[0] != Pixels8(p)[0]) std::_Exit(2);
                if (b == nullptr && !error.contains("far more data")) std::_Exit(3);
                std::_Exit(PeakMemory() - before < (int64_t(64) << 20) ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

// Sixteen pictures of each kind loaded at once, on sixteen threads, share one budget: with a
// budget of three pictures, no more than three are decoded at a time.
TEST(PictureKindsDeathTest, LoadingsOnSixteenThreadsShareOneBudget) {
    // The child is started anew instead of forked, and runs this test from its top again up to the
    // EXPECT_EXIT. That also lets it read the environment set below at its start.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const QString folder = testenv::MakeFolder("many");
    const Pattern p = MakePattern(1600, 1200, 10, true);
    // 7,680,000 bytes. The child's budget of three such pictures and 1 MiB is 24,088,576, while a
    // fourth would need 30,720,000, so it has to wait for a share.
    const int64_t pictureBytes = int64_t(1600 * 4) * 1200;  // 7.7 MB
    const QByteArray kinds[] = {Png(p, {}), Tiff(p, {COMPRESSION_ADOBE_DEFLATE, 8, 3, false, 0, 64, 1}),
                                Webp(p, true)};
    for (int k = 0; k < 3; ++k)
        for (int i = 0; i < 16; ++i) WriteFile(folder + QStringLiteral("/%1-%2.pic").arg(k).arg(i), kinds[k]);
#ifdef __SANITIZE_ADDRESS__
    // The sanitizer keeps freed memory in quarantine, which would count as held.
    const QByteArray options = qgetenv("ASAN_OPTIONS");
    // Added at the end, so that it adds to the options already given. It goes in before the child
    // starts because the sanitizer reads its options only then.
    qputenv("ASAN_OPTIONS", options + ":quarantine_size_mb=0");
#endif
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        // Exits with 0 only if all sixteen loadings succeeded, so a loading that finds the budget
        // used up must wait and not fail, and if the peak grew by less than eight pictures, about
        // 61 MB.
        EXPECT_EXIT(
            {
                // As the programs have it: the freed pictures' pages go back to the system.
                platform::ReturnLargeBlocksToTheSystem();
                picture::PictureMemoryBudget::SetLimit(3 * pictureBytes + (int64_t(1) << 20));
                const int64_t before = PeakMemory();
                std::atomic<int> failures{0};
                std::vector<std::thread> threads;
                for (int i = 0; i < 16; ++i)
                    threads.emplace_back([&, i] {
                        // `i` is captured by value because the loop goes on changing it while the
                        // threads run. The rest is captured by reference and outlives them, since
                        // all are joined before the block ends.
                        gdi::HBITMAP loaded =
                            picture::LoadPictureFile(folder + QStringLiteral("/%1-%2.pic").arg(k).arg(i));
                        if (loaded == nullptr) ++failures;
                        // Deleted by the thread that loaded it, at once, so that finished pictures
                        // do not pile up in the measured peak.
                        gdi::DeleteObject(loaded);
                    });
                for (std::thread& t : threads) t.join();
                // Sixteen at once would hold 123 MB; the budget allows three being decoded, plus
                // pictures loaded and not yet deleted, and the decoders' own memory.
                const int64_t grown = PeakMemory() - before;
                std::fprintf(stderr, "failures %d, grown %lld\n", failures.load(), static_cast<long long>(grown));
                std::_Exit(failures == 0 && grown < 8 * pictureBytes ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "");
    }
#ifdef __SANITIZE_ADDRESS__
    // Puts back the options as they were, for the tests that follow in this process.
    qputenv("ASAN_OPTIONS", options);
#endif
}
#endif
