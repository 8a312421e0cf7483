// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gdi/Gdi.h"
#include "media/YuvFromRgb.h"
#include "platform/vfw/EncoderFormats.h"
#include "tests/support/InstructionSets.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

using platform::vfw::PlanesToFill;
using media::YuvFromRgb;

namespace {

// The converter into frames of `format`, as the frame encoder makes it; null where the format
// is not one it fills.
std::unique_ptr<YuvFromRgb> ConverterFor(
    AVPixelFormat format, bool fullRange, int32_t width,
    platform::simd::InstructionSet widest = platform::simd::Preferred()) {
    media::ChromaLayout layout;
    if (!platform::vfw::FilledByConverter(format, &layout, &fullRange))
        return nullptr;
    return YuvFromRgb::For(layout, fullRange, width, widest);
}

struct Case {
    AVPixelFormat format;
    bool fullRange;  // asked for; the J formats are full range whatever is asked
    int across, rows;
    bool expectFull;
};

// The BT.601 values of one colour, unrounded.
void Reference(double r, double g, double b, bool full, double* y, double* u, double* v) {
    const double luma = 0.299 * r + 0.587 * g + 0.114 * b;
    const double cb = (b - luma) / 1.772, cr = (r - luma) / 1.402;
    *y = full ? luma : 16 + luma * 219 / 255;
    *u = 128 + (full ? cb : cb * 224 / 255);
    *v = 128 + (full ? cr : cr * 224 / 255);
}

// A frame of the converter's format and size; freed with av_frame_free.
AVFrame* NewFrame(AVPixelFormat format, int width, int height) {
    AVFrame* frame = av_frame_alloc();
    frame->format = format;
    frame->width = width;
    frame->height = height;
    if (av_frame_get_buffer(frame, 0) < 0) av_frame_free(&frame);
    return frame;
}

// Bottom-up 24-bit rows of `height` lines of `stride` bytes, every byte drawn from `seed`.
std::vector<uint8_t> NoiseRows(int stride, int height, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> rows(size_t(stride) * size_t(height));
    for (uint8_t& b : rows) b = uint8_t(rng());
    return rows;
}

// Expects every pixel of the planes of `got` to be that of `expected`, frames of one format and
// size.
void ExpectSamePixels(const AVFrame* expected, const AVFrame* got) {
    const AVPixFmtDescriptor* format = av_pix_fmt_desc_get(AVPixelFormat(expected->format));
    for (int plane = 0; plane < 3; ++plane) {
        const int shiftX = plane == 0 ? 0 : format->log2_chroma_w;
        const int shiftY = plane == 0 ? 0 : format->log2_chroma_h;
        const int width = (expected->width + (1 << shiftX) - 1) >> shiftX;
        const int height = (expected->height + (1 << shiftY) - 1) >> shiftY;
        for (int y = 0; y < height; ++y)
            EXPECT_EQ(0, std::memcmp(expected->data[plane] + y * expected->linesize[plane],
                                     got->data[plane] + y * got->linesize[plane], size_t(width)))
                << "plane " << plane << ", row " << y;
    }
}

// Expects `second` to fill a frame of `format` and size with the bytes that `first` fills one
// with.
void ExpectSameFrames(AVPixelFormat format, int width, int height,
                      const std::function<void(AVFrame*)>& first,
                      const std::function<void(AVFrame*)>& second) {
    AVFrame* expected = NewFrame(format, width, height);
    AVFrame* got = NewFrame(format, width, height);
    ASSERT_TRUE(expected && got);
    first(expected);
    second(got);
    ExpectSamePixels(expected, got);
    av_frame_free(&expected);
    av_frame_free(&got);
}

class YuvFromRgbPaths : public EveryInstructionSet {};

}  // namespace

