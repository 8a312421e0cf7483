// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gdi/NearestColour.h"
#include "tests/support/InstructionSets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

using namespace platform::gdi;

namespace {

using Table = std::vector<RGBQUAD>;

Table SixteenColoursThenBlack() {
    const uint8_t colours[16][3] = {{0, 0, 0},       {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
                                    {0, 0, 128},     {128, 0, 128}, {0, 128, 128}, {192, 192, 192},
                                    {128, 128, 128}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
                                    {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
    Table t(256, RGBQUAD{0, 0, 0, 0});
    for (int i = 0; i < 16; ++i) t[i] = RGBQUAD{colours[i][2], colours[i][1], colours[i][0], 0};
    return t;
}

Table RandomTable(std::mt19937& rng, int distinct) {
    Table t(256);
    std::uniform_int_distribution<int> byte(0, 255), pick(0, distinct - 1);
    for (int i = 0; i < distinct; ++i)
        t[i] = RGBQUAD{uint8_t(byte(rng)), uint8_t(byte(rng)), uint8_t(byte(rng)), 0};
    for (int i = distinct; i < 256; ++i) t[i] = t[pick(rng)];  // repeated colours
    return t;
}

Table GreyRamp() {
    Table t(256);
    for (int i = 0; i < 256; ++i) t[i] = RGBQUAD{uint8_t(i), uint8_t(i), uint8_t(i), 0};
    return t;
}

// One colour in the middle of every other coarse cell (32 x 32 x 32 colours), so that every
// entry is nearest throughout a coarse cell of its own.
Table CoarseCellCentres() {
    Table t;
    for (int cell = 0; cell < 512 && t.size() < 256; ++cell) {
        const int r = cell >> 6, g = (cell >> 3) & 7, b = cell & 7;
        if ((r + g + b) % 2 == 0) t.push_back(RGBQUAD{uint8_t(b * 32 + 16), uint8_t(g * 32 + 16), uint8_t(r * 32 + 16), 0});
    }
    return t;
}

// Colours on and next to the cell boundaries, where a wrong candidate list would show first,
// plus random ones.
std::vector<uint32_t> ProbeColours(std::mt19937& rng) {
    std::vector<uint32_t> probes;
    const int levels[] = {0, 1, 6, 7, 8, 9, 63, 64, 65, 127, 128, 129, 191, 192, 193, 247, 248, 254, 255};
    for (int r : levels)
        for (int g : levels)
            for (int b : levels) probes.push_back(uint32_t(r << 16 | g << 8 | b));
    std::uniform_int_distribution<uint32_t> colour(0, 0xFFFFFF);
    for (int i = 0; i < 12000; ++i) probes.push_back(colour(rng));
    return probes;
}

class NearestColourPaths : public EveryInstructionSet {};

}  // namespace

TEST_P(NearestColourPaths, AgreeWithTheFullScanForEveryKindOfTable) {
    const platform::simd::InstructionSet path = GetParam();
    std::mt19937 rng(20240611);
    struct Case {
        const char* name;
        Table table;
    };
    std::vector<Case> cases = {{"16 colours then black", SixteenColoursThenBlack()},
                               {"grey ramp", GreyRamp()},
                               {"all black", Table(256, RGBQUAD{0, 0, 0, 0})},
                               {"coarse cell centres", CoarseCellCentres()}};
    for (int distinct : {2, 16, 100, 256})
        cases.push_back({"random", RandomTable(rng, distinct)});
    const std::vector<uint32_t> probes = ProbeColours(rng);
    std::vector<uint32_t> expected(probes.size());

    for (const Case& c : cases) {
        for (size_t i = 0; i < probes.size(); ++i) expected[i] = NearestIndexByScan(c.table.data(), 256, probes[i]);
        SCOPED_TRACE(c.name);
        NearestColour matcher(c.table.data(), path);
        int mismatches = 0;
        for (size_t i = 0; i < probes.size(); ++i) {
            const uint8_t got = matcher.Index(probes[i]);
            if (got != expected[i] && ++mismatches <= 5)
                ADD_FAILURE() << "colour " << std::hex << probes[i] << " gave " << std::dec << int(got)
                              << ", scan gives " << expected[i];
        }
        EXPECT_EQ(mismatches, 0);

        // Whole rows, as blits map them, with the top byte set: short rows of odd lengths
        // with cells filled along the way, and all of them in one row longer than a run.
        std::vector<uint32_t> marked(probes);
        for (size_t i = 0; i < marked.size(); ++i) marked[i] |= uint32_t(i * 0x9E) << 24;
        NearestColour fresh(c.table.data(), path);
        for (auto [rows, rowLength] : {std::pair{&fresh, size_t(997)}, std::pair{&matcher, marked.size()}}) {
            std::vector<uint8_t> mapped(marked.size());
            for (size_t at = 0; at < marked.size(); at += rowLength)
                rows->MapRow(marked.data() + at, mapped.data() + at,
                             int32_t(std::min(rowLength, marked.size() - at)));
            mismatches = 0;
            for (size_t i = 0; i < probes.size(); ++i) mismatches += mapped[i] != expected[i];
            EXPECT_EQ(mismatches, 0) << "rows of " << rowLength;
        }
    }
}

// A table of many colours met by colours from every cell uses up the blocks; the cells are
// emptied and filled again, between runs of a row and never within one.
TEST_P(NearestColourPaths, RunningOutOfBlocksKeepsTheAnswersRight) {
    std::mt19937 rng(7);
    const Table table = RandomTable(rng, 256);
    NearestColour matcher(table.data(), GetParam());
    // One colour of every cell, in rows of two runs.
    constexpr int kRow = 4096;
    std::vector<uint32_t> row(kRow);
    std::vector<uint8_t> mapped(kRow);
    int mismatches = 0;
    for (uint32_t cell = 0; cell < platform::gdi::nearest::kCells; cell += kRow) {
        for (int i = 0; i < kRow; ++i) {
            const uint32_t c = cell + uint32_t(i), place = (c * 7) & 63;
            row[size_t(i)] = ((c >> 12) * 4 + (place >> 4)) << 16 | (((c >> 6) & 63) * 4 + ((place >> 2) & 3)) << 8 |
                             ((c & 63) * 4 + (place & 3));
        }
        matcher.MapRow(row.data(), mapped.data(), kRow);
        for (int i = 0; i < kRow; i += 7)
            mismatches += mapped[size_t(i)] != NearestIndexByScan(table.data(), 256, row[size_t(i)]);
    }
    EXPECT_EQ(mismatches, 0);
}

// Rows of smooth runs (sixteen pixels of one colour) and rows of noise, in turns: the row loop
// changes its way of mapping with the kind of row, and every way must give the scan's answers.
TEST_P(NearestColourPaths, SmoothAndNoisyRowsInTurnsAgreeWithTheFullScan) {
    std::mt19937 rng(5);
    // A few colours, so that their cells are soon filled and the rows run through the loops.
    std::vector<uint32_t> few(60);
    for (uint32_t& c : few) c = rng() & 0xFFFFFF;
    auto colour = [&](std::mt19937& r) { return few[r() % few.size()]; };
    const Table table = SixteenColoursThenBlack();
    NearestColour matcher(table.data(), GetParam());
    constexpr int kWidth = 1000;
    int mismatches = 0;
    for (int row = 0; row < 24; ++row) {
        const bool smooth = (row / 4) % 2 == 0;
        std::vector<uint32_t> colours(kWidth);
        for (int x = 0; x < kWidth; ++x)
            colours[size_t(x)] = smooth && x % 16 != 0 ? colours[size_t(x) - 1] : colour(rng);
        std::vector<uint8_t> mapped(kWidth);
        matcher.MapRow(colours.data(), mapped.data(), kWidth);
        for (int x = 0; x < kWidth; ++x)
            mismatches += mapped[size_t(x)] != NearestIndexByScan(table.data(), 256, colours[size_t(x)]);
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(NearestColour, TiesGoToTheLowestIndexAndTheTopByteIsIgnored) {
    Table t(256, RGBQUAD{0, 0, 0, 0});
    t[3] = RGBQUAD{0, 0, 10, 0};   // red 10
    t[7] = RGBQUAD{0, 0, 20, 0};   // red 20
    t[9] = RGBQUAD{0, 0, 10, 0};   // the same as entry 3
    NearestColour matcher(t.data());
    EXPECT_EQ(matcher.Index(0x0F0000), 3);  // 15: equally near 10 and 20
    EXPECT_EQ(matcher.Index(0x0A0000), 3);
    EXPECT_EQ(matcher.Index(0xFF0A0000), 3);
    EXPECT_EQ(matcher.Index(0x000000), 0);

    uint32_t row[] = {0x0A0000, 0x0A0000, 0x140000, 0x000000, 0x0F0000};
    uint8_t out[5] = {};
    matcher.MapRow(row, out, 5);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 5), (std::vector<uint8_t>{3, 3, 7, 0, 3}));
}

INSTANTIATE_EVERY_INSTRUCTION_SET(NearestColourPaths);

TEST(NearestColour, RecentTablesOfAThreadShareOneMatcher) {
    const Table a = SixteenColoursThenBlack();
    Table b = a;
    b[20] = RGBQUAD{1, 2, 3, 0};
    const auto first = NearestColour::For(a.data());
    EXPECT_EQ(NearestColour::For(a.data()), first);
    EXPECT_NE(NearestColour::For(b.data()), first);
    EXPECT_EQ(NearestColour::For(b.data())->Index(0x030201), 20);
}
