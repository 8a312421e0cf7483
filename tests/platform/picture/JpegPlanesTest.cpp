// SPDX-License-Identifier: GPL-3.0-or-later
// JPEG pictures decoded straight into 4:2:2 planes: each sampling and coding that is taken comes
// out near the picture as Qt's reader decodes it, at odd sizes too; every other kind, a size the
// frame does not take, a damaged or abandoned picture gives no planes, and the caller's usual
// loading then says why as ever.
#include "platform/picture/JpegPlanes.h"
#include "platform/picture/PictureFile.h"
#include "platform/picture/PictureMemoryBudget.h"
#include "tests/platform/picture/JpegFixtures.h"
#include "tests/platform/picture/PictureWriters.h"
#include "tests/support/TestEnvironment.h"

#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>

using platform::picture::DecodeJpegPlanes;
using platform::picture::LoadJpegPlanes;
using platform::picture::PictureSource;

namespace {

// Smooth colours that change in both directions, as photographs do (component c of 4).
uint8_t Smooth(int x, int y, int c) {
    // The fourth is black, for CMYK pictures.
    const double values[4] = {128 + 100 * std::sin(x * 0.11 + y * 0.05),
                              128 + 90 * std::cos(y * 0.17 - x * 0.03),
                              60 + 3.0 * x + 2.0 * y, 30};
    return uint8_t(std::clamp(values[c], 0.0, 255.0));
}

std::shared_ptr<media::PlanarFrame> Planes(const QByteArray& jpeg,
                                           const platform::picture::PlanesWanted& wanted) {
    const auto source = PictureSource::FromMemory(reinterpret_cast<const uint8_t*>(jpeg.constData()),
                                                  size_t(jpeg.size()));
    return DecodeJpegPlanes(*source, wanted);
}

const auto kAnySize = [](int32_t, int32_t) { return true; };

uint8_t Clamped(double value) { return uint8_t(std::clamp(std::lround(value), 0L, 255L)); }

// Chroma plane `c` of `planes` at pixel (x, y) of a frame `width` wide: between the two nearest
// samples, as decoders upsample 4:2:2.
double ChromaAt(const media::YuvPlanes& planes, int c, int x, int y, int width) {
    const uint8_t* row = planes.plane[c] + y * planes.stride[c];
    const int last = (width + 1) / 2 - 1;
    const int other = std::clamp(x % 2 == 0 ? x / 2 - 1 : x / 2 + 1, 0, last);
    return 0.75 * row[x / 2] + 0.25 * row[other];
}

// The frame's pixels as RGB (full-range BT.601).
QImage ToRgb(const media::PlanarFrame& frame) {
    const media::YuvPlanes planes = frame.ToRead();
    QImage image(frame.Width(), frame.Height(), QImage::Format_RGB32);
    for (int y = 0; y < frame.Height(); ++y)
        for (int x = 0; x < frame.Width(); ++x) {
            const double luma = planes.plane[0][y * planes.stride[0] + x];
            const double blue = ChromaAt(planes, 1, x, y, frame.Width()) - 128.0;
            const double red = ChromaAt(planes, 2, x, y, frame.Width()) - 128.0;
            image.setPixel(x, y, qRgb(Clamped(luma + 1.402 * red),
                                      Clamped(luma - 0.344136 * blue - 0.714136 * red),
                                      Clamped(luma + 1.772 * blue)));
        }
    return image;
}

struct Difference {
    double mean = 0;
    int most = 0;
};

Difference Compare(const QImage& a, const QImage& b) {
    Difference d;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            for (const int e : {qRed(p) - qRed(q), qGreen(p) - qGreen(q), qBlue(p) - qBlue(q)}) {
                d.mean += std::abs(e);
                d.most = std::max(d.most, std::abs(e));
            }
        }
    d.mean /= 3.0 * a.width() * a.height();
    return d;
}

struct Taken {
    const char* name;
    jpegfixture::Options options;
};

jpegfixture::Options Sized(int width, int height, int lumaH, int lumaV, int chromaH = 1,
                           int chromaV = 1) {
    jpegfixture::Options options;
    options.width = width;
    options.height = height;
    options.lumaH = lumaH;
    options.lumaV = lumaV;
    options.chromaH = chromaH;
    options.chromaV = chromaV;
    options.quality = 95;
    return options;
}