// Every pixel of a picture with an odd width and height (so the last chroma samples stand
// alone) against the formulas, within the rounding of fixed-point arithmetic; and the picture's
// top row comes from the last row of the bottom-up input.
TEST_P(YuvFromRgbPaths, MatchBt601ForEverySubsamplingAndRange) {
    const Case cases[] = {
        {AV_PIX_FMT_YUV444P, false, 1, 1, false}, {AV_PIX_FMT_YUVJ444P, false, 1, 1, true},
        {AV_PIX_FMT_YUV422P, true, 2, 1, true},   {AV_PIX_FMT_YUV422P, false, 2, 1, false},
        {AV_PIX_FMT_YUVJ422P, false, 2, 1, true}, {AV_PIX_FMT_YUV420P, false, 2, 2, false},
        {AV_PIX_FMT_YUVJ420P, false, 2, 2, true},
    };
    constexpr int kWidth = 37, kHeight = 9, kStride = int(platform::gdi::DibStride(kWidth, 24));
    std::vector<uint8_t> rows(size_t(kStride) * kHeight, 0);
    auto pixel = [&](int x, int y) {  // y counted from the top
        return rows.data() + size_t(kHeight - 1 - y) * kStride + size_t(x) * 3;
    };
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            uint8_t* p = pixel(x, y);
            p[0] = uint8_t(x * 7 + y * 31);  // blue
            p[1] = uint8_t(x * 13 + y * 3);  // green
            p[2] = uint8_t(255 - x * 5);     // red
        }
    for (const Case& c : cases) {
        SCOPED_TRACE(av_get_pix_fmt_name(c.format));
        auto converter = ConverterFor(c.format, c.fullRange, kWidth, GetParam());
        ASSERT_TRUE(converter);
        AVFrame* frame = NewFrame(c.format, kWidth, kHeight);
        ASSERT_TRUE(frame);
        converter->Convert(rows.data(), kStride, kHeight, PlanesToFill(frame));
        double worst = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const uint8_t* p = pixel(x, y);
                double ly, lu, lv;
                Reference(p[2], p[1], p[0], c.expectFull, &ly, &lu, &lv);
                worst = std::max(worst, std::abs(frame->data[0][y * frame->linesize[0] + x] - ly));
            }
        for (int cy = 0; cy * c.rows < kHeight; ++cy)
            for (int cx = 0; cx * c.across < kWidth; ++cx) {
                // The mean of the pixels a sample covers; a missing neighbour repeats the last.
                double r = 0, g = 0, b = 0;
                for (int dy = 0; dy < c.rows; ++dy)
                    for (int dx = 0; dx < c.across; ++dx) {
                        const uint8_t* p = pixel(std::min(cx * c.across + dx, kWidth - 1),
                                                 std::min(cy * c.rows + dy, kHeight - 1));
                        r += p[2], g += p[1], b += p[0];
                    }
                const double n = c.across * c.rows;
                double ly, lu, lv;
                Reference(r / n, g / n, b / n, c.expectFull, &ly, &lu, &lv);
                worst = std::max(worst, std::abs(frame->data[1][cy * frame->linesize[1] + cx] - lu));
                worst = std::max(worst, std::abs(frame->data[2][cy * frame->linesize[2] + cx] - lv));
            }
        EXPECT_LE(worst, 0.51);
        av_frame_free(&frame);
    }
}

// Black, white and every grey keep their levels exactly: luma spans the whole range (or 16 to
// 235), chroma stays at 128.
TEST_P(YuvFromRgbPaths, KeepGreysAtTheirLevelsExactly) {
    for (const bool full : {true, false}) {
        auto converter = ConverterFor(AV_PIX_FMT_YUV422P, full, 256, GetParam());
        ASSERT_TRUE(converter);
        std::vector<uint8_t> row(256 * 3);
        for (int x = 0; x < 256; ++x) row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = uint8_t(x);
        AVFrame* frame = NewFrame(AV_PIX_FMT_YUV422P, 256, 1);
        ASSERT_TRUE(frame);
        converter->Convert(row.data(), 256 * 3, 1, PlanesToFill(frame));
        for (int x = 0; x < 256; ++x) {
            const int expected = full ? x : int(std::lround(16 + x * 219.0 / 255));
            EXPECT_EQ(frame->data[0][x], expected) << "grey " << x << (full ? " full" : " limited");
        }
        for (int s = 0; s < 128; ++s) {
            EXPECT_EQ(frame->data[1][s], 128) << s;
            EXPECT_EQ(frame->data[2][s], 128) << s;
        }
        av_frame_free(&frame);
    }
}

// The vector paths give the plain path's bytes, on noise of a width that leaves every loop a
// tail.
TEST_P(YuvFromRgbPaths, GiveThePlainPathsBytes) {
    constexpr int kWidth = 1923, kHeight = 5, kStride = int(platform::gdi::DibStride(kWidth, 24));
    const std::vector<uint8_t> rows = NoiseRows(kStride, kHeight, 15);
    for (const AVPixelFormat format : {AV_PIX_FMT_YUV444P, AV_PIX_FMT_YUV422P, AV_PIX_FMT_YUV420P}) {
        SCOPED_TRACE(av_get_pix_fmt_name(format));
        auto plain = ConverterFor(format, false, kWidth, platform::simd::InstructionSet::Plain);
        auto path = ConverterFor(format, false, kWidth, GetParam());
        ASSERT_TRUE(plain && path);
        ExpectSameFrames(
            format, kWidth, kHeight,
            [&](AVFrame* frame) { plain->Convert(rows.data(), kStride, kHeight, PlanesToFill(frame)); },
            [&](AVFrame* frame) { path->Convert(rows.data(), kStride, kHeight, PlanesToFill(frame)); });
    }
}

