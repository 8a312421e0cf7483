// SPDX-License-Identifier: GPL-3.0-or-later
#include "imaging/cBmp.h"
#include "imaging/cDIBSection256.h"
#include "imaging/cMemDC.h"
#include "palette/cPalette.h"

#include "platform/gdi/NearestColour.h"

#include <gtest/gtest.h>

#include <random>

namespace gdi = platform::gdi;

// Rows are padded up to a multiple of 4 bytes, so a width of 10 takes 12 bytes and 101 takes 104,
// while 640 needs no padding.
TEST(cDIBSection256, SizesAndGreyRampOfANewSection) {
    struct Case {
        int32_t w, h, bytesPerLine;
    };
    for (const Case& c : {Case{10, 5, 12}, Case{640, 480, 640}, Case{1, 1, 4}, Case{101, 3, 104}}) {
        cDIBSection256 d;
        ASSERT_TRUE(d.Create(c.w, c.h));
        EXPECT_EQ(d.Width(), c.w);
        EXPECT_EQ(d.Height(), c.h);
        EXPECT_EQ(d.BytesPerScanLine(), c.bytesPerLine);
        EXPECT_NE(d.DIBSectionBitsPtr(), nullptr);
        EXPECT_NE(d.hdc(), nullptr);
        EXPECT_NE(d.hDib(), nullptr);
    }
    cDIBSection256 d;
    d.Create(10, 5);
    // A new section holds a grey ramp, so entry 5 is 0x050505; an index outside 0 to 255 reads as
    // -1.
    for (int i = 0; i < 256; ++i) EXPECT_EQ(d.Color(i), i * 0x010101) << i;
    EXPECT_EQ(d.Color(256), -1);
    EXPECT_EQ(d.Color(-1), -1);
}

TEST(cDIBSection256, ColorLetAndGetAndCopyPalette) {
    cDIBSection256 d;
    d.Create(4, 4);
    // Red sits in the low byte: 0x030201 is red 1, green 2, blue 3.
    d.SetColor(5, 0x030201);
    EXPECT_EQ(d.Color(5), 0x030201);
    d.SetColor(300, 0x123456);  // outside the table: nothing happens
    cDIBSection256 other;
    other.Create(2, 2);
    other.CopyPalette(d);
    // A new section holds 0x050505 here, so this value can only come from the copy.
    EXPECT_EQ(other.Color(5), 0x030201);
    EXPECT_EQ(other.Color(6), 0x060606);
}

TEST(cDIBSection256, ClearUpReleasesEverythingAndKeepsTheSize) {
    cDIBSection256 d;
    EXPECT_EQ(d.Width(), 0);
    d.Create(8, 2);
    // Kept because ClearUp resets hDib(); the old handle shows below that the bitmap itself is
    // gone.
    const gdi::HBITMAP section = d.hDib();
    d.ClearUp();
    d.ClearUp();
    EXPECT_EQ(d.hdc(), nullptr);
    EXPECT_EQ(d.hDib(), nullptr);
    EXPECT_EQ(d.DIBSectionBitsPtr(), nullptr);
    EXPECT_EQ(d.Width(), 8);
    // Without a section even an index inside the table reads as -1.
    EXPECT_EQ(d.Color(0), -1);
    gdi::BITMAP info{};
    EXPECT_FALSE(gdi::GetObject(section, &info));
    EXPECT_FALSE(d.Create(0, 5));
    EXPECT_EQ(d.hdc(), nullptr);
}

TEST(cDIBSection256, APictureBecomesNearestPaletteIndicesBottomRowFirst) {
    cPalette palette;
    palette.Create16Colour();
    auto picture = std::make_shared<cBmp>();
    picture->Create(37, 23);
    std::mt19937 rng(3);
    uint32_t* pixels = gdi::BitmapPixels32(picture->hBmp());
    for (int i = 0; i < 37 * 23; ++i) pixels[i] = rng() & 0xFFFFFF;
    cMemDC dc;
    dc.Create();
    dc.SelectObject(picture);

    cDIBSection256 d;
    ASSERT_TRUE(d.Create(37, 23));
    d.SetPalette(palette);
    d.LoadPictureBlt(dc.hdc());

    // The table: the 16 colours, then black.
    std::array<gdi::RGBQUAD, 256> table{};
    palette.CopyToRGBQuads(table);
    // Entry 16 would still be 0x101010 if SetPalette left the rest of the grey ramp in place.
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(d.Color(i), i < 16 ? palette.Red(i) | palette.Green(i) << 8 | palette.Blue(i) << 16 : 0);
    // Each index is the exact nearest colour; the top picture row is the last buffer row.
    for (int y = 0; y < 23; ++y) {
        // Rows are 40 bytes long for 37 pixels, so picture row 0 starts at byte 22 * 40 = 880.
        const uint8_t* row = d.DIBSectionBitsPtr() + (22 - y) * d.BytesPerScanLine();
        for (int x = 0; x < 37; ++x)
            ASSERT_EQ(row[x], gdi::NearestIndexByScan(table.data(), 256, pixels[y * 37 + x])) << x << "," << y;
    }

    // Painting it back out gives the palette colours.
    cBmp out;
    out.Create(37, 23);
    gdi::HDC to = gdi::CreateBitmapDC(out.hBmp());
    d.PaintPicture(to);
    const uint8_t index = d.DIBSectionBitsPtr()[22 * d.BytesPerScanLine()];
    // Bitmap pixels hold red in bits 16 to 23, the reverse of the order Color() uses.
    EXPECT_EQ(gdi::BitmapPixels32(out.hBmp())[0],
              uint32_t(table[index].rgbRed << 16 | table[index].rgbGreen << 8 | table[index].rgbBlue));
    gdi::DeleteDC(to);
}

TEST(cDIBSection256, LoadPictureBltTakesTheTopLeftAreaOfALargerPicture) {
    cPalette grey;
    // Entry i is grey i, so the nearest index to a grey pixel is its own value.
    for (int i = 0; i < 256; ++i) grey.Add(uint8_t(i), uint8_t(i), uint8_t(i));
    auto picture = std::make_shared<cBmp>();
    picture->Create(10, 10);
    // A pixel's grey is 10 * y + x, so an index tells where it came from: 75 is x 5, y 7.
    uint32_t* p = gdi::BitmapPixels32(picture->hBmp());
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) p[y * 10 + x] = uint32_t(10 * y + x) * 0x010101;
    cMemDC dc;
    dc.Create();
    dc.SelectObject(picture);
    cDIBSection256 d;
    d.Create(3, 2);
    d.SetPalette(grey);
    d.LoadPictureBlt(dc.hdc(), 0, 0, -1, -1);
    const uint8_t* bits = d.DIBSectionBitsPtr();
    // Picture row 1 comes first, then row 0, each as 3 indices and one padding byte.
    EXPECT_EQ(std::vector<uint8_t>(bits, bits + 8), (std::vector<uint8_t>{10, 11, 12, 0, 0, 1, 2, 0}));
    // From 5,7 the section covers picture rows 7 and 8, and the buffer starts with the lower one:
    // 10 * 8 + 5 = 85.
    d.LoadPictureBlt(dc.hdc(), 5, 7);
    EXPECT_EQ(std::vector<uint8_t>(bits, bits + 3), (std::vector<uint8_t>{85, 86, 87}));
}
