// SPDX-License-Identifier: GPL-3.0-or-later
// The scaler against a double-precision reference (ScalingReference.h): a table of pictures
// (flat, gradients, hard edges, 1-pixel lines, noise) at shrinking, growing, uneven and extreme
// scales; flat colours exactly kept; a region the same as the same pixels of the whole; the same
// bytes on any number of threads and on every instruction set's path; a stop answered.
#include "media/PictureScaler.h"

#include "tests/platform/picture/ScalingReference.h"
#include "tests/support/InstructionSets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using media::ScaledRegion;
using media::ScaleOutcome;
using media::ScaleRegion;
using media::ScaleSettings;
using media::ScaleTarget;
using media::SourcePixels;
using platform::simd::InstructionSet;

namespace {

// A picture drawn from its size.
using Drawing = QRgb (*)(int64_t x, int64_t y, int64_t width, int64_t height);

struct TestPicture {
    const char* name;
    Drawing draw;
    // Set only for pictures of one colour: it swaps the comparison with the reference for an exact
    // match at each pixel, so a picture with any variation must leave it false.
    bool flat = false;
};

// Depends on nothing but the position, so a test that draws the picture again gets the same
// pixels. The products are taken in 64 bits, combined, then cut to 32; the shifts and the
// multiplication spread the bits so that neighbours differ.
uint32_t Noise(int64_t x, int64_t y) {
    auto v = uint32_t(x * 73856093 ^ y * 19349663);
    v ^= v >> 13;
    v *= 0x5bd1e995u;
    return v ^ (v >> 15);
}

// The order matters: later tests take the noise as kPictures[8], so a new picture belongs after
// it. The gradients divide by at least 1 because a source may be a single column, where width - 1
// is 0.
const TestPicture kPictures[] = {
    {"flat_red", [](int64_t, int64_t, int64_t, int64_t) { return qRgb(255, 0, 0); }, true},
    {"flat_uneven_colour", [](int64_t, int64_t, int64_t, int64_t) { return qRgb(1, 128, 254); }, true},
    {"flat_white", [](int64_t, int64_t, int64_t, int64_t) { return qRgb(255, 255, 255); }, true},
    {"gradient_across",
     [](int64_t x, int64_t, int64_t w, int64_t) { return qRgb(int(x * 255 / std::max<int64_t>(1, w - 1)), 40, 0); }},
    {"gradient_down",
     [](int64_t, int64_t y, int64_t, int64_t h) { return qRgb(0, int(y * 255 / std::max<int64_t>(1, h - 1)), 200); }},
    {"hard_edges",
     [](int64_t x, int64_t y, int64_t w, int64_t h) {
         // White where exactly one of "in the left third" and "in the top two thirds" holds. At 30
         // x 20 the edges fall after column 9 and row 13: (0,0) is in both and black, (10,0) only
         // in the second and white.
         return (3 * x < w) != (3 * y < 2 * h) ? qRgb(255, 255, 255) : qRgb(0, 0, 0);
     }},
    {"one_pixel_lines",
     [](int64_t x, int64_t y, int64_t, int64_t) {
         // Columns win where lines cross: (0,0) is white, (1,0) red and (1,1) dark blue.
         return x % 5 == 0 ? qRgb(255, 255, 255) : y % 7 == 0 ? qRgb(255, 0, 0) : qRgb(0, 0, 40);
     }},
    {"one_pixel_checks",
     [](int64_t x, int64_t y, int64_t, int64_t) { return (x + y) % 2 != 0 ? qRgb(255, 255, 255) : qRgb(0, 0, 0); }},
    {"noise", [](int64_t x, int64_t y, int64_t, int64_t) { return QRgb(Noise(x, y) & 0xFFFFFF); }},
};

struct Scale {
    const char* name;
    int64_t width, height, scaledWidth, scaledHeight;
};

// Each name becomes part of a test's name, so it must be unique and made of letters, digits and
// underscores.
const Scale kScales[] = {
    {"shrink", 400, 400, 320, 320},
    {"shrink_by_four", 64, 32, 16, 8},
    {"shrink_uneven", 97, 61, 41, 23},
    {"grow_uneven", 30, 20, 77, 51},
    {"grow_by_four", 16, 16, 64, 64},
    {"extreme_aspect_shrinks_to_one_row", 513, 3, 40, 1},
    {"grows_across_shrinks_down", 3, 700, 10, 20},
    {"one_column_grows", 1, 9, 50, 2},
    {"one_scaled_column_of_thousands", 5001, 3, 2, 2},
    {"kept_across_shrunk_down", 12, 90, 12, 7},
};

// A source of `width` x `height` drawn by `draw`, its rows padded and each pixel's fourth byte
// set, neither of which may show.
struct Source {
    Source(Drawing draw, int64_t w, int64_t h) : width(w), height(h), stride(w + 3) {
        // The three spare pixels at the end of each row stay white with the fourth byte set, so a
        // scaler that reads past the width shifts the colours near the right edge of a darker
        // picture.
        pixels.assign(size_t(stride * height), 0xFFFFFFFFu);
        for (int64_t y = 0; y < height; ++y)
            for (int64_t x = 0; x < width; ++x)
                pixels[size_t(y * stride + x)] = 0xAB000000u | (draw(x, y, width, height) & 0xFFFFFF);
    }
    SourcePixels View() const { return {pixels.data(), width, height, ptrdiff_t(stride)}; }
    // The function returned holds a pointer to this Source and must not outlive it. It drops the
    // fourth byte and does not clamp, so coordinates have to lie inside the picture.
    scalingref::Picture Reference() const {
        return [this](int64_t x, int64_t y) { return QRgb(pixels[size_t(y * stride + x)] & 0xFFFFFF); };
    }