TEST(JpegPlanes, EachSamplingTakenComesOutNearQtsDecoding) {
    const auto progressive = [] {
        jpegfixture::Options options = Sized(41, 23, 2, 2);
        options.progressive = true;
        return options;
    };
    const auto restarts = [] {
        jpegfixture::Options options = Sized(64, 48, 2, 2);
        options.restartRows = 1;
        return options;
    };
    const auto arithmetic = [] {
        jpegfixture::Options options = Sized(33, 17, 2, 1);
        options.arithmetic = true;
        return options;
    };
    const Taken cases[] = {
        {"4:2:0, odd width and height", Sized(49, 33, 2, 2)},
        {"4:2:0, even", Sized(64, 48, 2, 2)},
        {"4:2:0, one row of blocks", Sized(35, 7, 2, 2)},
        {"4:2:2, odd", Sized(33, 21, 2, 1)},
        {"4:2:2 as 2x2 and 1x2", Sized(31, 37, 2, 2, 1, 2)},
        {"4:4:4, odd", Sized(17, 9, 1, 1)},
        {"4:4:4 as 1x2 throughout", Sized(27, 19, 1, 2, 1, 2)},
        {"4:2:0, progressive", progressive()},
        {"4:2:0, restart markers", restarts()},
        {"4:2:2, arithmetic", arithmetic()},
    };
    for (const Taken& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray jpeg = jpegfixture::Encode(c.options, Smooth);
        int32_t askedWidth = 0, askedHeight = 0;
        const auto frame = Planes(jpeg, [&](int32_t width, int32_t height) {
            askedWidth = width;
            askedHeight = height;
            return true;
        });
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(askedWidth, c.options.width);
        EXPECT_EQ(askedHeight, c.options.height);
        ASSERT_EQ(frame->Width(), c.options.width);
        ASSERT_EQ(frame->Height(), c.options.height);
        EXPECT_GE(frame->Rows(), frame->Height());
        const media::YuvPlanes planes = frame->ToRead();
        EXPECT_GE(planes.stride[0], frame->Width());
        EXPECT_GE(planes.stride[1], (frame->Width() + 1) / 2);
        EXPECT_EQ(planes.stride[1], planes.stride[2]);

        QImage qt;
        ASSERT_TRUE(qt.loadFromData(jpeg, "JPG"));
        qt.convertTo(QImage::Format_RGB32);
        const Difference d = Compare(ToRgb(*frame), qt);
        // The colours as stored, before any conversion: within the rounding of the two
        // conversions to RGB and the difference of the chroma filters.
        EXPECT_LT(d.mean, 1.0);
        EXPECT_LE(d.most, 12);
    }
}

TEST(JpegPlanes, FourTwoTwoChromaIsTakenAsStoredAndFourFourFourHalved) {
    // Chroma that is the same all over comes out unchanged whatever the sampling: no filter
    // moves a plain colour, and a filter that reads the wrong row or column would.
    const auto plain = [](int, int, int c) { return uint8_t(c == 0 ? 200 : c == 1 ? 40 : 90); };
    for (const auto& options : {Sized(23, 13, 2, 2), Sized(23, 13, 2, 1), Sized(23, 13, 1, 1)}) {
        const auto frame = Planes(jpegfixture::Encode(options, plain), kAnySize);
        ASSERT_NE(frame, nullptr);
        const media::YuvPlanes planes = frame->ToRead();
        const uint8_t blue = planes.plane[1][0], red = planes.plane[2][0];
        for (int y = 0; y < frame->Height(); ++y)
            for (int x = 0; x < (frame->Width() + 1) / 2; ++x) {
                ASSERT_NEAR(planes.plane[1][y * planes.stride[1] + x], blue, 1) << x << "," << y;
                ASSERT_NEAR(planes.plane[2][y * planes.stride[2] + x], red, 1) << x << "," << y;
            }
    }
}

