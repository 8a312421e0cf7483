// SPDX-License-Identifier: GPL-3.0-or-later
#include "media/MotionJpegBlockPaths.h"
#include "media/MotionJpegCoder.h"
#include "media/MotionJpegHuffman.h"
#include "media/MotionJpegThreads.h"
#include "platform/vfw/FfmpegLibraries.h"
#include "tests/support/InstructionSets.h"
#include "tests/support/Unprivileged.h"

#include <QTemporaryDir>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <numeric>
#include <queue>
#include <random>
#include <string>
#include <vector>

using namespace media::mjpeg;
using media::YuvPlanes;
using platform::simd::InstructionSet;

namespace {

constexpr double kPi = 3.14159265358979323846;

// The Motion JPEG entry's quantiser.
std::vector<uint8_t> Steps(int32_t qscale = 2) {
    std::vector<uint8_t> steps(64);
    QuantiserSteps(qscale, steps.data());
    return steps;
}

// A frame of 4:2:2 planes, each row of a plane `pad` bytes longer than the plane, those bytes
// not part of the picture.
struct Frame {
    int32_t width = 0, height = 0;
    std::vector<uint8_t> planes[3];
    int32_t strides[3] = {};

    Frame(int32_t w, int32_t h, int32_t pad = 7) : width(w), height(h) {
        for (int32_t p = 0; p < 3; ++p) {
            strides[p] = PlaneWidth(p) + pad;
            planes[p].assign(size_t(strides[p]) * size_t(h), 0xEE);
        }
    }
    int32_t PlaneWidth(int32_t p) const { return p == 0 ? width : (width + 1) / 2; }
    uint8_t& At(int32_t p, int32_t x, int32_t y) {
        return planes[p][size_t(y) * size_t(strides[p]) + size_t(x)];
    }
    void Fill(const std::function<uint8_t(int32_t p, int32_t x, int32_t y)>& sample) {
        for (int32_t p = 0; p < 3; ++p)
            for (int32_t y = 0; y < height; ++y)
                for (int32_t x = 0; x < PlaneWidth(p); ++x)
                    At(p, x, y) = sample(p, x, y);
    }
    YuvPlanes Planes() const {
        YuvPlanes planes{};
        for (int32_t p = 0; p < 3; ++p) {
            planes.plane[p] = this->planes[p].data();
            planes.stride[p] = strides[p];
        }
        return planes;
    }
};

// The kinds of picture the coder is tried on.
// Checker and Stripes hold only the highest frequencies (across and down, or across only):
// blocks of one AC coefficient after a long run of zeros, the last of them the block's last.
enum class Content { Black, White, Grey, Gradient, Photo, Noise, Checker, Stripes };

std::string Name(Content content) {
    switch (content) {
    case Content::Black: return "black";
    case Content::White: return "white";
    case Content::Grey: return "grey";
    case Content::Gradient: return "gradient";
    case Content::Photo: return "photo";
    case Content::Noise: return "noise";
    case Content::Checker: return "checker";
    case Content::Stripes: return "stripes";
    }
    return "?";
}

Frame Picture(Content content, int32_t width, int32_t height, uint32_t seed = 1) {
    Frame frame(width, height);
    std::mt19937 rng(seed);
    switch (content) {
    case Content::Black: frame.Fill([](int32_t, int32_t, int32_t) { return uint8_t(0); }); break;
    case Content::White: frame.Fill([](int32_t, int32_t, int32_t) { return uint8_t(255); }); break;
    case Content::Grey: frame.Fill([](int32_t, int32_t, int32_t) { return uint8_t(77); }); break;
    case Content::Gradient:
        frame.Fill([&](int32_t p, int32_t x, int32_t y) {
            return uint8_t((x * 255 / std::max(1, frame.PlaneWidth(p) - 1) + y * 3 + p * 40) % 256);
        });
        break;
    case Content::Photo:
        // Smooth shapes, edges and a little grain, as a photograph has.
        frame.Fill([&](int32_t p, int32_t x, int32_t y) {
            const double xs = (p == 0 ? x : 2 * x) / double(width), ys = y / double(height);
            double v = 128 + 60 * std::sin(7 * xs + 3 * p) * std::cos(5 * ys) +
                       30 * std::sin(40 * xs * ys);
            if ((xs - 0.5) * (xs - 0.5) + (ys - 0.4) * (ys - 0.4) < 0.04)
                v += 50;
            v += int32_t(rng() % 9) - 4;
            return uint8_t(std::clamp(v, 0.0, 255.0));
        });
        break;
    case Content::Noise:
        frame.Fill([&](int32_t, int32_t, int32_t) { return uint8_t(rng()); });
        break;
    case Content::Checker:
        frame.Fill([](int32_t, int32_t x, int32_t y) { return uint8_t((x + y) % 2 ? 230 : 20); });
        break;
    case Content::Stripes:
        frame.Fill([](int32_t p, int32_t x, int32_t) { return uint8_t(x % 2 ? 200 : 40 + p); });
        break;
    }
    return frame;
}

// The picture as libavcodec's decoder reads it, or null when it does not.
AVFrame* Decode(const ByteBuffer& picture) {
    const AVCodec* decoder = avcodec_find_decoder(AV_CODEC_ID_MJPEG);
    AVCodecContext* context = avcodec_alloc_context3(decoder);
    context->thread_count = 1;
    context->err_recognition = AV_EF_EXPLODE | AV_EF_BITSTREAM | AV_EF_BUFFER;
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    packet->data = const_cast<uint8_t*>(picture.Data());
    packet->size = int(picture.Size());
    const bool decoded = avcodec_open2(context, decoder, nullptr) >= 0 &&
                         avcodec_send_packet(context, packet) >= 0 &&
                         avcodec_receive_frame(context, frame) >= 0;
    packet->data = nullptr;
    av_packet_free(&packet);
    avcodec_free_context(&context);
    if (!decoded)
        av_frame_free(&frame);
    return frame;
}

// The PSNR of every plane of `decoded` against `source` (infinity where they are the same).
double Psnr(const Frame& source, const AVFrame* decoded) {
    double squares = 0;
    size_t samples = 0;
    for (int32_t p = 0; p < 3; ++p)
        for (int32_t y = 0; y < source.height; ++y)
            for (int32_t x = 0; x < source.PlaneWidth(p); ++x) {
                const double d =
                    double(source.planes[p][size_t(y) * size_t(source.strides[p]) + size_t(x)]) -
                    decoded->data[p][y * decoded->linesize[p] + x];
                squares += d * d;
                ++samples;
            }
    return squares == 0 ? INFINITY : 10 * std::log10(255.0 * 255.0 * double(samples) / squares);
}

ByteBuffer Compressed(const Frame& frame, InstructionSet set = platform::simd::Preferred(),
                      int32_t qscale = 2) {
    MotionJpegCoder coder(frame.width, frame.height, Steps(qscale).data(), set);
    ByteBuffer picture;
    EXPECT_TRUE(coder.Compress(frame.Planes(), &picture));
    return picture;
}

// The frame as an AVFrame of libavcodec's 4:2:2 full-range format; freed with av_frame_free.
AVFrame* FrameOf(const Frame& source) {
    AVFrame* frame = av_frame_alloc();
    frame->format = AV_PIX_FMT_YUVJ422P;
    frame->width = source.width;
    frame->height = source.height;
    EXPECT_GE(av_frame_get_buffer(frame, 0), 0);
    for (int32_t p = 0; p < 3; ++p)
        for (int32_t y = 0; y < source.height; ++y)
            std::memcpy(frame->data[p] + y * frame->linesize[p],
                        source.planes[p].data() + size_t(y) * size_t(source.strides[p]),
                        size_t(source.PlaneWidth(p)));
    return frame;
}

// --- The block transform -------------------------------------------------------------------

class MotionJpegBlocks : public EveryInstructionSet {};

// The value that a coefficient's size (above bit 16) and extra bits (the low `size` bits)
// stand for, as a JPEG decoder reads them: extra bits whose first bit is 0 are a negative value.
int32_t ValueOfWord(uint32_t word) {
    const int32_t size = int32_t(word >> 16);
    EXPECT_LE(size, 10);
    const int32_t bits = int32_t(word & ((1u << size) - 1));
    if (size == 0)
        return 0;
    return bits >> (size - 1) ? bits : bits - (1 << size) + 1;
}

// Each coefficient is the JPEG DCT of the block, in quantiser steps, rounded as the coder rounds
// (DC to the nearest, AC down from 5/8 of a step), as a double-precision reference computes it;
// a coefficient whose exact value lies within a hair of a rounding boundary may go either way.
// The DC coefficient is stored as it is, each AC one that is not zero as its size and extra
// bits, which a decoder's reading of them gives back. The nonzero masks, in zig-zag order,
// match the coefficients.
TEST_P(MotionJpegBlocks, QuantiseTheDctOfEachBlockAsTheReferenceDoes) {
    const std::vector<uint8_t> steps = Steps();
    const Quantiser quantiser = QuantiserFor(steps.data());
    const BlockRowLoop loop = BlockLoopsFor(GetParam()).blockRow;
    constexpr int32_t kBlocks = 6;
    constexpr int32_t kStride = kBlocks * 8 + 3;
    std::mt19937 rng(5);
    for (int32_t round = 0; round < 40; ++round) {
        std::vector<uint8_t> samples(size_t(kStride) * 8);
        for (size_t i = 0; i < samples.size(); ++i) {
            const int32_t x = int32_t(i % kStride), y = int32_t(i / kStride);
            switch (round % 4) {
            case 0: samples[i] = uint8_t(rng()); break;                         // noise
            case 1: samples[i] = uint8_t((x + y) % 2 ? 255 : 0); break;         // extremes
            case 2: samples[i] = uint8_t(std::clamp(x * 5 + y * 9 + round, 0, 255)); break;
            default: samples[i] = uint8_t(round * 6); break;                    // flat
            }
        }
        std::vector<uint32_t> words(kBlocks * 64);
        std::vector<uint64_t> nonzero(kBlocks);
        loop(samples.data(), kStride, kBlocks, quantiser, words.data(), nonzero.data());
        for (int32_t b = 0; b < kBlocks; ++b)
            for (int32_t u = 0; u < 8; ++u)
                for (int32_t v = 0; v < 8; ++v) {
                    double sum = 0;
                    for (int32_t y = 0; y < 8; ++y)
                        for (int32_t x = 0; x < 8; ++x)
                            sum += (samples[size_t(y * kStride + b * 8 + x)] - 128.0) *
                                   std::cos((2 * y + 1) * u * kPi / 16) *
                                   std::cos((2 * x + 1) * v * kPi / 16);
                    const double cu = u ? 1 : std::sqrt(0.5), cv = v ? 1 : std::sqrt(0.5);
                    const double inSteps = 0.25 * cu * cv * sum / steps[size_t(u * 8 + v)];
                    const double rounding = u == 0 && v == 0 ? 0.5 : 0.375;
                    const double magnitude = std::fabs(inSteps) + rounding;
                    const int32_t index = v * 8 + u;
                    const uint32_t word = words[size_t(b * 64 + index)];
                    const auto zigzag =
                        std::find(std::begin(kZigzag), std::end(kZigzag), u * 8 + v) -
                        std::begin(kZigzag);
                    const bool marked = (nonzero[size_t(b)] >> zigzag) & 1;
                    const int32_t got = index == 0 ? int32_t(word)
                                        : marked   ? ValueOfWord(word)
                                                   : 0;
                    EXPECT_EQ(marked, got != 0);
                    if (std::fabs(magnitude - std::round(magnitude)) < 1e-3)
                        continue;
                    const int32_t expected =
                        int32_t(std::copysign(std::floor(magnitude), inSteps));
                    EXPECT_EQ(got, expected)
                        << "round " << round << ", block " << b << ", coefficient " << u << ","
                        << v << " (" << inSteps << " steps)";
                }
    }
}

INSTANTIATE_EVERY_INSTRUCTION_SET(MotionJpegBlocks);

// --- Huffman tables -----------------------------------------------------------------------

// Whether `table` is one a JPEG decoder takes for `frequencies`: every symbol that occurs, and
// no other, has a code of 1 to 16 bits; the codes are those the counts give (canonical), so no
// code is a prefix of another; and no code is all ones.
void ExpectUsableTable(const HuffmanTable& table, const uint32_t frequencies[256],
                       const std::string& what) {
    int32_t listed = 0;
    for (int32_t length = 1; length <= 16; ++length)
        listed += table.counts[length - 1];
    EXPECT_EQ(listed, table.symbolCount) << what;
    uint32_t code = 0;
    int32_t index = 0;
    for (int32_t length = 1; length <= 16; ++length) {
        for (int32_t n = 0; n < table.counts[length - 1]; ++n, ++index, ++code) {
            const uint8_t symbol = table.symbols[index];
            EXPECT_EQ(table.length[symbol], length) << what << ", symbol " << int(symbol);
            EXPECT_EQ(table.code[symbol], code) << what << ", symbol " << int(symbol);
            EXPECT_NE(code, (1u << length) - 1) << what << ": a code of all ones";
        }
        code <<= 1;
    }
    EXPECT_LE(code, 1u << 17) << what << ": more codes than 16 bits hold";
    for (int32_t symbol = 0; symbol < 256; ++symbol)
        EXPECT_EQ(table.length[symbol] > 0, frequencies[symbol] > 0) << what << ", " << symbol;
}

// The total length of the codes of a plain Huffman tree over the symbols that occur and one
// more that occurs once (the one whose code a JPEG table leaves out), less that one's code of at
// least one bit.
uint64_t PlainHuffmanBits(const uint32_t frequencies[256]) {
    std::priority_queue<uint64_t, std::vector<uint64_t>, std::greater<>> weights;
    for (int32_t symbol = 0; symbol < 256; ++symbol)
        if (frequencies[symbol])
            weights.push(frequencies[symbol]);
    weights.push(1);
    uint64_t bits = 0;
    while (weights.size() > 1) {
        const uint64_t a = weights.top();
        weights.pop();
        const uint64_t b = weights.top();
        weights.pop();
        bits += a + b;
        weights.push(a + b);
    }
    return bits - 1;  // the left-out symbol's code, of at least one bit
}

TEST(MotionJpegHuffman, TablesAreUsableAndNoLongerThanNeeded) {
    struct Case {
        std::string what;
        std::function<uint32_t(int32_t symbol)> frequency;
        bool limited;  // a plain tree would need codes over 16 bits
    } cases[] = {
        {"one symbol", [](int32_t s) { return s == 0x11 ? 9u : 0u; }, false},
        {"two symbols", [](int32_t s) { return s == 0 ? 1000u : s == 255 ? 1u : 0u; }, false},
        {"every symbol alike", [](int32_t) { return 50u; }, false},
        {"skewed", [](int32_t s) { return 1u + uint32_t(100000 / (s + 1)); }, false},
        {"Fibonacci: a tree 30 levels deep",
         [](int32_t s) {
             if (s >= 30) return 0u;
             uint32_t a = 1, b = 1;
             for (int32_t i = 0; i < s; ++i) b = a + b, a = b - a;
             return a;
         },
         true},
        {"a few heavy, many rare",
         [](int32_t s) { return s < 4 ? 1000000000u : s < 200 ? 1u : 0u; }, true},
    };
    for (const Case& c : cases) {
        uint32_t frequencies[256];
        for (int32_t s = 0; s < 256; ++s)
            frequencies[s] = c.frequency(s);
        const HuffmanTable table = OptimalHuffmanTable(frequencies);
        ExpectUsableTable(table, frequencies, c.what);
        uint64_t bits = 0;
        for (int32_t s = 0; s < 256; ++s)
            bits += uint64_t(frequencies[s]) * table.length[s];
        // Codes cut to 16 bits cost more than a plain tree's; else they cost no more.
        if (!c.limited) {
            EXPECT_LE(bits, PlainHuffmanBits(frequencies)) << c.what;
        }
    }
    uint32_t none[256] = {};
    EXPECT_EQ(OptimalHuffmanTable(none).symbolCount, 0);
}

// --- Whole pictures -----------------------------------------------------------------------

// Pictures of every size and kind decode with libavcodec's decoder at their size, close to the
// frame (flat pictures exactly), and each instruction set's path writes the same bytes. Noise
// makes scans full of 0xFF bytes, which a decoder only reads right when each is followed by 0.
TEST(MotionJpegCoder, PicturesOfEverySizeDecodeCloseToTheFrame) {
    struct Size {
        int32_t width, height;
    } sizes[] = {{2, 1}, {2, 2}, {16, 8}, {18, 10}, {30, 17}, {64, 64}, {250, 9}, {1920, 1080}};
    struct Quality {
        Content content;
        double leastPsnr;
    } qualities[] = {{Content::Black, INFINITY},   {Content::White, INFINITY},
                     {Content::Grey, INFINITY},    {Content::Gradient, 40},
                     {Content::Photo, 34},         {Content::Noise, 24},
                     {Content::Checker, 30},       {Content::Stripes, 30}};
    for (const Size& size : sizes)
        for (const Quality& quality : qualities) {
            if (size.width * size.height > 1000000 && quality.content != Content::Photo)
                continue;
            const std::string what = Name(quality.content) + " " + std::to_string(size.width) +
                                     "x" + std::to_string(size.height);
            const Frame frame = Picture(quality.content, size.width, size.height);
            const ByteBuffer picture = Compressed(frame);
            AVFrame* decoded = Decode(picture);
            ASSERT_TRUE(decoded) << what;
            EXPECT_EQ(decoded->width, size.width) << what;
            EXPECT_EQ(decoded->height, size.height) << what;
            EXPECT_EQ(decoded->format, AV_PIX_FMT_YUVJ422P) << what;
            if (decoded->width == size.width && decoded->height == size.height) {
                EXPECT_GE(Psnr(frame, decoded), quality.leastPsnr) << what;
            }
            av_frame_free(&decoded);
            for (const InstructionSet set : {InstructionSet::Plain, InstructionSet::Avx2}) {
                if (!platform::simd::Has(set))
                    continue;
                const ByteBuffer other = Compressed(frame, set);
                EXPECT_TRUE(other.Size() == picture.Size() &&
                            std::memcmp(other.Data(), picture.Data(), picture.Size()) == 0)
                    << what << ": " << platform::simd::Name(set);
            }
        }
}

// At every quantiser, from the finest (the largest levels a baseline picture holds) to the
// coarsest, each instruction set's path writes the same bytes, which libavcodec's decoder reads
// at their size.
TEST(MotionJpegCoder, EveryQuantiserGivesTheSameBytesOnEveryPath) {
    struct Size {
        int32_t width, height;
    } sizes[] = {{1, 1}, {33, 17}, {64, 16}};
    for (const int32_t qscale : {1, 2, 5, 31})
        for (const Content content : {Content::Gradient, Content::Photo, Content::Noise,
                                      Content::Checker, Content::Stripes})
            for (const Size& size : sizes) {
                const std::string what = Name(content) + " " + std::to_string(size.width) + "x" +
                                         std::to_string(size.height) + " at qscale " +
                                         std::to_string(qscale);
                const Frame frame = Picture(content, size.width, size.height);
                const ByteBuffer plain = Compressed(frame, InstructionSet::Plain, qscale);
                AVFrame* decoded = Decode(plain);
                ASSERT_TRUE(decoded) << what;
                EXPECT_EQ(decoded->width, size.width) << what;
                EXPECT_EQ(decoded->height, size.height) << what;
                av_frame_free(&decoded);
                if (!platform::simd::Has(InstructionSet::Avx2))
                    continue;
                const ByteBuffer avx2 = Compressed(frame, InstructionSet::Avx2, qscale);
                EXPECT_TRUE(avx2.Size() == plain.Size() &&
                            std::memcmp(avx2.Data(), plain.Data(), plain.Size()) == 0)
                    << what;
            }
}

// Frames of random sizes, quantisers and samples (noise over flat patches, so that blocks run
// from empty to full) give the same bytes on every path.
TEST(MotionJpegCoder, RandomFramesGiveTheSameBytesOnEveryPath) {
    if (!platform::simd::Has(InstructionSet::Avx2))
        GTEST_SKIP() << "this processor has no " << platform::simd::Name(InstructionSet::Avx2);
    std::mt19937 rng(30);
    for (int32_t round = 0; round < 300; ++round) {
        const int32_t width = 1 + int32_t(rng() % 48), height = 1 + int32_t(rng() % 24);
        const int32_t qscale = 1 + int32_t(rng() % 31);
        const uint32_t spread = 1 + rng() % 256;
        Frame frame(width, height);
        frame.Fill([&](int32_t, int32_t x, int32_t y) {
            const uint32_t flat = uint32_t((x / 8 + y / 8) * 37) % 256;
            return uint8_t(rng() % 4 == 0 ? flat : (flat + rng() % spread) % 256);
        });
        const ByteBuffer plain = Compressed(frame, InstructionSet::Plain, qscale);
        const ByteBuffer avx2 = Compressed(frame, InstructionSet::Avx2, qscale);
        EXPECT_TRUE(avx2.Size() == plain.Size() &&
                    std::memcmp(avx2.Data(), plain.Data(), plain.Size()) == 0)
            << width << "x" << height << " at qscale " << qscale << ", spread " << spread;
    }
}

// libavcodec's Motion JPEG encoder at the same quantiser is the yardstick: on a photograph-like
// frame the coder's picture is no worse and hardly larger. (This frame's grain costs the coder
// 1.2% more bytes for 0.025 dB more; rounding less up to be as small would lose more than that.
// On real photographs its pictures come out both smaller and better.)
TEST(MotionJpegCoder, MatchesLibavcodecInSizeAndQuality) {
    constexpr int32_t kWidth = 640, kHeight = 480;
    const Frame frame = Picture(Content::Photo, kWidth, kHeight, 9);
    for (const int32_t qscale : {2, 5}) {
        const AVCodec* encoder = avcodec_find_encoder(AV_CODEC_ID_MJPEG);
        ASSERT_TRUE(encoder);
        AVCodecContext* context = avcodec_alloc_context3(encoder);
        context->width = kWidth;
        context->height = kHeight;
        context->pix_fmt = AV_PIX_FMT_YUVJ422P;
        context->time_base = AVRational{1, 25};
        context->flags |= AV_CODEC_FLAG_QSCALE;
        context->global_quality = qscale * FF_QP2LAMBDA;
        ASSERT_GE(avcodec_open2(context, encoder, nullptr), 0);
        AVFrame* input = FrameOf(frame);
        input->quality = context->global_quality;
        AVPacket* packet = av_packet_alloc();
        ASSERT_GE(avcodec_send_frame(context, input), 0);
        ASSERT_GE(avcodec_receive_packet(context, packet), 0);
        ByteBuffer theirs;
        std::memcpy(theirs.Reserve(size_t(packet->size)), packet->data, size_t(packet->size));
        theirs.SetSize(size_t(packet->size));
        av_packet_free(&packet);
        av_frame_free(&input);
        avcodec_free_context(&context);

        const ByteBuffer ours = Compressed(frame, platform::simd::Preferred(), qscale);
        AVFrame* ourFrame = Decode(ours);
        AVFrame* theirFrame = Decode(theirs);
        ASSERT_TRUE(ourFrame && theirFrame);
        const double ourPsnr = Psnr(frame, ourFrame), theirPsnr = Psnr(frame, theirFrame);
        av_frame_free(&ourFrame);
        av_frame_free(&theirFrame);
        EXPECT_LE(double(ours.Size()), double(theirs.Size()) * 1.02)
            << "qscale " << qscale << ": " << ours.Size() << " bytes against " << theirs.Size();
        EXPECT_GE(ourPsnr, theirPsnr - 0.02)
            << "qscale " << qscale << ": " << ourPsnr << " dB against " << theirPsnr;
    }
}

// --- Threads ----------------------------------------------------------------------------------

// Whatever the threads, each frame's picture is the one a lone coder makes, handed on in the
// order the frames came; the frame given is free for the caller again once its picture is made.
// A sink that fails stops the pictures (Send or Flush then fails, whichever handed the picture
// on); the threads then end with frames still in hand.
TEST(MotionJpegThreads, PicturesComeInOrderWhateverTheThreads) {
    constexpr int32_t kWidth = 96, kHeight = 40, kFrames = 12;
    std::vector<Frame> sources;
    std::vector<std::vector<uint8_t>> expected;
    for (int32_t i = 0; i < kFrames; ++i) {
        sources.push_back(Picture(i % 2 ? Content::Noise : Content::Photo, kWidth, kHeight,
                                  uint32_t(i + 1)));
        const ByteBuffer picture = Compressed(sources.back());
        expected.emplace_back(picture.Data(), picture.Data() + picture.Size());
    }
    for (const int32_t threads : {1, 2, 8, 64}) {
        for (const int32_t failingAt : {-1, 4}) {
            const std::string what = std::to_string(threads) + " threads, sink failing at " +
                                     std::to_string(failingAt);
            MotionJpegThreads coder(kWidth, kHeight, Steps().data(), threads);
            std::vector<int64_t> positions;
            const MotionJpegThreads::Sink sink = [&](const ByteBuffer& picture, int64_t position) {
                positions.push_back(position);
                EXPECT_EQ(std::vector<uint8_t>(picture.Data(), picture.Data() + picture.Size()),
                          expected[size_t(position) % kFrames])
                    << what << ", frame " << position;
                return position != failingAt;
            };
            bool sent = true;
            for (int32_t i = 0; i < 3 * kFrames && sent; ++i) {
                // Only the coder keeps the frame once it is sent.
                auto frame = std::make_shared<const Frame>(sources[size_t(i % kFrames)]);
                sent = coder.Send(frame->Planes(), frame, i, sink);
            }
            const bool flushed = sent && coder.Flush(sink);
            std::vector<int64_t> inOrder(positions.size());
            std::iota(inOrder.begin(), inOrder.end(), 0);
            EXPECT_EQ(positions, inOrder) << what;
            if (failingAt < 0) {
                EXPECT_TRUE(flushed) << what;
                EXPECT_EQ(positions.size(), size_t(3 * kFrames)) << what;
            } else {
                EXPECT_FALSE(flushed) << what;
                EXPECT_EQ(positions.back(), failingAt) << what;
            }
        }
    }
}

// A user at the limit of their processes gets no more threads: the frames are then compressed
// on the caller's thread, each to the same picture.
TEST(MotionJpegThreads, WithoutThreadsTheCallerCompressesTheFrames) {
    constexpr int32_t kWidth = 64, kHeight = 32, kFrames = 5;
    const Frame source = Picture(Content::Photo, kWidth, kHeight);
    const ByteBuffer expected = Compressed(source);
    platform::vfw::Ffmpeg();  // opened before the child is made
    QTemporaryDir sandbox;
    ASSERT_TRUE(sandbox.isValid());
    const int status = testenv::RunUnprivileged(sandbox.path(), [&] {
        const rlimit none{1, 1};  // this process, and no other of this user
        if (::setrlimit(RLIMIT_NPROC, &none) != 0)
            return 3;
        MotionJpegThreads coder(kWidth, kHeight, Steps().data(), 8);
        if (coder.Queues())
            return 4;  // threads were started after all
        int32_t handed = 0;
        const MotionJpegThreads::Sink sink = [&](const ByteBuffer& picture, int64_t position) {
            const bool same = position == handed && picture.Size() == expected.Size() &&
                              std::memcmp(picture.Data(), expected.Data(), picture.Size()) == 0;
            ++handed;
            return same;
        };
        bool sent = true;
        for (int32_t i = 0; i < kFrames && sent; ++i)
            sent = coder.Send(source.Planes(), nullptr, i, sink);
        return sent && coder.Flush(sink) && handed == kFrames ? 0 : 5;
    });
    EXPECT_EQ(status, 0);
}

}  // namespace