    int64_t width, height, stride;
    std::vector<uint32_t> pixels;
};

// The whole of `source` scaled to `scaledWidth` x `scaledHeight`, row by row.
std::vector<uint32_t> ScaleWhole(const Source& source, int64_t scaledWidth, int64_t scaledHeight,
                                 const ScaleSettings& settings = {}) {
    // The filler's fourth byte is not zero, so a pixel left unwritten fails the check for a zero
    // fourth byte.
    std::vector<uint32_t> out(size_t(scaledWidth * scaledHeight), 0xDEADBEEFu);
    const ScaledRegion region{scaledWidth, scaledHeight, 0, 0, scaledWidth, scaledHeight};
    // EXPECT rather than ASSERT, since ASSERT returns without a value and this function has to
    // return its pixels.
    EXPECT_EQ(ScaleRegion(source.View(), region, {out.data(), 1, ptrdiff_t(scaledWidth)}, nullptr, settings),
              ScaleOutcome::Done);
    return out;
}

using PictureAtScale = std::tuple<TestPicture, Scale>;
class ScalerAgainstReference : public ::testing::TestWithParam<PictureAtScale> {};

TEST_P(ScalerAgainstReference, IsWithinALevelOfDoublePrecisionAndKeepsFlatColoursExactly) {
    const auto& [picture, scale] = GetParam();
    const Source source(picture.draw, scale.width, scale.height);
    const std::vector<uint32_t> scaled = ScaleWhole(source, scale.scaledWidth, scale.scaledHeight);
    // Area averages are rounded once, from exact sums; interpolated sides keep their weights to
    // a thousandth.
    const bool onlyAveraged = scale.scaledWidth <= scale.width && scale.scaledHeight <= scale.height;
    // Rounding once is off by at most half a level; the extra 0.001 leaves room for the
    // reference's own arithmetic. A side that keeps its size counts as averaged, but one growing
    // side is enough for the wider limit.
    const double allowed = onlyAveraged ? 0.501 : 1;
    // qRgb sets the fourth byte to 0xFF while scaled pixels have 0 there, so it is masked off
    // before comparing.
    const QRgb flatColour = picture.draw(0, 0, scale.width, scale.height) & 0xFFFFFF;
    double worst = 0;
    for (int64_t y = 0; y < scale.scaledHeight; ++y)
        for (int64_t x = 0; x < scale.scaledWidth; ++x) {
            const uint32_t pixel = scaled[size_t(y * scale.scaledWidth + x)];
            ASSERT_EQ(pixel >> 24, 0u) << x << "," << y;
            if (picture.flat) {
                ASSERT_EQ(pixel, flatColour) << x << "," << y;
                continue;
            }
            const scalingref::Channels expected = scalingref::ScaledPixel(
                source.Reference(), scale.width, scale.height, scale.scaledWidth, scale.scaledHeight, x, y);
            worst = std::max(worst, scalingref::Difference(pixel, expected));
            ASSERT_LE(scalingref::Difference(pixel, expected), allowed)
                << "at " << x << "," << y << ": " << std::hex << pixel << std::dec << " for " << expected.red
                << " " << expected.green << " " << expected.blue;
        }
    // Reached only when every pixel passed, as a failed ASSERT leaves the test at once. Flat
    // pictures record 0.
    RecordProperty("worst", std::to_string(worst));
}

INSTANTIATE_TEST_SUITE_P(Table, ScalerAgainstReference,
                         ::testing::Combine(::testing::ValuesIn(kPictures), ::testing::ValuesIn(kScales)),
                         [](const auto& info) {
                             // Gives names such as noise_shrink_uneven, for each of the 9 pictures
                             // at each of the 10 scales.
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    std::get<1>(info.param).name;
                         });

TEST(PictureScaler, ARegionIsTheSamePixelsOfTheWholeWhereverItLands) {
    const Source source(kPictures[8].draw, 97, 61);
    const std::vector<uint32_t> whole = ScaleWhole(source, 141, 83);
    // Columns 30 to 79 and rows 20 to 49, written mirrored both ways.
    constexpr int64_t kLeft = 30, kTop = 20, kWidth = 50, kHeight = 30;
    std::vector<uint32_t> out(size_t(kWidth * kHeight));
    const ScaledRegion region{141, 83, kLeft, kTop, kWidth, kHeight};
    // Starts at the last pixel and steps back by 1 along a row and by 50 between rows: the
    // region's first pixel lands at out[1499], its last at 1499 - 49 - 29 * 50 = 0.
    const ScaleTarget mirrored{out.data() + out.size() - 1, -1, -kWidth};
    ASSERT_EQ(ScaleRegion(source.View(), region, mirrored), ScaleOutcome::Done);
    for (int64_t y = 0; y < kHeight; ++y)
        for (int64_t x = 0; x < kWidth; ++x)
            ASSERT_EQ(out[size_t((kHeight - 1 - y) * kWidth + (kWidth - 1 - x))],
                      whole[size_t((kTop + y) * 141 + kLeft + x)])
                << x << "," << y;
}

// Scales whose sums need 32-bit sums throughout, 64-bit totals, or 64-bit sums.
struct Widths {
    const char* name;
    int64_t width, height, scaledWidth, scaledHeight;
};

class ScalerPaths : public EveryInstructionSet {};

TEST_P(ScalerPaths, GiveTheSameBytesOnAnyNumberOfThreads) {
    // The last case is costly in memory: with three spare pixels a row its source takes 4 *
    // 8500001 pixels, about 136 MB.
    const Widths cases[] = {
        {"narrow_shrink", 1000, 700, 333, 211},
        {"narrow_grow", 200, 150, 641, 479},
        {"wide_totals", 4099, 2063, 1000, 500},
        {"wide_sums", 1, 8500001, 3, 2},
    };
    for (const Widths& c : cases) {
        SCOPED_TRACE(c.name);
        const Source source(kPictures[8].draw, c.width, c.height);
        // One thread on the plain path makes the bytes that every other run must equal, so
        // checking these against the reference covers the others too.
        const std::vector<uint32_t> plain =
            ScaleWhole(source, c.scaledWidth, c.scaledHeight, {1, InstructionSet::Plain});
        // Spot checks against the reference (every pixel would take long on the large ones).
        for (int64_t y = 0; y < c.scaledHeight; y += 7)
            for (int64_t x = 0; x < c.scaledWidth; x += 13) {
                // For wide_totals this checks 72 rows of 77 pixels; for wide_sums, with 3 x 2
                // scaled pixels, only the first.
                const scalingref::Channels expected = scalingref::ScaledPixel(
                    source.Reference(), c.width, c.height, c.scaledWidth, c.scaledHeight, x, y);
                ASSERT_LE(scalingref::Difference(plain[size_t(y * c.scaledWidth + x)], expected), 1.0)
                    << x << "," << y;
            }
        // One thread is not a repeat of the baseline, as the instruction set differs. 16 and 64
        // are more threads than wide_sums has scaled rows.
        for (const int threads : {1, 2, 3, 16, 64}) {
            SCOPED_TRACE(threads);
            EXPECT_EQ(ScaleWhole(source, c.scaledWidth, c.scaledHeight, {threads, GetParam()}), plain);
        }
    }
}

INSTANTIATE_EVERY_INSTRUCTION_SET(ScalerPaths);

TEST(PictureScaler, GivesUpOnceTheRunNoLongerWantsThePixels) {
    const Source source(kPictures[8].draw, 2000, 1500);
    const ScaledRegion region{1999, 1499, 0, 0, 1999, 1499};
    // Already set before the call, so the outcome does not hang on timing.
    const std::atomic<bool> abandon{true};
    for (const int threads : {1, 8}) {
        constexpr uint32_t kUntouched = 0xDEADBEEFu;  // no scaled pixel: its fourth byte is set
        std::vector<uint32_t> out(size_t(1999 * 1499), kUntouched);
        EXPECT_EQ(ScaleRegion(source.View(), region, {out.data(), 1, 1999}, &abandon, {threads}),
                  ScaleOutcome::Abandoned);
        // Given up after the first band of rows of each thread.
        const auto made = std::count_if(out.begin(), out.end(), [](uint32_t p) { return p != kUntouched; });
        // A tenth is 299650 pixels, just under 150 of the 1499 rows, and the bands of all 8
        // threads together must stay below it. Larger bands or more threads would need a larger
        // picture.
        EXPECT_LT(made, ptrdiff_t(out.size()) / 10) << threads;
    }
}

}  // namespace
