// SPDX-License-Identifier: GPL-3.0-or-later
#include "imaging/cBmp.h"
#include "imaging/cMemDC.h"

#include "platform/core/ReelkinError.h"
#include "platform/picture/PictureFile.h"
#include "tests/support/TestEnvironment.h"

#include <QGuiApplication>
#include <QPalette>

#include <gtest/gtest.h>

namespace gdi = platform::gdi;

namespace {

// A bitmap file of w x h whose pixel (x, y) is (x, y, tag).
QString WritePattern(const QString& path, int32_t w, int32_t h, uint8_t tag) {
    // Rows are indexed by w and not by the reported stride, which rests on 32-bit rows carrying no
    // padding. An x above 255 spills past the red byte, so a test that reads such a column must
    // mask it with 0xFF.
    gdi::HBITMAP b = gdi::CreateCompatibleBitmap(nullptr, w, h);
    uint32_t* p = gdi::BitmapPixels32(b);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) p[y * w + x] = uint32_t(x << 16 | y << 8 | tag);
    // EXPECT and not ASSERT, because an ASSERT macro needs a function that returns void. After a
    // failed save the test goes on and fails again at its own Load checks.
    EXPECT_TRUE(platform::picture::SaveBmpFile(b, path));
    gdi::DeleteObject(b);
    return path;
}

// The stride is counted in pixels, not bytes, since it indexes a uint32_t pointer. The result has
// red in bits 16 to 23, then green, then blue.
uint32_t PixelAt(gdi::HBITMAP b, int32_t x, int32_t y) {
    int32_t stride = 0;
    return gdi::BitmapPixels32(b, &stride)[y * stride + x];
}

// Rests on GetObject answering false for a deleted handle; the deletion checks below depend on
// that.
bool IsLive(gdi::HBITMAP b) {
    gdi::BITMAP info{};
    return gdi::GetObject(b, &info);
}

}  // namespace

TEST(cBmp, LoadKeepsThePicturesSizeAndAFailedLoadEmptiesTheHolder) {
    const QString folder = testenv::MakeFolder("bmp");
    cBmp b;
    b.Load(WritePattern(folder + "/a.bmp", 7, 3, 1));
    EXPECT_EQ(b.Width(), 7);
    EXPECT_EQ(b.Height(), 3);
    ASSERT_NE(b.hBmp(), nullptr);
    // The last pixel of the 7 x 3 pattern: x = 6, y = 2 and tag 1 give 0x060201, so swapped rows
    // or channels would show.
    EXPECT_EQ(PixelAt(b.hBmp(), 6, 2), 0x060201u);

    // Taken before the second Load, because the holder no longer gives out this handle once that
    // load has failed.
    const gdi::HBITMAP old = b.hBmp();
    b.Load(folder + "/missing.bmp");
    EXPECT_EQ(b.hBmp(), nullptr);
    EXPECT_EQ(b.Width(), 0);
    EXPECT_EQ(b.Height(), 0);
    EXPECT_FALSE(IsLive(old));
}

TEST(cBmp, CreateInitExtractAndDispose) {
    cBmp b;
    b.Create(100, 50);
    EXPECT_EQ(b.Width(), 100);
    EXPECT_EQ(b.Height(), 50);
    gdi::BITMAP info{};
    ASSERT_TRUE(gdi::GetObject(b.hBmp(), &info));
    EXPECT_EQ(info.bmBitsPixel, 32);

    b.Create(0, 5);  // no bitmap, but the size is kept
    EXPECT_EQ(b.hBmp(), nullptr);
    EXPECT_EQ(b.Width(), 0);
    EXPECT_EQ(b.Height(), 5);

    gdi::HBITMAP handed;
    {
        cBmp owner;
        owner.Init(gdi::CreateCompatibleBitmap(nullptr, 4, 2));
        EXPECT_EQ(owner.Width(), 4);
        // Extraction hands ownership to the caller, who must delete the bitmap, while the holder
        // keeps the size it had.
        handed = owner.ExtracthBmp();
        EXPECT_EQ(owner.hBmp(), nullptr);
        EXPECT_EQ(owner.Width(), 4);
        EXPECT_EQ(owner.Height(), 2);
    }
    EXPECT_TRUE(IsLive(handed));  // the holder's end deleted nothing
    EXPECT_TRUE(gdi::DeleteObject(handed));

    cBmp disposed;
    disposed.Create(3, 3);
    const gdi::HBITMAP h = disposed.hBmp();
    disposed.Dispose();
    // A second Dispose must do no harm. The size survives disposal, as it does extraction.
    disposed.Dispose();
    EXPECT_FALSE(IsLive(h));
    EXPECT_EQ(disposed.Width(), 3);

    cBmp adopted;
    adopted.Init(nullptr);
    EXPECT_EQ(adopted.Width(), 0);
    adopted.Init(h);  // a dead handle: size 0
    EXPECT_EQ(adopted.Height(), 0);
}

