// SPDX-License-Identifier: GPL-3.0-or-later
// Clearing the fourth byte of decoded pixels: every width, from any start, touches only the
// fourth bytes of the pixels asked for.
#include "platform/picture/FourthBytes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

TEST(ClearFourthBytes, ClearsOnlyTheFourthByteOfEachPixelAskedFor) {
    for (int32_t start = 0; start < 4; ++start) {
        for (int32_t width = 0; width <= 37; ++width) {
            const size_t bytes = 4 * size_t(start + width + 2);
            std::vector<uint8_t> pixels(bytes);
            for (size_t i = 0; i < bytes; ++i) pixels[i] = uint8_t(0x80 | (i * 7));
            std::vector<uint8_t> expected = pixels;
            for (int32_t x = 0; x < width; ++x) expected[4 * size_t(start + x) + 3] = 0;

            platform::picture::ClearFourthBytes(pixels.data() + 4 * size_t(start), width);

            EXPECT_EQ(pixels, expected) << "start " << start << ", width " << width;
        }
    }
}

}  // namespace
