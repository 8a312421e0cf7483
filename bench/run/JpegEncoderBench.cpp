// SPDX-License-Identifier: GPL-3.0-or-later
// Compares libavcodec's Motion JPEG encoder (qscale 2, 4:2:2, full range, fed by our own RGB to
// YUV converter) with our own coder at the same steps, as the MJPG entry of the catalogue now
// compresses, and with libjpeg-turbo's encoder at matched settings: per frame, the processor
// time of one thread (conversion included), the bytes and the PSNR over RGB against the source
// picture. Every frame is decoded twice: by
// libjpeg-turbo for the PSNR, and by libavcodec's decoder, which must read it at its size.
//
//   jpeg_encoder_bench PICTURE.bmp ...      (24-bit bottom-up BMP files, as ffmpeg writes them)
//   jpeg_encoder_bench --coders PICTURE.bmp ...
//
// With --coders it times only the two Motion JPEG coders on frames already in YUV, our coder's
// Compress against libavcodec's encoding of the same frame: per frame the processor time of one
// thread (the least of more repeats), the median of each and their ratio, and whether the
// pictures decode. This is the figure to watch when the coder itself changes.
//
// libjpeg-turbo rows:
//   tables          libavcodec's quantisation tables at qscale 2, standard Huffman tables
//   tables+huff     the same with optimal Huffman tables (libjpeg-turbo's second pass)
//   quant           libavcodec's quantisation: its tables and its rounding (AC coefficients
//                   rounded down from 5/8 of a step rather than from half), standard Huffman
//   quant+huff      the same with optimal Huffman tables
//   quant+prevhuff  the same with Huffman tables made from the previous frame's statistics
// libjpeg-turbo rounds quantised coefficients to the nearest; libavcodec's rounding is reached
// through the library's internal forward-DCT hook (jpegint.h): the DCT quantises with a step of
// 1 and the hook quantises the result again.

#include "media/MotionJpegThreads.h"
#include "media/YuvFromRgb.h"
#include "platform/vfw/EncoderFormats.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
}

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <jpegint.h>

extern "C" void jpeg_gen_optimal_table(j_compress_ptr cinfo, JHUFF_TBL* htbl, long freq[]);

namespace {

constexpr int kQscale = 2;
constexpr int kRepeats = 3;  // each frame is compressed this often, the least time kept

// The zig-zag order of a block's coefficients.
constexpr int kZigZag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                             12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                             35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                             58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

double ThreadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

struct Picture {
    int width = 0, height = 0, stride = 0;
    std::vector<uint8_t> rows;  // bottom-up BGR
};

bool LoadBmp(const char* path, Picture* picture) {
    std::ifstream file(path, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), {}};
    if (bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M')
        return false;
    uint32_t offset;
    int32_t width, height;
    uint16_t bits;
    std::memcpy(&offset, &bytes[10], 4);
    std::memcpy(&width, &bytes[18], 4);
    std::memcpy(&height, &bytes[22], 4);
    std::memcpy(&bits, &bytes[28], 2);
    picture->width = width;
    picture->height = height;
    picture->stride = (width * 3 + 3) & ~3;
    const size_t size = size_t(picture->stride) * size_t(height);
    if (bits != 24 || width <= 0 || height <= 0 || offset + size > bytes.size())
        return false;
    picture->rows.assign(bytes.begin() + offset, bytes.begin() + offset + long(size));
    return true;
}

// ---- our own coder, as the catalogue's MJPG entry now compresses ----

struct Ours {
    AVFrame* frame = nullptr;
    std::unique_ptr<media::YuvFromRgb> yuv;
    std::unique_ptr<media::mjpeg::MotionJpegCoder> coder;
    media::mjpeg::ByteBuffer picture;

    explicit Ours(const Picture& source) {
        frame = av_frame_alloc();
        frame->format = AV_PIX_FMT_YUV422P;
        frame->width = source.width;
        frame->height = source.height;
        av_frame_get_buffer(frame, 0);
        yuv = media::YuvFromRgb::For(media::ChromaLayout::k422, true, source.width);
        uint8_t steps[64];
        media::mjpeg::QuantiserSteps(kQscale, steps);
        coder = std::make_unique<media::mjpeg::MotionJpegCoder>(source.width,
                                                                        source.height, steps);
    }
    ~Ours() { av_frame_free(&frame); }

