// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/avi/Pictures.h"

#include "platform/gdi/Gdi.h"

namespace gdi = platform::gdi;

namespace pictures {

// Paints test bitmaps pixel by pixel and works out the bytes that a decoded frame must equal. Make
// creates the bitmap and writes through the pointer to its pixels, row by row from the top;
// TestCard is Make with a fixed painter, and ExpectedFrame reads the same pixels back. The stride
// counts pixels, not bytes, since it indexes 32-bit values.
std::shared_ptr<cBmp> Make(int32_t width, int32_t height, const Painter& paint) {
    auto picture = std::make_shared<cBmp>();
    picture->Create(width, height);
    int32_t stride = 0;
    uint32_t* pixels = gdi::BitmapPixels32(picture->hBmp(), &stride);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            pixels[size_t(y) * size_t(stride) + size_t(x)] = paint(x, y) & 0xFFFFFF;
    return picture;
}

std::shared_ptr<cBmp> TestCard(int32_t width, int32_t height, int32_t seed) {
    return Make(width, height, [=](int32_t x, int32_t y) -> uint32_t {
        const bool right = x >= width / 2;
        const bool bottom = y >= height / 2;
        const uint32_t corner = !right && !bottom ? 0xE03020u   // red, top left
                                : right && !bottom ? 0x30E040u  // green, top right
                                : !right           ? 0x2040E0u  // blue, bottom left
                                                   : 0xF0F0F0u; // white, bottom right
        // The ramp takes the values 0, 8, 16 and 24, and a seed shifts it by 40, which is 8 modulo
        // 32. Seeds 0 to 3 therefore give different pictures, while seed 4 gives the same one as
        // seed 0. Each corner's channels are at least 0x20, more than the mask's 31, so the
        // subtraction never borrows from the next channel.
        const uint32_t ramp = uint32_t((x * 16 + y * 8 + seed * 40) & 0x1F);
        return corner - (ramp << 16) - (ramp << 8) - ramp;
    });
}

QByteArray ExpectedFrame(const cBmp& picture, int32_t width, int32_t height) {
    QByteArray frame(qsizetype(width) * height * 3, '\0');
    int32_t stride = 0;
    const uint32_t* pixels = gdi::BitmapPixels32(picture.hBmp(), &stride);
    // Pixels beyond the smaller of the two sizes keep the zeros the array was filled with, which
    // is the black border.
    for (int32_t y = 0; y < std::min(height, picture.Height()); ++y)
        for (int32_t x = 0; x < std::min(width, picture.Width()); ++x) {
            const uint32_t colour = pixels[size_t(y) * size_t(stride) + size_t(x)];
            char* at = frame.data() + (qsizetype(y) * width + x) * 3;
            // Blue goes first: 0xE03020 becomes the bytes 20, 30, E0.
            at[0] = char(colour & 0xFF);
            at[1] = char((colour >> 8) & 0xFF);
            at[2] = char((colour >> 16) & 0xFF);
        }
    return frame;
}

}  // namespace pictures