TEST(JpegPlanes, OtherPicturesAreLeftToTheUsualLoading) {
    const auto sampled = [](int lumaH, int lumaV) {
        jpegfixture::Options options = Sized(24, 16, lumaH, lumaV);
        return jpegfixture::Encode(options, Smooth);
    };
    const auto components = [](int count) {
        jpegfixture::Options options = Sized(24, 16, 2, 2);
        options.components = count;
        return jpegfixture::Encode(options, Smooth);
    };
    const struct {
        const char* name;
        QByteArray bytes;
    } others[] = {
        {"grey", components(1)},
        {"CMYK", components(4)},
        {"4:1:1", sampled(4, 1)},
        {"4:4:0", sampled(1, 2)},
        {"PNG", picturewriter::Png(picturewriter::MakePattern(24, 16), {})},
        {"not a picture", QByteArray("\xFF\xD8 no more", 10)},
    };
    for (const auto& other : others) {
        SCOPED_TRACE(other.name);
        bool asked = false;
        EXPECT_EQ(Planes(other.bytes, [&](int32_t, int32_t) { return asked = true; }), nullptr);
        EXPECT_FALSE(asked) << "the frame was asked about a picture that goes the usual way";
    }
    // A picture that the frame does not take at its size.
    EXPECT_EQ(Planes(sampled(2, 2), [](int32_t width, int32_t) { return width == 25; }), nullptr);
}

QString Write(const QString& name, const QByteArray& bytes) {
    const QString path = testenv::MakeFolder(QStringLiteral("jpeg-planes")) + QLatin1Char('/') + name;
    picturewriter::WriteFile(path, bytes);
    return path;
}

TEST(JpegPlanes, ADamagedPictureGivesNoPlanesAndItsUsualLoadingSaysWhy) {
    const QByteArray whole = jpegfixture::Encode(Sized(96, 64, 2, 2), jpegfixture::Pattern);
    const qsizetype scan = jpegfixture::FirstScanData(whole);
    // Cut in the middle of its data, and its data ending at a marker before the last row.
    QByteArray endsEarly = whole.left(scan + (whole.size() - scan) / 3);
    endsEarly.append("\xFF\xD9", 2);
    for (const QByteArray& damaged : {whole.left(scan + (whole.size() - scan) / 2), endsEarly}) {
        const QString path = Write(QStringLiteral("damaged.jpg"), damaged);
        EXPECT_EQ(LoadJpegPlanes(path, kAnySize), nullptr);
        QString reason;
        const auto bitmap = platform::picture::LoadPictureFile(path, &reason);
        EXPECT_EQ(bitmap, nullptr);
        EXPECT_TRUE(reason.contains(QStringLiteral("damaged.jpg"))) << reason.toStdString();
    }
    // Neither a file that is not there, nor a folder.
    EXPECT_EQ(LoadJpegPlanes(Write(QStringLiteral("gone.jpg"), whole) + QStringLiteral("x"), kAnySize),
              nullptr);
    EXPECT_EQ(LoadJpegPlanes(testenv::MakeFolder(QStringLiteral("jpeg-planes")), kAnySize), nullptr);
    EXPECT_NE(LoadJpegPlanes(Write(QStringLiteral("whole.jpg"), whole), kAnySize), nullptr);
}

TEST(JpegPlanes, AnAbandonedDecodingGivesNoPlanes) {
    const QString path = Write(QStringLiteral("abandoned.jpg"),
                               jpegfixture::Encode(Sized(64, 48, 2, 2), Smooth));
    const std::atomic<bool> abandon{true};
    EXPECT_EQ(LoadJpegPlanes(path, kAnySize, &abandon), nullptr);
}

TEST(JpegPlanes, TheFrameIsCountedInThePictureMemoryBudget) {
    const jpegfixture::Options options = Sized(320, 240, 2, 2);
    const auto frame = Planes(jpegfixture::Encode(options, Smooth), kAnySize);
    ASSERT_NE(frame, nullptr);
    EXPECT_GE(platform::picture::PictureMemoryBudget::PeakHeld(),
              media::PlanarFrame::BytesFor(frame->ToRead().stride[0], frame->ToRead().stride[1],
                                           frame->Rows()));
}

}  // namespace