    std::vector<uint8_t> Encode(const Picture& source) {
        Convert(source);
        return CompressConverted();
    }
    void Convert(const Picture& source) {
        yuv->Convert(source.rows.data(), source.stride, source.height,
                     platform::vfw::PlanesToFill(frame));
    }
    // The frame last converted.
    std::vector<uint8_t> CompressConverted() {
        if (!coder->Compress(platform::vfw::PlanesToRead(frame), &picture))
            return {};
        return std::vector<uint8_t>(picture.Data(), picture.Data() + picture.Size());
    }
};

// ---- libavcodec, as the catalogue's MJPG entry used to ----

struct Lavc {
    AVCodecContext* context = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    std::unique_ptr<media::YuvFromRgb> yuv;

    explicit Lavc(const Picture& picture) {
        const AVCodec* encoder = avcodec_find_encoder(AV_CODEC_ID_MJPEG);
        context = avcodec_alloc_context3(encoder);
        context->width = picture.width;
        context->height = picture.height;
        context->pix_fmt = AV_PIX_FMT_YUV422P;
        context->color_range = AVCOL_RANGE_JPEG;
        context->time_base = AVRational{1, 20};
        context->flags |= AV_CODEC_FLAG_QSCALE;
        context->global_quality = kQscale * FF_QP2LAMBDA;
        context->thread_count = 1;
        avcodec_open2(context, encoder, nullptr);
        frame = av_frame_alloc();
        frame->format = context->pix_fmt;
        frame->width = picture.width;
        frame->height = picture.height;
        av_frame_get_buffer(frame, 0);
        packet = av_packet_alloc();
        yuv = media::YuvFromRgb::For(media::ChromaLayout::k422, true, picture.width);
    }
    ~Lavc() {
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&context);
    }
    int64_t position = 0;

    std::vector<uint8_t> Encode(const Picture& picture) {
        Convert(picture);
        return EncodeConverted();
    }
    void Convert(const Picture& picture) {
        av_frame_make_writable(frame);
        yuv->Convert(picture.rows.data(), picture.stride, picture.height,
                     platform::vfw::PlanesToFill(frame));
    }
    // The frame last converted.
    std::vector<uint8_t> EncodeConverted() {
        frame->pts = position++;
        frame->quality = context->global_quality;
        std::vector<uint8_t> out;
        if (avcodec_send_frame(context, frame) >= 0 &&
            avcodec_receive_packet(context, packet) >= 0) {
            out.assign(packet->data, packet->data + packet->size);
            av_packet_unref(packet);
        }
        return out;
    }
};

// ---- libjpeg-turbo ----

struct Variant {
    const char* name;
    bool avcodecRounding;
    enum Huffman { Standard, Optimal, PreviousFrame } huffman;
};

// The forward DCT's hook, for libavcodec's rounding; one compression at a time.
struct Requantiser {
    uint32_t step[64] = {};        // natural order
    float reciprocal[64] = {};     // 1 / step, a hair high so that exact multiples stay exact
    float bias[64] = {};           // in steps: 3/8 for AC (libavcodec's intra bias), 1/2 for DC
    decltype(jpeg_forward_dct::forward_DCT) dct = nullptr;
    bool gather = false;
    long dcFrequency[2][257] = {}, acFrequency[2][257] = {};
    int lastDc[4] = {};
} requantiser;

int BitsOf(int value) { return value ? 32 - __builtin_clz(unsigned(value)) : 0; }

void Requantise(j_compress_ptr cinfo, jpeg_component_info* component, JSAMPARRAY samples,
                JBLOCKROW blocks, JDIMENSION row, JDIMENSION column, JDIMENSION count) {
    Requantiser& q = requantiser;
    q.dct(cinfo, component, samples, blocks, row, column, count);
    for (JDIMENSION b = 0; b < count; ++b) {
        JCOEF* block = blocks[b];
        for (int i = 0; i < 64; ++i) {
            const float magnitude = float(std::abs(block[i]));
            const auto level = JCOEF(magnitude * q.reciprocal[i] + q.bias[i]);
            block[i] = block[i] < 0 ? JCOEF(-level) : level;
        }
        if (!q.gather)
            continue;
        const int table = component->component_index == 0 ? 0 : 1;
        const int difference = block[0] - q.lastDc[component->component_index];
        q.lastDc[component->component_index] = block[0];
        ++q.dcFrequency[table][BitsOf(std::abs(difference))];
        int run = 0;
        for (int i = 1; i < 64; ++i) {
            const int value = block[kZigZag[i]];
            if (value == 0) {
                ++run;
                continue;
            }
            for (; run > 15; run -= 16)
                ++q.acFrequency[table][0xF0];
            ++q.acFrequency[table][(run << 4) + BitsOf(std::abs(value))];
            run = 0;
        }
        if (run > 0)
            ++q.acFrequency[table][0];
    }
}

