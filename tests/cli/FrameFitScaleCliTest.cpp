// SPDX-License-Identifier: GPL-3.0-or-later
// --fit contain and cover at scales that dwarf any bitmap, as users have asked for them: a strip
// of 8192 x 8 or 1 x 8192 pixels into a full-HD frame, small pictures into frames of one row or
// one column of 65,535 pixels, a row of the whole pixel limit. Each run ends by itself, in an
// address space of 1 GiB, with frames that hold the picture scaled (checked against a double-
// precision reference on the frames ffmpeg decodes), and flat colours come out exactly.
#include "platform/picture/PictureFitting.h"

#include "tests/app/CreationRunFixtures.h"
#include "tests/cli/BoundedRun.h"
#include "tests/cli/CliProcess.h"
#include "tests/platform/picture/BmpFixtures.h"
#include "tests/platform/picture/ScalingReference.h"
#include "tests/support/TestEnvironment.h"

#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using platform::picture::FitMode;
using platform::picture::Placement;
using platform::picture::PlacePicture;
using runfixtures::DecodedFrames;

namespace {

// Every picture of these tests: a palette of 256 colours, each pixel's index a gradient across
// with 1-pixel lines down every third column and every fourth row.
uint32_t PaletteColour(int index) {
    return uint32_t(index) << 16 | uint32_t(255 - index) << 8 | uint32_t(index % 2 != 0 ? 200 : 20);
}
uint8_t IndexAt(int64_t x, int64_t y, int64_t width) {
    if (x % 3 == 1 || y % 4 == 3) return 255;
    return uint8_t(x * 254 / std::max<int64_t>(1, width - 1));
}

// An 8-bit bitmap file of the picture, a quarter of the bytes of a 24-bit one.
void SavePicture(const QString& path, int32_t width, int32_t height) {
    std::vector<uint32_t> palette(256);
    for (int k = 0; k < 256; ++k) palette[size_t(k)] = PaletteColour(k);
    const int64_t stride = (int64_t(width) + 3) / 4 * 4;
    bmpfixture::Bytes pixels(size_t(stride * height), 0);
    for (int32_t y = 0; y < height; ++y)  // bottom-up
        for (int32_t x = 0; x < width; ++x)
            pixels[size_t((height - 1 - y) * stride + x)] = IndexAt(x, y, width);
    const bmpfixture::Bytes file = bmpfixture::Build({40, width, height, 8, 0, palette, {}, 0, pixels});
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    ASSERT_EQ(out.write(reinterpret_cast<const char*>(file.data()), qint64(file.size())), qint64(file.size()));
}

struct Reproduction {
    const char* name;
    int32_t width, height;  // of each picture
    const char* fit;
    int32_t frameWidth, frameHeight;
    const char* codec;
    int pictures = 1;
};
void PrintTo(const Reproduction& r, std::ostream* out) { *out << r.name; }

class FrameFitAtAnyScale : public ::testing::TestWithParam<Reproduction> {};

TEST_P(FrameFitAtAnyScale, EndsQuicklyInBoundedMemoryWithTheFramesPartOfThePicture) {
    const Reproduction& r = GetParam();
    const QString folder = testenv::MakeFolder(QStringLiteral("pictures"));
    for (int k = 1; k <= r.pictures; ++k)
        SavePicture(folder + QStringLiteral("/%1.bmp").arg(k), r.width, r.height);
    const QString output = clitest::Output();

    const clitest::BoundedResult result = clitest::RunBounded(
        {QStringLiteral("--fit"), QString::fromLatin1(r.fit), QStringLiteral("--size"),
         QStringLiteral("%1x%2").arg(r.frameWidth).arg(r.frameHeight), QStringLiteral("-c"),
         QString::fromLatin1(r.codec), QStringLiteral("-o"), output, folder});

    ASSERT_TRUE(result.ended) << "still running after two minutes";
    ASSERT_EQ(result.status, 0) << result.err.toStdString();
    const QList<QImage> frames = DecodedFrames(output);
    ASSERT_EQ(frames.size(), r.pictures);
    const FitMode mode = QByteArray(r.fit) == "cover" ? FitMode::Cover : FitMode::Contain;
    const Placement place = PlacePicture(r.width, r.height, r.frameWidth, r.frameHeight, mode);
    const scalingref::Picture picture = [&r](int64_t x, int64_t y) {
        return QRgb(PaletteColour(IndexAt(x, y, r.width)));
    };
    for (const QImage& frame : frames) {
        ASSERT_EQ(frame.size(), QSize(r.frameWidth, r.frameHeight));
        // About 64 x 64 spots, and the edges of the picture in the frame.
        std::vector<int64_t> xs, ys;
        for (int64_t k = 0; k < 64; ++k) {
            xs.push_back(k * (r.frameWidth - 1) / 63);
            ys.push_back(k * (r.frameHeight - 1) / 63);
        }
        for (const int64_t edge : {place.left - 1, place.left, place.left + place.width - 1, place.left + place.width})
            if (edge >= 0 && edge < r.frameWidth) xs.push_back(edge);
        for (const int64_t edge : {place.top - 1, place.top, place.top + place.height - 1, place.top + place.height})
            if (edge >= 0 && edge < r.frameHeight) ys.push_back(edge);
        for (const int64_t y : ys)
            for (const int64_t x : xs) {
                const QRgb pixel = frame.pixel(int(x), int(y)) & 0xFFFFFF;
                const int64_t u = x - place.left, v = y - place.top;
                if (u < 0 || v < 0 || u >= place.width || v >= place.height) {
                    ASSERT_EQ(pixel, 0u) << "bar at " << x << "," << y;
                    continue;
                }
                const scalingref::Channels expected =
                    scalingref::ScaledPixel(picture, r.width, r.height, place.width, place.height, u, v);
                ASSERT_LE(scalingref::Difference(pixel, expected), 1.0)
                    << "at " << x << "," << y << ": " << std::hex << pixel;
            }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Reproductions, FrameFitAtAnyScale,
    ::testing::Values(
        Reproduction{"wide_strip_cover_full_hd", 8192, 8, "cover", 1920, 1080, "DIB "},
        Reproduction{"wide_strip_cover_vga", 8192, 8, "cover", 640, 480, "DIB "},
        Reproduction{"wide_strip_contain_full_hd", 8192, 8, "contain", 1920, 1080, "DIB "},
        Reproduction{"tall_strip_cover_full_hd", 1, 8192, "cover", 1920, 1080, "DIB "},
        Reproduction{"tall_strip_contain_full_hd", 1, 8192, "contain", 1920, 1080, "DIB "},
        Reproduction{"small_pictures_cover_one_row", 64, 48, "cover", 65535, 1, "DIB ", 2},
        Reproduction{"small_pictures_cover_one_row_ffv1", 64, 48, "cover", 65535, 1, "FFV1", 2},
        Reproduction{"small_pictures_cover_one_column", 64, 48, "cover", 1, 65535, "DIB ", 2},
        Reproduction{"row_of_the_pixel_limit_contain", 67108864, 1, "contain", 1920, 1080, "DIB "}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FrameFitCli, AFlatColourKeepsItsExactValue) {
    // Flat red 400 x 400 into 640 x 360 with contain: red (255, 0, 0) between black bars, as
    // every other size and colour.
    const QString folder = testenv::MakeFolder(QStringLiteral("pictures"));
    const struct {
        int width, height;
        QRgb colour;
    } pictures[] = {{400, 400, qRgb(255, 0, 0)}, {37, 1000, qRgb(1, 254, 128)}, {3, 2, qRgb(255, 255, 255)},
                    {1280, 700, qRgb(9, 9, 200)}};
    for (size_t k = 0; k < std::size(pictures); ++k) {
        QImage image(pictures[k].width, pictures[k].height, QImage::Format_RGB32);
        image.fill(pictures[k].colour);
        ASSERT_TRUE(image.save(folder + QStringLiteral("/%1.bmp").arg(k + 1), "BMP"));
    }
    for (const char* fit : {"contain", "cover"}) {
        SCOPED_TRACE(fit);
        const QString output = clitest::Output();
        const clitest::Result result = clitest::RunCli(
            {QStringLiteral("--fit"), QString::fromLatin1(fit), QStringLiteral("--size"), QStringLiteral("640x360"),
             QStringLiteral("-c"), QStringLiteral("DIB "), QStringLiteral("-o"), output, folder});
        ASSERT_EQ(result.status, 0) << result.err.toStdString();
        const QList<QImage> frames = DecodedFrames(output);
        ASSERT_EQ(frames.size(), qsizetype(std::size(pictures)));
        for (qsizetype k = 0; k < frames.size(); ++k)
            for (int y = 0; y < 360; ++y)
                for (int x = 0; x < 640; ++x) {
                    const QRgb pixel = frames[k].pixel(x, y) & 0xFFFFFF;
                    ASSERT_TRUE(pixel == (pictures[k].colour & 0xFFFFFF) || pixel == 0)
                        << "picture " << k << " at " << x << "," << y << ": " << std::hex << pixel;
                }
    }
}

}  // namespace
