// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gdi/PixelRows.h"
#include "tests/support/InstructionSets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

using namespace platform::gdi;

namespace {

class PixelRowPaths : public EveryInstructionSet {};

}  // namespace

// Rows of every length up to a few vectors and of a frame's width, starting at every alignment
// (the vector loops begin with a plain head up to an aligned address and end with a plain
// tail): each path's pixels are the bytes' own, and nothing past the row is written.
TEST_P(PixelRowPaths, ConvertEveryPixelAndNoMore) {
    const PixelRowLoops& loops = PixelRowLoopsFor(GetParam());
    std::mt19937 rng(24);
    constexpr uint32_t kGuard = 0xA5A5A5A5;
    for (int32_t count : {0, 1, 2, 7, 9, 10, 11, 16, 17, 18, 33, 47, 48, 49, 1920}) {
        for (int offset = 0; offset < 16; ++offset) {
            SCOPED_TRACE(testing::Message() << count << " pixels at offset " << offset);
            std::vector<uint8_t> bgr(size_t(3 * count) + 64);
            for (uint8_t& b : bgr) b = uint8_t(rng());
            std::vector<uint32_t> pixels(size_t(count) + 16, kGuard);
            loops.pixelsFromBgr24(bgr.data() + offset, count, pixels.data() + offset % 8);
            int wrong = 0;
            for (int32_t x = 0; x < count; ++x) {
                const uint8_t* p = bgr.data() + offset + 3 * x;
                wrong += pixels[size_t(x + offset % 8)] != (uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]);
            }
            EXPECT_EQ(wrong, 0);
            EXPECT_EQ(pixels[size_t(count + offset % 8)], kGuard);

            std::vector<uint8_t> back(size_t(3 * count) + 64, 0x5A);
            loops.bgr24FromPixels(pixels.data() + offset % 8, count, back.data() + offset);
            EXPECT_TRUE(std::equal(back.begin() + offset, back.begin() + offset + 3 * count, bgr.begin() + offset));
            EXPECT_EQ(back[size_t(offset + 3 * count)], 0x5A);
        }
    }
}

// A row that ends its buffer is read no further than its end (the sanitizer build sees any byte
// past it), whatever its length and alignment.
TEST_P(PixelRowPaths, ReadNothingPastTheRow) {
    const PixelRowLoops& loops = PixelRowLoopsFor(GetParam());
    std::mt19937 rng(25);
    for (int32_t count : {1, 8, 9, 10, 16, 17, 24, 1920, 1921}) {
        for (int offset = 0; offset < 8; ++offset) {
            SCOPED_TRACE(testing::Message() << count << " pixels at offset " << offset);
            std::vector<uint8_t> bgr(size_t(3 * count));
            for (uint8_t& b : bgr) b = uint8_t(rng());
            std::vector<uint32_t> pixels(size_t(count) + 8);
            loops.pixelsFromBgr24(bgr.data(), count, pixels.data() + offset);
            const uint8_t* last = bgr.data() + 3 * (count - 1);
            EXPECT_EQ(pixels[size_t(offset + count - 1)],
                      uint32_t(last[2]) << 16 | uint32_t(last[1]) << 8 | last[0]);
        }
    }
}

INSTANTIATE_EVERY_INSTRUCTION_SET(PixelRowPaths);