// A frame converted a band of rows at a time, each band in a buffer of its own, is the frame
// converted whole: bands of the rows that share chroma rows, the last one shorter and of an odd
// height.
TEST_P(YuvFromRgbPaths, BandsGiveTheWholeFramesBytes) {
    constexpr int kWidth = 131, kHeight = 23, kStride = int(platform::gdi::DibStride(kWidth, 24));
    const std::vector<uint8_t> rows = NoiseRows(kStride, kHeight, 16);
    for (const AVPixelFormat format : {AV_PIX_FMT_YUVJ444P, AV_PIX_FMT_YUVJ422P, AV_PIX_FMT_YUV420P}) {
        for (const int band : {2, 4, 16}) {
            SCOPED_TRACE(std::string(av_get_pix_fmt_name(format)) + ", bands of " +
                         std::to_string(band));
            auto whole = ConverterFor(format, false, kWidth, GetParam());
            auto banded = ConverterFor(format, false, kWidth, GetParam());
            AVFrame* expected = NewFrame(format, kWidth, kHeight);
            AVFrame* got = NewFrame(format, kWidth, kHeight);
            ASSERT_TRUE(whole && banded && expected && got);
            whole->Convert(rows.data(), kStride, kHeight, PlanesToFill(expected));
            for (int top = 0; top < kHeight; top += band) {
                const int lines = std::min(band, kHeight - top);
                // Rows top .. top + lines - 1 counted from the top, stored bottom-up.
                const uint8_t* first = rows.data() + size_t(kHeight - top - lines) * kStride;
                std::vector<uint8_t> copy(first, first + size_t(lines) * kStride);
                banded->ConvertBand(copy.data(), kStride, top, lines, PlanesToFill(got));
            }
            ExpectSamePixels(expected, got);
            av_frame_free(&expected);
            av_frame_free(&got);
        }
    }
}

// Top-down 32-bit pixels, their rows further apart than the width, give the bytes of the same
// pixels as bottom-up 24-bit rows: a width that leaves every loop a tail, an odd height.
TEST_P(YuvFromRgbPaths, PixelsGiveTheBytesOfTheirRows) {
    constexpr int kWidth = 1923, kHeight = 7, kStride = int(platform::gdi::DibStride(kWidth, 24));
    constexpr int kPixelsStride = kWidth + 9;
    const std::vector<uint8_t> rows = NoiseRows(kStride, kHeight, 17);
    // The fourth byte of each pixel is noise too: only the colour bytes count.
    std::vector<uint32_t> pixels(size_t(kPixelsStride) * kHeight);
    std::mt19937 rng(18);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kPixelsStride; ++x) {
            uint32_t& pixel = pixels[size_t(y) * kPixelsStride + size_t(x)];
            pixel = uint32_t(rng());
            if (x >= kWidth)
                continue;
            const uint8_t* bgr = rows.data() + size_t(kHeight - 1 - y) * kStride + size_t(3 * x);
            pixel = (pixel & 0xFF000000u) | uint32_t(bgr[0]) | uint32_t(bgr[1]) << 8 |
                    uint32_t(bgr[2]) << 16;
        }
    for (const AVPixelFormat format : {AV_PIX_FMT_YUVJ444P, AV_PIX_FMT_YUVJ422P, AV_PIX_FMT_YUV420P}) {
        SCOPED_TRACE(av_get_pix_fmt_name(format));
        auto converter = ConverterFor(format, false, kWidth, GetParam());
        ASSERT_TRUE(converter);
        ExpectSameFrames(
            format, kWidth, kHeight,
            [&](AVFrame* frame) { converter->Convert(rows.data(), kStride, kHeight, PlanesToFill(frame)); },
            [&](AVFrame* frame) {
                converter->ConvertPixels(pixels.data(), kPixelsStride, kHeight, PlanesToFill(frame));
            });
    }
}

INSTANTIATE_EVERY_INSTRUCTION_SET(YuvFromRgbPaths);

TEST(YuvFromRgb, TakesOnlyPlanar8BitYuv) {
    for (const AVPixelFormat format : {AV_PIX_FMT_BGR24, AV_PIX_FMT_YUV410P, AV_PIX_FMT_YUYV422,
                                       AV_PIX_FMT_YUV420P10LE, AV_PIX_FMT_GRAY8})
        EXPECT_FALSE(ConverterFor(format, true, 16)) << av_get_pix_fmt_name(format);
}
