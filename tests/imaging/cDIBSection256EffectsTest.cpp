// SPDX-License-Identifier: GPL-3.0-or-later
#include "imaging/cBmp.h"
#include "imaging/cDIBSection256.h"
#include "palette/cPalette.h"

#include "platform/core/ReelkinError.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

namespace gdi = platform::gdi;

namespace {

// Red sits in the lowest byte and blue in the third, the reverse of the 0xRRGGBB pixels that
// BitmapPixels32 gives.
int32_t Rgb(int r, int g, int b) { return r | g << 8 | b << 16; }

std::array<int32_t, 256> Table(const cDIBSection256& d) {
    std::array<int32_t, 256> t{};
    for (int i = 0; i < 256; ++i) t[size_t(i)] = d.Color(i);
    return t;
}

// A section whose table holds `colours` from entry 0 on (the rest the grey ramp) and whose
// pixels are a fixed pattern.
void Make(cDIBSection256& d, const std::vector<int32_t>& colours) {
    // A failed ASSERT leaves just this helper, and the calling test runs on. Rows are padded to a
    // multiple of 4 bytes, so 10 x 5 pixels take 12 * 5 = 60 bytes, and the loop below fills the
    // padding as well.
    ASSERT_TRUE(d.Create(10, 5));
    for (size_t i = 0; i < colours.size(); ++i) d.SetColor(int32_t(i), colours[i]);
    for (int i = 0; i < 60; ++i) d.DIBSectionBitsPtr()[i] = uint8_t(i * 7);
}

// Copies whole scan lines, padding included, so a stray write into the padding shows up in a
// comparison too.
std::vector<uint8_t> Pixels(const cDIBSection256& d) {
    return {d.DIBSectionBitsPtr(), d.DIBSectionBitsPtr() + d.BytesPerScanLine() * d.Height()};
}

// The web-safe palette, the halftone one and the grey ramp: many kinds of colour at once.
std::vector<std::vector<int32_t>> TablesOfManyColours() {
    std::vector<std::vector<int32_t>> tables;
    for (auto make :
         {&cPalette::CreateWebSafe, &cPalette::CreateHalfTone, &cPalette::Create16Colour}) {
        // A fresh palette for each maker, so no colours carry over from the one before.
        cPalette p;
        (p.*make)();
        std::vector<int32_t> t;
        for (int32_t i = 0; i < p.Count(); ++i) t.push_back(Rgb(p.Red(i), p.Green(i), p.Blue(i)));
        tables.push_back(t);
    }
    // With no colours given, Make sets no entry and the table stays as Create left it.
    tables.push_back({});  // the grey ramp of a new section
    return tables;
}

}  // namespace

