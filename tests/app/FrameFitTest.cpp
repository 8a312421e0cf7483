// SPDX-License-Identifier: GPL-3.0-or-later
// FrameFit as the run's loader uses it: a picture scaled into the series' frame, and a fit that
// the run gives up while it is made ends with the loader's reason, not a want of memory.
#include "run/FrameFit.h"

#include "imaging/cBmp.h"
#include "platform/core/ReelkinError.h"
#include "platform/gdi/Gdi.h"
#include "platform/picture/PictureFailures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>

namespace gdi = platform::gdi;

namespace {

std::shared_ptr<cBmp> FlatPicture(int32_t width, int32_t height, uint32_t colour) {
    gdi::HBITMAP bitmap = gdi::CreateUnclearedBitmap(width, height);
    int32_t stride = 0;
    uint32_t* pixels = gdi::BitmapPixels32(bitmap, &stride);
    std::fill_n(pixels, size_t(stride) * size_t(height), colour);
    auto picture = std::make_shared<cBmp>();
    picture->Init(bitmap);
    return picture;
}

TEST(FrameFit, ScalesEachPictureIntoTheFrame) {
    FrameFit fit(FrameFit::Mode::Cover, QSize(640, 360));
    const std::atomic<bool> wanted{false};
    const std::shared_ptr<cBmp> frame = fit.Fit(FlatPicture(2000, 1500, 0xFF0000), QStringLiteral("a.bmp"), &wanted);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->Width(), 640);
    EXPECT_EQ(frame->Height(), 360);
}

TEST(FrameFit, AFitTheRunGivesUpEndsAsAStoppedLoad) {
    FrameFit fit(FrameFit::Mode::Cover, QSize(1920, 1080));
    const std::atomic<bool> abandon{true};
    try {
        fit.Fit(FlatPicture(2000, 1500, 0xFF0000), QStringLiteral("/photos/a.bmp"), &abandon);
        FAIL() << "a frame was made for a run that gave it up";
    } catch (const ReelkinError& error) {
        EXPECT_EQ(error.Number(), RuntimeError::InvalidPicture);
        EXPECT_TRUE(error.Description().contains(platform::picture::Abandoned())) << error.Description().toStdString();
    }
}

}  // namespace
