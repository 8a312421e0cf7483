// SPDX-License-Identifier: GPL-3.0-or-later
// The picture box: its kept drawing, its scale and its clearing.
#include "platform/ui/PictureBox.h"

#include "tests/support/TestEnvironment.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

uint32_t PixelAt(const platform::PictureBox& box, int x, int y) {
    int32_t stride = 0;
    const uint32_t* pixels = platform::gdi::BitmapPixels32(box.Image(), &stride);
    return pixels[y * stride + x];
}

TEST(PictureBoxTest, KeepsItsDrawingInItsScale) {
    platform::PictureBox box;
    box.resize(100, 50);
    box.SetBackColor(platform::gdi::RGB(255, 255, 255));
    EXPECT_EQ(box.ScaleWidth(), 1500);
    EXPECT_EQ(box.ScaleHeight(), 750);

    // A box from (150, 150) to (300, 300) twips covers pixels 10 to 20, both included.
    box.FillBox(150, 150, 300, 300, platform::gdi::RGB(255, 0, 0));
    EXPECT_EQ(PixelAt(box, 10, 10), 0xFF0000u);
    EXPECT_EQ(PixelAt(box, 20, 20), 0xFF0000u);
    EXPECT_EQ(PixelAt(box, 21, 20), 0xFFFFFFu);
    EXPECT_EQ(PixelAt(box, 9, 10), 0xFFFFFFu);

    // A resize keeps what overlaps; the new area has the background colour.
    box.resize(120, 60);
    EXPECT_EQ(PixelAt(box, 15, 15), 0xFF0000u);
    EXPECT_EQ(PixelAt(box, 110, 55), 0xFFFFFFu);

    box.Cls();
    EXPECT_EQ(PixelAt(box, 15, 15), 0xFFFFFFu);
}

TEST(PictureBoxTest, TheBorderTakesItsWidthOffTheInnerArea) {
    platform::PictureBox box;
    box.SetScaleMode(platform::PictureBox::ScaleMode::Pixels);
    box.resize(100, 50);
    box.SetBorder(true);
    EXPECT_EQ(box.ScaleWidth(), 96);
    EXPECT_EQ(box.ScaleHeight(), 46);
    platform::gdi::BITMAP info{};
    ASSERT_TRUE(platform::gdi::GetObject(box.Image(), &info));
    EXPECT_EQ(info.bmWidth, 96);
    EXPECT_EQ(info.bmHeight, 46);
}

TEST(PictureBoxTest, AnEmptyBoxHasNoSurfaceAndDrawsNothing) {
    platform::PictureBox box;
    box.resize(0, 0);
    EXPECT_EQ(box.hdc(), nullptr);
    box.Cls();
    box.FillBox(0, 0, 10, 10, 0);
    box.SetPicture(QImage(4, 4, QImage::Format_RGB32));
}

}  // namespace
