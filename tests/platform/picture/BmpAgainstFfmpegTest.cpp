// SPDX-License-Identifier: GPL-3.0-or-later
// Bitmap files written by ffmpeg in each pixel format it offers, read by us and by ffmpeg's own
// decoder: both must see the same picture.

#include "platform/picture/BmpDecoder.h"
#include "tests/platform/picture/FfmpegTool.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace gdi = platform::gdi;

namespace {

constexpr int kWidth = 38, kHeight = 18;  // rows of every depth need padding

}  // namespace

TEST(BmpDecoder, ReadsBitmapsWrittenByFfmpegAsFfmpegReadsThem) {
    if (!ffmpegtool::Installed()) GTEST_SKIP() << "ffmpeg is not installed";
    struct Case {
        const char* pixelFormat;
        int tolerance;  // ffmpeg widens 4- and 5-bit channels by shifting, we by scaling to 255
    };
    const Case cases[] = {{"bgr24", 0},    {"bgra", 0},     {"rgb565le", 7}, {"rgb555le", 7},
                          {"rgb444le", 15}, {"pal8", 0},     {"rgb8", 0},     {"bgr4_byte", 0},
                          {"gray", 0},      {"monob", 0}};
    const QString folder = testenv::MakeFolder("ffmpeg-bmp");
    for (const Case& c : cases) {
        const QString file = folder + "/" + c.pixelFormat + ".bmp";
        ASSERT_TRUE(ffmpegtool::Run({"-f", "lavfi", "-i", QString("testsrc2=s=%1x%2").arg(kWidth).arg(kHeight),
                               "-frames:v", "1", "-pix_fmt", c.pixelFormat, file}))
            << c.pixelFormat;
        QByteArray reference;
        ASSERT_TRUE(ffmpegtool::Run({"-i", file, "-f", "rawvideo", "-pix_fmt", "rgb24", "-"}, &reference));
        ASSERT_EQ(reference.size(), kWidth * kHeight * 3) << c.pixelFormat;

        gdi::HBITMAP b = platform::picture::LoadBmpFile(file);
        ASSERT_NE(b, nullptr) << c.pixelFormat;
        gdi::BITMAP info{};
        gdi::GetObject(b, &info);
        ASSERT_EQ(info.bmWidth, kWidth);
        ASSERT_EQ(info.bmHeight, kHeight);
        const uint32_t* pixels = gdi::BitmapPixels32(b);
        int worst = 0;
        for (int i = 0; i < kWidth * kHeight; ++i) {
            const auto* ref = reinterpret_cast<const uint8_t*>(reference.constData()) + i * 3;
            const uint32_t ours = pixels[i];
            worst = std::max({worst, std::abs(int((ours >> 16) & 0xFF) - ref[0]),
                              std::abs(int((ours >> 8) & 0xFF) - ref[1]),
                              std::abs(int(ours & 0xFF) - ref[2])});
        }
        EXPECT_LE(worst, c.tolerance) << c.pixelFormat;
        gdi::DeleteObject(b);
    }
}
