// SPDX-License-Identifier: GPL-3.0-or-later
#include "media/RgbFromPixels.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

// 3 x 2 pixels in rows of 4, the fourth pixel of each row and the fourth byte of each pixel
// not part of the picture (they must not show), written into rows with bytes to spare.
constexpr int32_t kWidth = 3, kHeight = 2, kStride = 4;
const uint32_t kPixels[kHeight * kStride] = {
    0xAA010203, 0x00102030, 0xFFA0B0C0, 0x55555555,  //
    0x00FFFFFF, 0x00000000, 0x7F7E7D7C, 0x55555555,
};

TEST(RgbFromPixels, PackedRowsInEitherOrderLeaveTheRestOfEachRowAlone) {
    constexpr int32_t kOutStride = 11;
    for (const bool redFirst : {true, false}) {
        std::vector<uint8_t> out(size_t(kOutStride) * kHeight, 0xEE);
        media::PackedRgbFromPixels(kPixels, kStride, kWidth, kHeight, redFirst, out.data(),
                                   kOutStride);
        const std::vector<uint8_t> rgb = {0x01, 0x02, 0x03, 0x10, 0x20, 0x30, 0xA0, 0xB0, 0xC0,
                                          0xEE, 0xEE,
                                          0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x7E, 0x7D, 0x7C,
                                          0xEE, 0xEE};
        std::vector<uint8_t> expected = rgb;
        if (!redFirst)
            for (size_t row = 0; row < size_t(kHeight); ++row)
                for (size_t x = 0; x < size_t(kWidth); ++x)
                    std::swap(expected[row * kOutStride + 3 * x],
                              expected[row * kOutStride + 3 * x + 2]);
        EXPECT_EQ(out, expected) << "red first: " << redFirst;
    }
}

// Rows of every width from 1 to 13 pixels, each pixel's bytes at random (the fourth too): each
// row's bytes are its pixels' colours in turn, whatever the width leaves after groups of pixels.
TEST(RgbFromPixels, PackedRowsOfEveryWidthAreThePixelsInTurn) {
    std::mt19937 random(7);
    for (int32_t width = 1; width <= 13; ++width) {
        const int32_t stride = width + 2, height = 3, outStride = 3 * width + 1;
        std::vector<uint32_t> pixels(size_t(stride) * height);
        for (uint32_t& pixel : pixels)
            pixel = uint32_t(random());
        for (const bool redFirst : {true, false}) {
            std::vector<uint8_t> out(size_t(outStride) * height, 0xEE);
            media::PackedRgbFromPixels(pixels.data(), stride, width, height, redFirst, out.data(),
                                       outStride);
            std::vector<uint8_t> expected(out.size(), 0xEE);
            for (int32_t y = 0; y < height; ++y)
                for (int32_t x = 0; x < width; ++x) {
                    const uint32_t pixel = pixels[size_t(y * stride + x)];
                    uint8_t* at = &expected[size_t(y * outStride + 3 * x)];
                    at[0] = uint8_t(pixel >> (redFirst ? 16 : 0));
                    at[1] = uint8_t(pixel >> 8);
                    at[2] = uint8_t(pixel >> (redFirst ? 0 : 16));
                }
            EXPECT_EQ(out, expected) << width << " pixels, red first: " << redFirst;
        }
    }
}

TEST(RgbFromPixels, PlanesAreGreenBlueRed) {
    const int32_t strides[3] = {5, 4, 3};
    std::vector<uint8_t> green(10, 0xEE), blue(8, 0xEE), red(6, 0xEE);
    uint8_t* const planes[3] = {green.data(), blue.data(), red.data()};
    media::PlanarRgbFromPixels(kPixels, kStride, kWidth, kHeight, planes, strides);
    EXPECT_EQ(green,
              (std::vector<uint8_t>{0x02, 0x20, 0xB0, 0xEE, 0xEE, 0xFF, 0x00, 0x7D, 0xEE, 0xEE}));
    EXPECT_EQ(blue, (std::vector<uint8_t>{0x03, 0x30, 0xC0, 0xEE, 0xFF, 0x00, 0x7C, 0xEE}));
    EXPECT_EQ(red, (std::vector<uint8_t>{0x01, 0x10, 0xA0, 0xFF, 0x00, 0x7E}));
}

}  // namespace