struct Turbo {
    Variant variant;
    unsigned table[64] = {};  // libavcodec's quantisation steps at qscale 2, natural order
    bool havePrevious = false;
    JHUFF_TBL previousDc[2] = {}, previousAc[2] = {};

    explicit Turbo(Variant v) : variant(v) {
        uint8_t steps[64];
        media::mjpeg::QuantiserSteps(kQscale, steps);
        std::copy(std::begin(steps), std::end(steps), table);
    }

    std::vector<uint8_t> Encode(const Picture& picture) {
        jpeg_compress_struct cinfo{};
        jpeg_error_mgr errors{};
        cinfo.err = jpeg_std_error(&errors);
        jpeg_create_compress(&cinfo);
        unsigned char* buffer = nullptr;
        unsigned long size = 0;
        jpeg_mem_dest(&cinfo, &buffer, &size);
        cinfo.image_width = JDIMENSION(picture.width);
        cinfo.image_height = JDIMENSION(picture.height);
        cinfo.input_components = 3;
        cinfo.in_color_space = JCS_EXT_BGR;
        jpeg_set_defaults(&cinfo);
        cinfo.dct_method = JDCT_ISLOW;
        cinfo.write_JFIF_header = FALSE;
        cinfo.optimize_coding = variant.huffman == Variant::Optimal;
        cinfo.comp_info[0].h_samp_factor = 2;  // 4:2:2
        cinfo.comp_info[0].v_samp_factor = 1;
        for (int c = 1; c < 3; ++c) {
            cinfo.comp_info[c].h_samp_factor = cinfo.comp_info[c].v_samp_factor = 1;
            cinfo.comp_info[c].quant_tbl_no = 0;  // one table, as libavcodec writes
        }
        unsigned ones[64];
        std::fill(std::begin(ones), std::end(ones), 1u);
        jpeg_add_quant_table(&cinfo, 0, variant.avcodecRounding ? ones : table, 100, TRUE);
        if (variant.huffman == Variant::PreviousFrame && havePrevious) {
            for (int t = 0; t < 2; ++t) {
                *cinfo.dc_huff_tbl_ptrs[t] = previousDc[t];
                *cinfo.ac_huff_tbl_ptrs[t] = previousAc[t];
            }
        }
        jpeg_start_compress(&cinfo, TRUE);
        Requantiser& q = requantiser;
        if (variant.avcodecRounding) {
            // The DCT's divisors are made (for a step of 1) by now; the file's table is written
            // with the first rows.
            for (int i = 0; i < 64; ++i) {
                cinfo.quant_tbl_ptrs[0]->quantval[i] = UINT16(table[i]);
                q.step[i] = table[i];
                q.reciprocal[i] = std::nextafter(1.0f / float(table[i]), 1.0f);
                q.bias[i] = i == 0 ? 0.5f : 0.375f;
            }
            q.dct = cinfo.fdct->forward_DCT;
            cinfo.fdct->forward_DCT = Requantise;
            q.gather = variant.huffman == Variant::PreviousFrame;
            std::memset(q.dcFrequency, 0, sizeof q.dcFrequency);
            std::memset(q.acFrequency, 0, sizeof q.acFrequency);
            std::memset(q.lastDc, 0, sizeof q.lastDc);
        }
        while (cinfo.next_scanline < cinfo.image_height) {
            auto row = JSAMPROW(picture.rows.data() +
                                size_t(picture.height - 1 - int(cinfo.next_scanline)) *
                                    size_t(picture.stride));
            jpeg_write_scanlines(&cinfo, &row, 1);
        }
        jpeg_finish_compress(&cinfo);
        if (q.gather) {
            // Every symbol keeps a code, for frames that use one this frame did not.
            for (int t = 0; t < 2; ++t) {
                for (int bits = 0; bits <= 11; ++bits)
                    ++q.dcFrequency[t][bits];
                for (int run = 0; run < 16; ++run)
                    for (int bits = 1; bits <= 10; ++bits)
                        ++q.acFrequency[t][(run << 4) + bits];
                ++q.acFrequency[t][0];
                ++q.acFrequency[t][0xF0];
                jpeg_gen_optimal_table(&cinfo, &previousDc[t], q.dcFrequency[t]);
                jpeg_gen_optimal_table(&cinfo, &previousAc[t], q.acFrequency[t]);
            }
            havePrevious = true;
        }
        jpeg_destroy_compress(&cinfo);
        std::vector<uint8_t> out(buffer, buffer + size);
        std::free(buffer);
        return out;
    }
};