TEST(cMemDC, FillAndPaintWithNothingSelectedRaiseError7) {
    cMemDC dc;
    dc.Create();
    cBmp target;
    target.Create(2, 2);
    gdi::HDC to = gdi::CreateBitmapDC(target.hBmp());
    // Call 0 fills and call 1 paints. Both must raise the same number, source and text, so the
    // painting error speaks of filling too.
    for (int call = 0; call < 2; ++call) {
        try {
            if (call == 0) dc.Fill(0);
            else dc.PaintPicture(to);
            ADD_FAILURE() << "no error raised";
        } catch (const ReelkinError& e) {
            EXPECT_EQ(e.Number(), cMemDC::ErrorNothingSelected);
            EXPECT_EQ(e.Number(), 7);
            EXPECT_TRUE(e.Source().endsWith(".cMemDC"));
            EXPECT_EQ(e.Description(), "Cannot fill DC as no bitmap is selected.");
        }
    }
    gdi::DeleteDC(to);
}

TEST(cMemDC, FillTranslatesPlainAndSystemColours) {
    cMemDC dc;
    dc.Create();
    auto b = std::make_shared<cBmp>();
    b->Create(3, 2);
    dc.SelectObject(b);
    dc.Fill(0x00332211);  // red 0x11, green 0x22, blue 0x33
    EXPECT_EQ(PixelAt(b->hBmp(), 2, 1), 0x112233u);
    dc.Fill(int32_t(0x80000005));  // the window background
    const QColor window = QGuiApplication::palette().color(QPalette::Base);
    // QColor::rgb() sets the alpha byte to 0xFF, and the mask drops it because the bitmap's top
    // byte is expected to be 0.
    EXPECT_EQ(PixelAt(b->hBmp(), 0, 0), window.rgb() & 0xFFFFFF);
}

TEST(cMemDC, PaintPictureCopiesWhenSizesAgreeAndStretchesOtherwise) {
    const QString folder = testenv::MakeFolder("paint");
    auto picture = std::make_shared<cBmp>();
    picture->Load(WritePattern(folder + "/p.bmp", 400, 200, 9));
    cMemDC dc;
    dc.Create();
    dc.SelectObject(picture);

    cBmp canvas;
    canvas.Create(400, 200);
    gdi::HDC to = gdi::CreateBitmapDC(canvas.hBmp());

    // A size of -1 stands for the picture's own size, so this is a 400 x 200 copy. The red
    // expected at x = 399 is 399 & 0xFF = 143.
    dc.PaintPicture(to, 0, 0, -1, -1, 0, 0, -1, -1);
    EXPECT_EQ(PixelAt(canvas.hBmp(), 399, 199), uint32_t((399 & 0xFF) << 16 | 199 << 8 | 9));

    dc.PaintPicture(to, 0, 0, 200, 100, 0, 0, -1, -1);  // half size
    // At half size, target pixel 10 covers source pixels 20 and 21 on each axis, and 21 is the
    // value expected.
    EXPECT_EQ(PixelAt(canvas.hBmp(), 10, 10), uint32_t(21 << 16 | 21 << 8 | 9));
    // This pixel lies outside the 200 x 100 target, so it must still hold what the first copy left
    // there.
    EXPECT_EQ(PixelAt(canvas.hBmp(), 300, 150), uint32_t((300 & 0xFF) << 16 | 150 << 8 | 9));

    dc.PaintPicture(to, 5, 5, 10, 10, 100, 50, 10, 10);  // explicit equal sizes: a copy
    EXPECT_EQ(PixelAt(canvas.hBmp(), 5, 5), uint32_t(100 << 16 | 50 << 8 | 9));
    // The last pixel of the 10 x 10 block: 9 past the source corner (100, 50) is (109, 59). A
    // stretch or a wrong offset would show here.
    EXPECT_EQ(PixelAt(canvas.hBmp(), 14, 14), uint32_t(109 << 16 | 59 << 8 | 9));
    gdi::DeleteDC(to);
}

TEST(cMemDC, SelectingKeepsTheBitmapAliveAndUnselectRestoresTheFirstBitmap) {
    cMemDC dc;
    dc.Create();
    // The bitmap the DC holds before any selection; UnselectObject must bring back this one and
    // not the one selected before last.
    const gdi::HBITMAP original = gdi::CurrentBitmap(dc.hdc());
    auto first = std::make_shared<cBmp>();
    first->Create(2, 2);
    auto second = std::make_shared<cBmp>();
    second->Create(3, 3);
    const gdi::HBITMAP firstHandle = first->hBmp();

    dc.SelectObject(first);
    first.reset();  // the DC's reference keeps it
    EXPECT_TRUE(IsLive(firstHandle));
    dc.SelectObject(second);
    EXPECT_FALSE(IsLive(firstHandle));  // released with its last reference
    EXPECT_EQ(gdi::CurrentBitmap(dc.hdc()), second->hBmp());
    dc.UnselectObject();
    EXPECT_EQ(gdi::CurrentBitmap(dc.hdc()), original);
    // Unselecting with nothing selected must change nothing.
    dc.UnselectObject();
    EXPECT_EQ(gdi::CurrentBitmap(dc.hdc()), original);

    // A selected bitmap can be deleted once the DC is gone.
    dc.SelectObject(second);
    dc.Dispose();
    EXPECT_EQ(dc.hdc(), nullptr);
    // Read before second is disposed, so that the check below has a handle to ask about. The test
    // still shares ownership of second here, so the DC's end has not deleted it.
    const gdi::HBITMAP secondHandle = second->hBmp();
    second->Dispose();
    EXPECT_FALSE(IsLive(secondHandle));
}
