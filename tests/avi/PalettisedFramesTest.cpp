// SPDX-License-Identifier: GPL-3.0-or-later
#include "avi/cAVICreator.h"
#include "codecs/cVideoHandlers.h"

#include "palette/cPalette.h"
#include "tests/avi/AviTestSupport.h"
#include "tests/avi/Pictures.h"
#include "tests/platform/vfw/support/AviProbe.h"

#include <gtest/gtest.h>

using avitest::Configure;
using avitest::Scratch;

namespace {

// Checks 8-bit streams, where the writer turns 24-bit pictures into indexes into a sixteen-colour
// palette. The tests write a file, decode it to 24-bit rows and compare these with
// pictures::ExpectedFrame. A picture drawn in the palette's colours must come back as it was,
// unless the compressor is lossy; any other must come back as the test's own reduction, made pixel
// by pixel with Nearest. Colour puts palette entries into the 0x00RRGGBB form that the painters
// use.
std::shared_ptr<cPalette> SixteenColours() {
    auto palette = std::make_shared<cPalette>();
    palette->Create16Colour();
    return palette;
}

uint32_t Colour(const cPalette& palette, int32_t index) {
    return (uint32_t(palette.Red(index)) << 16) | (uint32_t(palette.Green(index)) << 8) |
           palette.Blue(index);
}

// The palette colour nearest to `colour`: smallest squared distance, lowest index on a tie.
uint32_t Nearest(const cPalette& palette, uint32_t colour) {
    int best = 0;
    // Larger than the greatest possible distance, 3 * 255 * 255 = 195075, so the first entry is
    // taken whatever its colour.
    int bestDistance = INT32_MAX;
    for (int32_t i = 0; i < palette.Count(); ++i) {
        const int dr = int((colour >> 16) & 0xFF) - palette.Red(i);
        const int dg = int((colour >> 8) & 0xFF) - palette.Green(i);
        const int db = int(colour & 0xFF) - palette.Blue(i);
        // Squaring drops the sign of each difference and needs no root to compare. Between black
        // and white alone, 0x808080 is 3 * 128 * 128 = 49152 from black and 3 * 127 * 127 = 48387
        // from white, so white is taken.
        const int distance = dr * dr + dg * dg + db * db;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return Colour(palette, best);
}

// Writes `picture` as the one frame of an 8-bit file over `handler` with `palette`.
QString WriteOne(const char* handler, const std::shared_ptr<cPalette>& palette,
                 const cBmp& picture) {
    // The file name is the same for each call, so callers decode the file before they call again.
    const QString path = Scratch("one.avi");
    cAVICreator writer;
    Configure(writer, path, handler, 8);
    writer.SetPalette(palette);
    writer.StreamCreate(picture);
    writer.StreamClose();
    return path;
}

// Pictures drawn in the palette's own colours come back exactly, uncompressed and through a
// lossless compressor; the stream's colour table is the palette then zeros.
TEST(PalettisedFrames, PicturesInThePaletteColoursKeepTheirColours) {
    const auto palette = SixteenColours();
    for (const char* handler : {"DIB ", "FFV1"}) {
        const QString path = Scratch("pal.avi");
        cAVICreator writer;
        Configure(writer, path, handler, 8);
        writer.SetPalette(palette);
        std::vector<std::shared_ptr<cBmp>> frames;
        for (int32_t seed = 0; seed < 3; ++seed)
            frames.push_back(pictures::Make(101, 37, [&](int32_t x, int32_t y) {
                // Blocks 7 wide and 5 high step through the sixteen colours. The seed moves each
                // block on by one colour, so the three frames differ and a mix-up in their order
                // shows.
                return Colour(*palette, (x / 7 + y / 5 + seed) % 16);
            }));
        writer.StreamCreate(*frames[0]);
        writer.StreamAdd(*frames[1]);
        writer.StreamAdd(*frames[2]);
        writer.StreamClose();
        // A row of 101 one-byte pixels is padded to a multiple of four, 104, so 37 rows take 3848
        // bytes.
        EXPECT_EQ(writer.FrameFormat().biSizeImage, 104u * 37u);
        EXPECT_EQ(writer.FrameFormat().biBitCount, 8);

        const std::vector<QByteArray> decoded = aviprobe::DecodeFrames(path, 101, 37);
        ASSERT_EQ(decoded.size(), 3u) << handler;
        for (size_t i = 0; i < 3; ++i)
            EXPECT_EQ(decoded[i], pictures::ExpectedFrame(*frames[i], 101, 37)) << handler;
    }
}

TEST(PalettisedFrames, TheUncompressedStreamCarriesThePaletteThenZeros) {
    const auto palette = SixteenColours();
    const QString path = WriteOne("DIB ", palette, *pictures::TestCard(16, 16));
    const aviprobe::Chunks chunks = aviprobe::ReadChunks(path);
    EXPECT_EQ(chunks.biBitCount, 8);
    EXPECT_EQ(chunks.biCompression, 0u);
    // 256 entries of 4 bytes. The loop below reads to the last of them, so a shorter table must
    // stop the test here.
    ASSERT_EQ(chunks.colourTable.size(), 1024);
    for (int32_t i = 0; i < 256; ++i) {
        const auto* entry = reinterpret_cast<const uint8_t*>(chunks.colourTable.constData()) +
                            i * 4;
        // An entry is stored as blue, green, red and a fourth byte that is not compared; this puts
        // it in the same order as Colour.
        const uint32_t colour = (uint32_t(entry[2]) << 16) | (uint32_t(entry[1]) << 8) |
                                entry[0];
        EXPECT_EQ(colour, i < 16 ? Colour(*palette, i) : 0u) << "entry " << i;
    }
}

TEST(PalettisedFrames, APhotographReducesToTheNearestPaletteColours) {
    const auto palette = SixteenColours();
    // Smooth gradients through every channel, like a photograph.
    auto photo = pictures::Make(64, 48, [](int32_t x, int32_t y) {
        // Each term stays within one byte, so no channel spills into the next: at most 63 * 4 =
        // 252, 47 * 5 = 235 and (63 + 47) * 2 = 220.
        return (uint32_t(x * 4) << 16) | (uint32_t(y * 5) << 8) | uint32_t((x + y) * 2);
    });
    const QString path = WriteOne("DIB ", palette, *photo);
    const std::vector<QByteArray> decoded = aviprobe::DecodeFrames(path, 64, 48);
    ASSERT_EQ(decoded.size(), 1u);
    // Nearest has to be given the same formula as the photo above, so the two must be changed
    // together.
    auto reduced = pictures::Make(64, 48, [&](int32_t x, int32_t y) {
        return Nearest(*palette, (uint32_t(x * 4) << 16) | (uint32_t(y * 5) << 8) |
                                     uint32_t((x + y) * 2));
    });
    // Equality in each pixel leaves no room for dithering: a pixel's result may depend on its own
    // colour alone.
    EXPECT_EQ(decoded[0], pictures::ExpectedFrame(*reduced, 64, 48));
}

TEST(PalettisedFrames, ALossyCompressorTakesPalettisedFrames) {
    const auto palette = SixteenColours();
    auto picture = pictures::Make(64, 48, [&](int32_t x, int32_t) {
        // Bars 4 pixels wide, so the 64 columns show each of the sixteen colours once.
        return Colour(*palette, x / 4 % 16);
    });
    const QString path = WriteOne("MJPG", palette, *picture);
    const std::vector<QByteArray> decoded = aviprobe::DecodeFrames(path, 64, 48);
    ASSERT_EQ(decoded.size(), 1u);
    // JPEG coding changes pixel values slightly, so the frame is held to a mean difference and not
    // to equality.
    EXPECT_LT(aviprobe::MeanDifference(decoded[0], pictures::ExpectedFrame(*picture, 64, 48)),
              6.0);
}

// Every compressor that keeps a 24-bit picture exactly keeps the palette colours of an 8-bit one
// exactly too: the frame reaches it in the colours of its palette, not through YUV.
TEST(PalettisedFrames, EveryLosslessCompressorKeepsThePaletteColours) {
    const auto palette = SixteenColours();
    // Noise in every channel: only a lossless compressor gives it back exactly.
    const auto colour = [](int32_t x, int32_t y) {
        // A hash of the position, so the noise is the same in each run and in both pictures made
        // from it. The unsigned products wrap, which is well defined, and the final mask keeps 24
        // bits.
        uint32_t h = (uint32_t(x) * 73856093u) ^ (uint32_t(y) * 19349663u);
        h ^= h >> 13;
        h *= 0x5bd1e995u;
        return (h ^ (h >> 15)) & 0xFFFFFFu;
    };
    auto picture = pictures::Make(64, 64, colour);
    auto reduced = pictures::Make(
        64, 64, [&](int32_t x, int32_t y) { return Nearest(*palette, colour(x, y)); });
    const cVideoHandlers handlers;
    QStringList lossless;
    // Handlers are numbered from 1, so the count itself is a valid index.
    for (int32_t i = 1; i <= handlers.HandlerCount(); ++i) {
        const auto handler = handlers.Handler(i);
        // Kept in a variable because Configure and WriteOne are given a pointer into its data.
        const QByteArray code = cAVICreator::FourCCToString(handler->FourCC()).toLatin1();
        const QString path = Scratch("exact.avi");
        cAVICreator writer;
        // A trial at 24 bits comes first: the compressor's own output decides whether it counts as
        // lossless, not a list of names.
        Configure(writer, path, code.constData(), 24, 40);
        const int32_t refused = avitest::ErrorOf([&] {
            writer.StreamCreate(*picture);
            writer.StreamClose();
        });
        if (refused != 0)
            continue;  // a size its format cannot hold
        const std::vector<QByteArray> decoded = aviprobe::DecodeFrames(path, 64, 64);
        // A lossy compressor, or one whose file does not decode to a single frame, is passed over
        // and is not a failure.
        if (decoded.size() != 1 || decoded[0] != pictures::ExpectedFrame(*picture, 64, 64))
            continue;
        lossless << handler->Name();
        // The 8-bit run starts from the unreduced noise, so the writer does the reduction itself
        // and must arrive at the same colours as Nearest.
        const std::vector<QByteArray> palettised =
            aviprobe::DecodeFrames(WriteOne(code.constData(), palette, *picture), 64, 64);
        ASSERT_EQ(palettised.size(), 1u) << handler->Name().toStdString();
        EXPECT_EQ(palettised[0], pictures::ExpectedFrame(*reduced, 64, 64))
            << handler->Name().toStdString();
    }
    // The fault showed in these; they must be among those tried.
    for (const char* name : {"FFVHuff", "MagicYUV", "R10k", "r210", "Uncompressed"})
        EXPECT_TRUE(lossless.contains(QLatin1String(name)))
            << name << " in " << lossless.join(", ").toStdString();
}

}  // namespace