// ---- checks ----

double Psnr(const std::vector<uint8_t>& jpeg, const Picture& source) {
    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr errors{};
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, jpeg.data(), jpeg.size());
    jpeg_read_header(&cinfo, TRUE);
    cinfo.out_color_space = JCS_EXT_BGR;
    jpeg_start_decompress(&cinfo);
    std::vector<uint8_t> row(size_t(source.width) * 3);
    double squares = 0;
    while (cinfo.output_scanline < cinfo.output_height) {
        const int y = int(cinfo.output_scanline);
        JSAMPROW out = row.data();
        jpeg_read_scanlines(&cinfo, &out, 1);
        const uint8_t* in = source.rows.data() + size_t(source.height - 1 - y) * size_t(source.stride);
        for (size_t x = 0; x < row.size(); ++x) {
            const double d = double(row[x]) - double(in[x]);
            squares += d * d;
        }
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    const double mse = squares / (double(source.width) * source.height * 3);
    return mse > 0 ? 10 * std::log10(255.0 * 255.0 / mse) : INFINITY;
}

bool LibavcodecReads(const std::vector<uint8_t>& jpeg, const Picture& source) {
    const AVCodec* decoder = avcodec_find_decoder(AV_CODEC_ID_MJPEG);
    AVCodecContext* context = avcodec_alloc_context3(decoder);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    bool read = false;
    if (avcodec_open2(context, decoder, nullptr) >= 0) {
        packet->data = const_cast<uint8_t*>(jpeg.data());
        packet->size = int(jpeg.size());
        read = avcodec_send_packet(context, packet) >= 0 &&
               avcodec_receive_frame(context, frame) >= 0 && frame->width == source.width &&
               frame->height == source.height;
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&context);
    return read;
}

struct Totals {
    std::vector<double> milliseconds;
    int64_t bytes = 0;
    double psnrSum = 0;
    int frames = 0;
    bool allRead = true;
};

