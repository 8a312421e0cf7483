// SPDX-License-Identifier: GPL-3.0-or-later
#include "palette/cPalette.h"

#include "platform/core/ReelkinError.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <set>
#include <tuple>

namespace gdi = platform::gdi;

namespace {

using Rgb = std::tuple<int, int, int>;

// The accessors raise an error for an index outside the palette, so tests check the count before
// they walk through the entries.
Rgb At(const cPalette& p, int32_t i) { return {p.Red(i), p.Green(i), p.Blue(i)}; }

// True for the eight colours whose channels are all 0 or 255: (255, 0, 255) is one, (51, 0, 0) is
// not.
bool IsCorner(const Rgb& c) {
    auto edge = [](int v) { return v == 0 || v == 255; };
    return edge(std::get<0>(c)) && edge(std::get<1>(c)) && edge(std::get<2>(c));
}

}  // namespace

TEST(cPalette, SixteenColoursInTheirOrder) {
    cPalette p;
    p.Create16Colour();
    const Rgb expected[16] = {{0, 0, 0},       {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
                              {0, 0, 128},     {128, 0, 128}, {0, 128, 128}, {192, 192, 192},
                              {128, 128, 128}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
                              {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
    // ASSERT, since At would raise an error on a shorter palette.
    ASSERT_EQ(p.Count(), 16);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(At(p, i), expected[i]) << i;
}

TEST(cPalette, GeneratedPalettes) {
    struct Case {
        const char* name;
        // A pointer to the member, so that one loop can run all the generators.
        void (cPalette::*generate)();
        int32_t count;
        std::vector<std::pair<int32_t, Rgb>> entries;
    };
    // In the half-tone palette red moves fastest, then green by 5 and blue by 25: 31 = 1 + 5 + 25
    // is one step in each channel, and 124 = 4 + 20 + 100 is white, with black after it. The
    // web-safe entries probe the borders of its parts: the cube from 8 to 215, the greys 8 apart
    // from 216 to 247 (31 * 8 = 248), and the last eight colours.
    const Case cases[] = {
        {"half-tone", &cPalette::CreateHalfTone, 256,
         {{0, {0, 0, 0}}, {1, {64, 0, 0}}, {4, {255, 0, 0}}, {5, {0, 64, 0}}, {25, {0, 0, 64}},
          {31, {64, 64, 64}}, {124, {255, 255, 255}}, {125, {0, 0, 0}}, {255, {0, 0, 0}}}},
        {"web-safe", &cPalette::CreateWebSafe, 256,
         {{0, {0, 0, 0}}, {1, {128, 0, 0}}, {7, {192, 192, 192}}, {8, {51, 0, 0}},
          {215, {204, 255, 255}}, {216, {0, 0, 0}}, {217, {8, 8, 8}}, {247, {248, 248, 248}},
          {248, {128, 128, 128}}, {255, {255, 255, 255}}}},
        {"mono", &cPalette::CreateMono, 2, {{0, {0, 0, 0}}, {1, {255, 255, 255}}}},
    };
    for (const Case& c : cases) {
        cPalette p;
        // An entry to be replaced: a generator that appended would give 257 or 3 entries.
        p.Add(1, 2, 3);
        (p.*c.generate)();
        EXPECT_EQ(p.Count(), c.count) << c.name;
        for (const auto& [index, colour] : c.entries) EXPECT_EQ(At(p, index), colour) << c.name << " " << index;
    }
}

TEST(cPalette, WebSafeHoldsEachCubeColourOnceAndNoCornerInTheCube) {
    cPalette p;
    p.CreateWebSafe();
    std::set<Rgb> seen;
    // Six levels in each channel make 216 colours; without the eight corners 208 remain, just as
    // many as there are indices from 8 to 215. Since all are multiples of 51, none is a corner and
    // none repeats, each of the 208 must be there.
    for (int i = 8; i <= 215; ++i) {
        EXPECT_FALSE(IsCorner(At(p, i))) << i;
        EXPECT_TRUE(seen.insert(At(p, i)).second) << i;
        for (int v : {std::get<0>(At(p, i)), std::get<1>(At(p, i)), std::get<2>(At(p, i))})
            EXPECT_EQ(v % 51, 0) << i;
    }
    EXPECT_EQ(seen.size(), 208u);
}

TEST(cPalette, AddClearAndOutOfRangePositions) {
    cPalette p;
    p.Create16Colour();
    p.Clear();
    EXPECT_EQ(p.Count(), 0);
    p.Add(10, 20, 30);
    EXPECT_EQ(p.Count(), 1);
    EXPECT_EQ(At(p, 0), Rgb(10, 20, 30));
    // One below the first entry, one past the last and the largest index.
    for (int32_t bad : {-1, 1, INT32_MAX}) {
        try {
            p.Red(bad);
            // Reached just when Red did not throw.
            ADD_FAILURE() << bad;
        } catch (const ReelkinError& e) {
            EXPECT_EQ(e.Number(), RuntimeError::SubscriptOutOfRange);
            EXPECT_TRUE(e.Source().endsWith(".cPalette"));
        }
    }
    EXPECT_THROW(p.Green(5), ReelkinError);
    EXPECT_THROW(p.Blue(-2), ReelkinError);
}

TEST(cPalette, ClosestIndexWithoutAHandle) {
    cPalette p;
    EXPECT_EQ(p.ClosestIndex(10, 10, 10), 0);  // empty
    p.Add(0, 0, 0);
    p.Add(100, 0, 0);
    p.Add(0, 100, 0);
    p.Add(100, 0, 0);
    struct Case {
        int32_t r, g, b, expected;
    };
    // Without a handle the distance is the sum of the absolute channel differences. (60, 60, 0) is
    // 120 from black and 40 + 60 = 100 from entries 1 and 2. For 356 the distance is 256 to entry
    // 1 and 356 to black, so the value is not cut to a byte.
    const Case cases[] = {
        {100, 0, 0, 1},      // exact match: the first one
        {50, 50, 0, 0},      // all three at distance 100: the earliest
        {60, 60, 0, 1},      // 1 and 2 tie at 100: the earlier
        {0, 90, 0, 2},
        {356, 0, 0, 1},      // out of range values count with their full distance
        {-500, 0, 0, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(p.ClosestIndex(c.r, c.g, c.b), c.expected) << c.r << "," << c.g;
    cPalette white;
    white.Add(255, 255, 255);
    white.Add(0, 0, 0);
    // The match lies at 1, so an answer of 0 for want of a search would fail.
    EXPECT_EQ(white.ClosestIndex(0, 0, 0), 1);
    // 765 is 3 * 255, the largest distance between two colours in range; even then the result must
    // be a valid index.
    cPalette far;  // every entry at distance 765 from the colour: 0
    far.Add(255, 255, 255);
    far.Add(255, 255, 255);
    EXPECT_EQ(far.ClosestIndex(0, 0, 0), 0);
}

TEST(cPalette, TheHandleKeepsTheColoursOfItsCreation) {
    cPalette p;
    p.CreateWebSafe();
    EXPECT_EQ(p.HPALETTE(), nullptr);
    p.CreatehPalette();
    ASSERT_NE(p.HPALETTE(), nullptr);
    EXPECT_EQ(p.ClosestIndex(51, 0, 0), 8);
    p.Create16Colour();
    // The handle, once made, decides the answer. The palette's own colours would give 0, as black
    // is 51 away and (128, 0, 0) is 77.
    EXPECT_EQ(p.ClosestIndex(51, 0, 0), 8);        // still the web-safe colours
    // 307 has the low byte 51. This differs from the search without a handle, which takes the full
    // value.
    EXPECT_EQ(p.ClosestIndex(51 + 256, 0, 0), 8);  // the handle sees the low bytes only
    p.CreatehPalette();
    // 51 squared is 2601 against 77 squared, 5929. For 100 below it is 10000 against 28 squared,
    // 784, so entry 1 wins.
    EXPECT_EQ(p.ClosestIndex(51, 0, 0), 0);  // squared distance: black is nearer than (128, 0, 0)
    EXPECT_EQ(p.ClosestIndex(100, 0, 0), 1);
    p.ClearUp();
    EXPECT_EQ(p.HPALETTE(), nullptr);
    // Clearing up twice must be harmless, as there is no handle left to free.
    p.ClearUp();
}

TEST(cPalette, CopyToRGBQuadsFillsOnlyThePlacesItHas) {
    cPalette p;
    std::array<gdi::RGBQUAD, 256> table{};
    // An empty palette has nothing to copy and raises an error, rather than leave the table as it
    // was without a word.
    EXPECT_THROW(p.CopyToRGBQuads(table), ReelkinError);

    p.Create16Colour();
    p.CopyToRGBQuads(table);
    EXPECT_EQ(table[7].rgbRed, 192);
    EXPECT_EQ(table[12].rgbBlue, 255);
    EXPECT_EQ(table[12].rgbRed, 0);
    // Compares all four bytes, so the reserved one must be untouched as well.
    for (int i = 16; i < 256; ++i) EXPECT_EQ(std::memcmp(&table[i], "\0\0\0\0", 4), 0) << i;

    // A palette longer than the table fills it and stops at its end.
    cPalette big;
    for (int i = 0; i < 300; ++i) big.Add(uint8_t(i), 1, 2);
    std::array<gdi::RGBQUAD, 257> guarded{};
    // A guard just behind the span handed over. A copy that went one too far would put red
    // uint8_t(256) = 0 in place of the 9.
    guarded[256] = gdi::RGBQUAD{9, 9, 9, 9};
    big.CopyToRGBQuads(std::span(guarded).first(256));
    EXPECT_EQ(guarded[255].rgbRed, 255);
    EXPECT_EQ(guarded[256].rgbRed, 9);
}
