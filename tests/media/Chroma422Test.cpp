// SPDX-License-Identifier: GPL-3.0-or-later
// The chroma rows of 4:2:2 frames made from 4:2:0 and 4:4:4 chroma, sample by sample against
// the filters written out, at widths that end inside and outside the vector loops.
#include "media/Chroma422.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// A repeatable pattern, cut to 8 bits, that shifts with the seed: x 5 with seed 1 gives (185 +
// 101) ^ 1 = 287, stored as 31.
std::vector<uint8_t> Row(int32_t width, int seed) {
    std::vector<uint8_t> row(static_cast<size_t>(width));
    for (int32_t x = 0; x < width; ++x) row[size_t(x)] = uint8_t((x * 37 + seed * 101) ^ (x >> 2));
    return row;
}

constexpr int32_t kWidths[] = {1, 2, 3, 15, 16, 17, 31, 64, 97};

TEST(Chroma422, BetweenTwoRowsIsThreeQuartersOfTheNearerAndAQuarterOfTheFarther) {
    // The bias decides how ties round: nearer 10 and farther 12 sum to 42, which gives 10 with
    // bias 1 and 11 with bias 2.
    for (const int32_t width : kWidths)
        for (const int bias : {1, 2}) {
            const std::vector<uint8_t> nearer = Row(width, 1), farther = Row(width, 2);
            // One byte longer than the row; that last byte must still be 0xEE afterwards.
            std::vector<uint8_t> out(size_t(width) + 1, 0xEE);
            media::Chroma422Between(nearer.data(), farther.data(), width, bias, out.data());
            for (int32_t x = 0; x < width; ++x)
                ASSERT_EQ(out[size_t(x)], (3 * nearer[size_t(x)] + farther[size_t(x)] + bias) / 4)
                    << "width " << width << " bias " << bias << " at " << x;
            EXPECT_EQ(out.back(), 0xEE) << "written past the row of width " << width;
        }
}

// The largest sum, 3 * 255 + 255 + 2 = 1022, does not fit in 8 bits but must still divide down to
// 255.
TEST(Chroma422, BetweenEqualRowsKeepsThemAndExtremesStay) {
    const uint8_t white[3] = {255, 255, 255}, black[3] = {0, 0, 0};
    uint8_t out[3];
    for (const int bias : {1, 2}) {
        media::Chroma422Between(white, white, 3, bias, out);
        EXPECT_EQ(out[0], 255);
        media::Chroma422Between(black, black, 3, bias, out);
        EXPECT_EQ(out[2], 0);
    }
}

TEST(Chroma422, HalvedIsTheMeanOfEachPairAndTheLastSampleAloneAtAnOddWidth) {
    // Bias 0 rounds a half down and bias 1 rounds it up: 10 and 13 give 11 or 12.
    for (const int32_t width : kWidths)
        for (const int bias : {0, 1}) {
            const std::vector<uint8_t> row = Row(width, 3);
            // Rounded up, so width 97 gives 48 pairs and a 49th sample for the one left over.
            const int32_t half = (width + 1) / 2;
            std::vector<uint8_t> out(size_t(half) + 1, 0xEE);
            media::Chroma422Halved(row.data(), width, bias, out.data());
            for (int32_t x = 0; x < width / 2; ++x)
                ASSERT_EQ(out[size_t(x)], (row[size_t(2 * x)] + row[size_t(2 * x + 1)] + bias) / 2)
                    << "width " << width << " at " << x;
            // The leftover sample is expected unchanged, with no averaging or bias; at width 1 it
            // is the whole output.
            if (width % 2 != 0) {
                EXPECT_EQ(out[size_t(half - 1)], row.back()) << width;
            }
            EXPECT_EQ(out.back(), 0xEE) << "written past the row of width " << width;
        }
}

}  // namespace