void Count(Totals& totals, const std::function<std::vector<uint8_t>()>& encode,
           const Picture& picture, int repeats = kRepeats) {
    double least = 1e9;
    std::vector<uint8_t> jpeg;
    for (int r = 0; r < repeats; ++r) {
        const double start = ThreadSeconds();
        jpeg = encode();
        least = std::min(least, ThreadSeconds() - start);
    }
    totals.milliseconds.push_back(least * 1e3);
    totals.bytes += int64_t(jpeg.size());
    totals.psnrSum += Psnr(jpeg, picture);
    totals.allRead = totals.allRead && LibavcodecReads(jpeg, picture);
    ++totals.frames;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Both Motion JPEG coders, made for the size of the first picture loaded.
struct MotionJpegCoders {
    std::unique_ptr<Lavc> lavc;
    std::unique_ptr<Ours> ours;

    // The picture at `path`; false, saying so, when it is not a 24-bit BMP file.
    bool Load(const char* path, Picture* picture) {
        if (!LoadBmp(path, picture)) {
            std::fprintf(stderr, "%s: not a 24-bit BMP file\n", path);
            return false;
        }
        if (!lavc) {
            lavc = std::make_unique<Lavc>(*picture);
            ours = std::make_unique<Ours>(*picture);
        }
        return true;
    }
};

// The two Motion JPEG coders alone, on frames already converted.
int CompareCoders(int count, char** paths) {
    constexpr int kCoderRepeats = 7;
    Totals lavcTotals, ourTotals;
    std::vector<double> ratios;
    MotionJpegCoders coders;
    for (int i = 0; i < count; ++i) {
        Picture picture;
        if (!coders.Load(paths[i], &picture))
            return 1;
        Lavc* const lavc = coders.lavc.get();
        Ours* const ours = coders.ours.get();
        lavc->Convert(picture);
        ours->Convert(picture);
        Count(lavcTotals, [&] { return lavc->EncodeConverted(); }, picture, kCoderRepeats);
        Count(ourTotals, [&] { return ours->CompressConverted(); }, picture, kCoderRepeats);
        ratios.push_back(ourTotals.milliseconds.back() / lavcTotals.milliseconds.back());
    }
    std::printf("%d pictures; processor time of one thread per frame, YUV given, least of %d\n",
                count, kCoderRepeats);
    std::printf("| coder | ms per frame (median, lowest-highest) | bytes | decodes |\n"
                "|---|---|---|---|\n");
    for (Totals* t : {&lavcTotals, &ourTotals}) {
        std::sort(t->milliseconds.begin(), t->milliseconds.end());
        std::printf("| %s | %.2f (%.2f-%.2f) | %lld | %s |\n",
                    t == &lavcTotals ? "libavcodec qscale 2" : "our coder", Median(t->milliseconds),
                    t->milliseconds.front(), t->milliseconds.back(),
                    static_cast<long long>(t->bytes), t->allRead ? "yes" : "NO");
    }
    std::sort(ratios.begin(), ratios.end());
    std::printf("our coder / libavcodec, per frame: %.3f (%.3f-%.3f)\n", Median(ratios),
                ratios.front(), ratios.back());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s [--coders] PICTURE.bmp ...\n", argv[0]);
        return 2;
    }
    if (std::strcmp(argv[1], "--coders") == 0)
        return CompareCoders(argc - 2, argv + 2);
    const Variant variants[] = {
        {"tables", false, Variant::Standard},
        {"tables+huff", false, Variant::Optimal},
        {"quant", true, Variant::Standard},
        {"quant+huff", true, Variant::Optimal},
        {"quant+prevhuff", true, Variant::PreviousFrame},
    };
    std::vector<Totals> totals(2 + std::size(variants));
    std::vector<Turbo> turbos(std::begin(variants), std::end(variants));
    MotionJpegCoders coders;
    for (int i = 1; i < argc; ++i) {
        Picture picture;
        if (!coders.Load(argv[i], &picture))
            return 1;
        Count(totals[0], [&] { return coders.lavc->Encode(picture); }, picture);
        Count(totals[1], [&] { return coders.ours->Encode(picture); }, picture);
        for (size_t v = 0; v < turbos.size(); ++v)
            Count(totals[v + 2], [&] { return turbos[v].Encode(picture); }, picture);
    }
    std::printf("%d pictures; processor time of one thread per frame (conversion included), "
                "least of %d\n",
                argc - 1, kRepeats);
    std::printf("| encoder | ms per frame (median, lowest-highest) | bytes | vs libavcodec | "
                "PSNR dB | vs libavcodec | libavcodec decodes |\n|---|---|---|---|---|---|---|\n");
    for (size_t v = 0; v < totals.size(); ++v) {
        Totals& t = totals[v];
        std::sort(t.milliseconds.begin(), t.milliseconds.end());
        const double psnr = t.psnrSum / t.frames;
        std::printf("| %s | %.1f (%.1f-%.1f) | %lld | %+.1f%% | %.3f | %+.3f | %s |\n",
                    v == 0   ? "libavcodec qscale 2"
                    : v == 1 ? "our coder, libavcodec's steps"
                             : turbos[v - 2].variant.name,
                    t.milliseconds[t.milliseconds.size() / 2], t.milliseconds.front(),
                    t.milliseconds.back(), static_cast<long long>(t.bytes),
                    100.0 * double(t.bytes - totals[0].bytes) / double(totals[0].bytes), psnr,
                    psnr - totals[0].psnrSum / totals[0].frames, t.allRead ? "yes" : "NO");
    }
    return 0;
}