TEST(cDIBSection256Effects, ColourTableEffectsOnKnownColours) {
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas below capture nothing.
        void (*effect)(cDIBSection256&);
        std::vector<int32_t> colours;
        std::vector<int32_t> expected;
    };
    // The expected values pin the rounding. The grey weights give 57 + 180 + 18 = 255, so white
    // stays white. Fade(128) turns 128 into 128 * 128 / 255 = 64.25, hence 64. AdjustLightness
    // takes a percentage: doubling (0, 0, 128) lifts its lightness just past one half, so blue is
    // full and the other two channels become 1, while halving pure red gives 127.5, hence 128.
    const Case cases[] = {
        {"Invert",
         [](cDIBSection256& d) { d.Invert(); },
         {Rgb(0, 10, 255), Rgb(128, 127, 1)},
         {Rgb(255, 245, 0), Rgb(127, 128, 254)}},
        {"GrayScale",
         [](cDIBSection256& d) { d.GrayScale(); },
         {Rgb(255, 0, 0), Rgb(0, 255, 0), Rgb(0, 0, 255), Rgb(255, 255, 255), Rgb(128, 128, 128)},
         {Rgb(57, 57, 57), Rgb(180, 180, 180), Rgb(18, 18, 18), Rgb(255, 255, 255),
          Rgb(128, 128, 128)}},
        {"Fade(128)",
         [](cDIBSection256& d) { d.Fade(128); },
         {Rgb(255, 128, 0)},
         {Rgb(128, 64, 0)}},
        {"AdjustLightness(200) on grey",
         [](cDIBSection256& d) { d.AdjustLightness(200); },
         {Rgb(100, 100, 100)},
         {Rgb(200, 200, 200)}},
        {"AdjustLightness(200) past white clamps",
         [](cDIBSection256& d) { d.AdjustLightness(200); },
         {Rgb(255, 0, 0), Rgb(255, 255, 255), Rgb(0, 0, 128)},
         {Rgb(255, 255, 255), Rgb(255, 255, 255), Rgb(1, 1, 255)}},
        {"AdjustLightness(50)",
         [](cDIBSection256& d) { d.AdjustLightness(50); },
         {Rgb(255, 0, 0), Rgb(200, 200, 200)},
         {Rgb(128, 0, 0), Rgb(100, 100, 100)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new section for each case, so the effects do not add up.
        cDIBSection256 d;
        Make(d, c.colours);
        const std::vector<uint8_t> pixels = Pixels(d);
        c.effect(d);
        // Checks just the entries the case lists; the grey ramp behind them is changed by the
        // effect as well.
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(d.Color(int32_t(i)), c.expected[i]) << i;
        EXPECT_EQ(Pixels(d), pixels);  // the pixels are never touched
    }
}

TEST(cDIBSection256Effects, EffectsThatLeaveEveryColourOrMakeItBlack) {
    const auto black = [] {
        std::array<int32_t, 256> t{};
        return t;
    }();
    for (const std::vector<int32_t>& colours : TablesOfManyColours()) {
        SCOPED_TRACE(colours.size());
        cDIBSection256 d;
        Make(d, colours);
        // The steps below share one section and compare with this single snapshot. That works
        // because each of them, up to AdjustLightness(100), must give the table back exactly, with
        // no rounding drift.
        const auto table = Table(d);
        d.Invert();
        d.Invert();
        EXPECT_EQ(Table(d), table) << "Invert twice";
        d.Fade(255);
        EXPECT_EQ(Table(d), table) << "Fade(255)";
        d.AdjustLightness(100);
        EXPECT_EQ(Table(d), table) << "AdjustLightness(100)";
        d.AdjustLightness(0);
        EXPECT_EQ(Table(d), black) << "AdjustLightness(0)";
        // The table is all black by now, so it has to be filled again or Fade(0) would prove
        // nothing.
        Make(d, colours);
        d.Fade(0);
        EXPECT_EQ(Table(d), black) << "Fade(0)";
    }
}

TEST(cDIBSection256Effects, FadeOutsideTheRangeRaisesOverflowAndKeepsTheTable) {
    // 256 and -1 lie just outside the range 0 to 255; the two extremes catch a check that
    // overflows or narrows its argument.
    for (const int32_t amount : {256, -1, INT32_MAX, INT32_MIN}) {
        SCOPED_TRACE(amount);
        cDIBSection256 d;
        Make(d, {Rgb(1, 200, 255)});
        const auto table = Table(d);
        try {
            d.Fade(amount);
            ADD_FAILURE() << "no error";
        } catch (const ReelkinError& e) {
            EXPECT_EQ(e.Number(), RuntimeError::Overflow);
            EXPECT_TRUE(e.Source().endsWith(QStringLiteral(".cDIBSection256")));
        }
        // The amount must be refused before the first entry is changed, or a half-faded table
        // would remain.
        EXPECT_EQ(Table(d), table);
    }
}

TEST(cDIBSection256Effects, EffectsWithoutASectionDoNothing) {
    cDIBSection256 d;
    d.Invert();
    // 300 is out of range, yet no error comes: without a section the call does nothing, so the
    // missing section takes precedence over the range.
    d.Fade(300);
    d.GrayScale();
    d.AdjustLightness(150);
    d.RandomiseBits();
    d.Create(3, 3);
    d.ClearUp();
    d.RandomiseBits();  // the size is still held, the pixels are gone
    d.AdjustLightness(150);
    // Without a section Color answers -1, which no table colour can equal, since those run from 0
    // to 0xFFFFFF.
    EXPECT_EQ(d.Color(0), -1);
}

TEST(cDIBSection256Effects, RandomiseBitsFillsEveryPixelAndNoPadding) {
    cDIBSection256 d;
    ASSERT_TRUE(d.Create(10, 5));
    // Marks all 60 bytes, padding included, so that the bytes RandomiseBits leaves alone can be
    // recognised.
    std::memset(d.DIBSectionBitsPtr(), 0xAB, 60);
    d.RandomiseBits();
    int unchanged = 0;
    for (int y = 0; y < 5; ++y) {
        const uint8_t* row = d.DIBSectionBitsPtr() + 12 * y;
        EXPECT_EQ(row[10], 0xAB) << y;
        EXPECT_EQ(row[11], 0xAB) << y;
        for (int x = 0; x < 10; ++x) unchanged += row[x] == 0xAB;
    }
    // A random value may happen to be 0xAB. Among 50 pixels that is expected about 0.2 times, so
    // five or more would mean pixels were skipped.
    EXPECT_LT(unchanged, 5);

    // Every value comes up; 0 and 255 half as often as the others.
    cDIBSection256 big;
    // A width of 1021 gives rows of 1024 bytes; the count below stops at x = 1020 and so leaves
    // out the 3 padding bytes.
    ASSERT_TRUE(big.Create(1021, 1024));
    big.RandomiseBits();
    std::array<int64_t, 256> counts{};
    for (int y = 0; y < 1024; ++y)
        for (int x = 0; x < 1021; ++x) ++counts[big.DIBSectionBitsPtr()[y * 1024 + x]];
    // The 254 inner values have one share each and the two ends half a share, 255 shares in all.
    // 1021 * 1024 / 255 is about 4100, so 0 and 255 should come up about 2050 times. The tolerance
    // of about 615 is far wider than chance needs at these counts.
    const double middle = 1021.0 * 1024 / 255;
    for (int v = 1; v < 255; ++v) EXPECT_NEAR(counts[size_t(v)], middle, middle * 0.15) << v;
    for (int v : {0, 255}) EXPECT_NEAR(counts[size_t(v)], middle / 2, middle * 0.15) << v;
}

TEST(cDIBSection256Effects, CreateFromPictureTakesItsSizeAndMapsItsPixels) {
    cBmp picture;
    picture.Create(7, 3);
    int32_t stride = 0;
    uint32_t* pixels = gdi::BitmapPixels32(picture.hBmp(), &stride);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 7; ++x)
            pixels[y * stride + x] = uint32_t(x * 40) << 16 | uint32_t(y * 100) << 8 | 30u;

    cDIBSection256 d;
    d.CreateFromPicture(picture.hBmp());
    ASSERT_EQ(d.Width(), 7);
    ASSERT_EQ(d.Height(), 3);
    // The section keeps its grey ramp; each pixel is the nearest grey, bottom row first.
    for (int y = 0; y < 3; ++y) {
        // Finds the nearest grey by trying all 256 levels, independently of the code under test.
        // The closest level is the mean of the three channels, rounded: (40, 100, 30) gives 56.67,
        // hence 57. A mean of three whole numbers never falls half way between two levels, so
        // there are no ties to settle.
        for (int x = 0; x < 7; ++x) {
            const int r = x * 40, g = y * 100, b = 30;
            int nearest = 0;
            int64_t best = INT64_MAX;
            for (int level = 0; level < 256; ++level) {
                const int64_t distance = int64_t(r - level) * (r - level) +
                                         int64_t(g - level) * (g - level) +
                                         int64_t(b - level) * (b - level);
                if (distance < best) best = distance, nearest = level;
            }
            // Rows of 7 pixels take 8 bytes, and 2 - y turns the picture's top row into the
            // section's last.
            EXPECT_EQ(d.DIBSectionBitsPtr()[(2 - y) * 8 + x], nearest) << x << "," << y;
        }
    }
    EXPECT_EQ(d.Color(200), Rgb(200, 200, 200));

    // A picture with a colour table of its own (a section held by no DC) gives its indices and
    // its table.
    gdi::BITMAPINFO256 info{};
    // 5 x 2 pixels at 8 bits: each row is padded to 8 bytes, which gives the image size of 16.
    info.bmiHeader = {40, 5, 2, 1, 8, gdi::BI_RGB, 16, 0, 0, 0, 0};
    // RGBQUAD lists blue first, so entry 9 is blue 9, green 0 and red 246, the colour checked
    // below as Rgb(246, 0, 9).
    for (int i = 0; i < 256; ++i)
        info.bmiColors[i] = gdi::RGBQUAD{uint8_t(i), 0, uint8_t(255 - i), 0};
    uint8_t* sourceBits = nullptr;
    const gdi::HBITMAP section =
        gdi::CreateDIBSection(nullptr, &info, gdi::DIB_RGB_COLORS, &sourceBits);
    ASSERT_NE(section, nullptr);
    for (int i = 0; i < 16; ++i) sourceBits[i] = uint8_t(i * 9);
    cDIBSection256 copy;
    copy.CreateFromPicture(section);
    ASSERT_EQ(copy.Width(), 5);
    // Both sections keep their rows in the same order, so no flip is needed here, unlike for the
    // 32-bit picture above.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(copy.DIBSectionBitsPtr()[y * 8 + x], (y * 8 + x) * 9) << x << "," << y;
    EXPECT_EQ(copy.Color(9), Rgb(246, 0, 9));
    // The caller still owns the section after CreateFromPicture and has to delete it.
    gdi::DeleteObject(section);

    // A handle that is no bitmap leaves the object as it was.
    cDIBSection256 none;
    none.CreateFromPicture(nullptr);
    EXPECT_EQ(none.hdc(), nullptr);
    EXPECT_EQ(none.Width(), 0);
}
