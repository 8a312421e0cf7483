// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/vfw/FrameEncoder.h"

#include "platform/vfw/EncoderFormats.h"
#include "platform/vfw/EncoderLog.h"
#include "platform/vfw/FfmpegLibraries.h"
#include "platform/vfw/FrameEncoderRefusal.h"

#include <algorithm>
#include <atomic>

namespace platform::vfw {

namespace {

// Threads for a large picture when none were set: one per processor this process may run on,
// up to this many. Frames arrive at the pace of one reader, so more threads gain little, while
// each one holds a frame of its own and the encoder's buffers for it.
constexpr int32_t kMaxEncoderThreads = 8;
// The most threads libavcodec's frame-threaded encoders open with.
constexpr int32_t kMaxForcedThreads = 64;
// Small pictures (the catalogue's probes, tiny videos) gain nothing from threads, and some
// encoders' threads spin while they wait, which starves everything else on a busy machine.
constexpr int64_t kThreadedFromPixels = 256 * 256;

std::atomic<int32_t> forcedThreads{0};

int32_t ThreadsFor(int32_t width, int32_t height) {
    if (int64_t(width) * height < kThreadedFromPixels)
        return 1;
    if (const int32_t forced = forcedThreads.load())
        return forced;
    return std::clamp(Ffmpeg().av_cpu_count(), 1, kMaxEncoderThreads);
}

// x264 runs frames on threads of its own and, left to choose as ffmpeg's command line leaves it,
// takes half again as many as there are processors, so that one frame's lookahead and another's
// motion search keep them all busy: it is given as many for our count of processors.
int32_t EncoderThreads(const CompressorEntry& compressor, int32_t threads) {
    if (threads > 1 && compressor.encoderName.startsWith("libx264"))
        return threads + threads / 2;
    return threads;
}

// Whether our own coder compresses the compressor's frames, given to its encoder in `format`.
bool OwnCoderTakesFormat(const CompressorEntry& compressor, AVPixelFormat format) {
    return compressor.ownCoder && compressor.quantiser > 0 &&
           (format == AV_PIX_FMT_YUV422P || format == AV_PIX_FMT_YUVJ422P);
}

}  // namespace

AVPixelFormat FrameEncoder::FormatFor(const CompressorEntry& compressor, int32_t width,
                                      int32_t height) {
    const AVCodec* encoder = EncoderOf(compressor);
    return encoder ? EncoderFormat(encoder, compressor, width, height) : AV_PIX_FMT_NONE;
}

void SetEncoderThreads(int32_t count) {
    forcedThreads.store(std::clamp(count, 0, kMaxForcedThreads));
}

FrameEncoder::FrameEncoder(const CompressorEntry& compressor, const Input& input)
    : compressor_(compressor), encoder_(EncoderOf(compressor)), input_(input),
      packet_(Ffmpeg().av_packet_alloc()) {
    AVRational reduced;
    Ffmpeg().av_reduce(&reduced.num, &reduced.den, input.frameDuration.num, input.frameDuration.den,
              INT32_MAX);
    timeBase_ = reduced;
    stride_ = int32_t(gdi::DibStride(input.width, input.bitCount));
    for (size_t i = 0; i < 256 && i < input.colours.size(); ++i) {
        const gdi::RGBQUAD& c = input.colours[i];
        palette_[i] = 0xFF000000u | (uint32_t(c.rgbRed) << 16) | (uint32_t(c.rgbGreen) << 8) |
                      uint32_t(c.rgbBlue);
    }
}

bool FrameEncoder::OwnCoderTakes(const CompressorEntry& compressor, int32_t width,
                                 int32_t height) {
    return OwnCoderTakesFormat(compressor, FormatFor(compressor, width, height));
}

FrameEncoder::~FrameEncoder() {
    // Some encoders' threads wait for a frame and the end of the stream before they let go
    // (SVT-AV1 hangs when closed without them): an encoder left without is given a black frame
    // and flushed, the packets dropped.
    // Where our own coder took the frames, libavcodec's context never had one.
    const bool contextUsed = !ownJpeg_;
    ownJpeg_.reset();
    if (contextUsed && context_ && Ffmpeg().avcodec_is_open(context_) && !flushed_) {
        const PacketSink drop = [](AVPacket*) { return true; };
        if (!sentFrame_) {
            if (AVFrame* frame = FreeFrame()) {
                FillBlack(frame);
                SendFrame(frame, 0, drop);
            }
        }
        Flush(drop);
    }
    for (std::vector<AVFrame*>* pool : {&frames_, &preparedFrames_})
        for (AVFrame* frame : *pool)
            Ffmpeg().av_frame_free(&frame);
    Ffmpeg().av_packet_free(&packet_);
    Ffmpeg().sws_freeContext(scaler_);
    Ffmpeg().avcodec_free_context(&context_);
}

std::unique_ptr<FrameEncoder> FrameEncoder::Open(const CompressorEntry& compressor,
                                                 const Input& input, QString* reason) {
    return OpenOn(compressor, input, 0, reason);
}

std::unique_ptr<FrameEncoder> FrameEncoder::OpenOn(const CompressorEntry& compressor,
                                                   const Input& input, int32_t threads,
                                                   QString* reason) {
    QString refusal;
    if (input.width <= 0 || input.height <= 0) {
        refusal = QStringLiteral("a frame of %1 x %2 pixels has no picture")
                      .arg(input.width)
                      .arg(input.height);
    } else if (input.bitCount != 24 && input.bitCount != 8) {
        refusal = QStringLiteral("frames of %1 bits per pixel are not supported")
                      .arg(input.bitCount);
    } else if (input.frameDuration.num <= 0 || input.frameDuration.den <= 0) {
        refusal = QStringLiteral("the frame rate must be above zero");
    } else if (input.width < compressor.leastSide || input.height < compressor.leastSide) {
        refusal = NeedsAtLeast(compressor, input, compressor.leastSide);
    } else {
        const EncoderLogCapture said;
        std::unique_ptr<FrameEncoder> encoder(new FrameEncoder(compressor, input));
        if (compressor.encoderName.isEmpty() || encoder->OpenEncoder(threads, &refusal))
            return encoder;
        if (refusal.isEmpty() && reason)
            refusal = Refusal(compressor, input, said.Errors());
    }
    if (reason)
        *reason = refusal;
    return nullptr;
}

bool FrameEncoder::OpenEncoder(int32_t threads, QString* refusal) {
    if (!encoder_) {
        *refusal = QStringLiteral("%1 is not available: FFmpeg here has no video encoder \"%2\" "
                                  "for it")
                       .arg(compressor_.name, QString::fromUtf8(compressor_.encoderName));
        return false;
    }
    const AVPixelFormat format = EncoderFormat(encoder_, compressor_, input_.width, input_.height);
    if (format == AV_PIX_FMT_NONE) {
        *refusal = compressor_.name + QStringLiteral(" takes no picture format that can be made "
                                                     "from RGB frames");
        return false;
    }
    if (threads == 0)
        threads = EncoderThreads(compressor_, ThreadsFor(input_.width, input_.height));
    // Where our own coder takes the frames, libavcodec's context needs no threads.
    const bool own = OwnCoderTakesFormat(compressor_, format);
    if (!OpenContext(format, own ? 1 : threads))
        return false;
    if (own)
        TakeOwnMotionJpeg(threads);
    // 8-bit frames reach the encoder as the 24-bit frames of their colours (Encode expands
    // them), so that an encoder that takes RGB keeps every colour exactly.
    if (input_.bitCount == 8)
        expanded_.resize(size_t(gdi::DibStride(input_.width, 24)) * size_t(input_.height));
    OpenPixelConversion(format);
    bool fullRange = context_->color_range == AVCOL_RANGE_JPEG;
    media::ChromaLayout layout;
    if (FilledByConverter(format, &layout, &fullRange)) {
        yuv_ = media::YuvFromRgb::For(layout, fullRange, input_.width);
        if (yuv_)
            return true;
    }
    scaler_ = Ffmpeg().sws_alloc_context();
    Ffmpeg().av_opt_set_int(scaler_, "srcw", input_.width, 0);
    Ffmpeg().av_opt_set_int(scaler_, "srch", input_.height, 0);
    Ffmpeg().av_opt_set_int(scaler_, "src_format", AV_PIX_FMT_BGR24, 0);
    Ffmpeg().av_opt_set_int(scaler_, "dstw", input_.width, 0);
    Ffmpeg().av_opt_set_int(scaler_, "dsth", input_.height, 0);
    Ffmpeg().av_opt_set_int(scaler_, "dst_format", format, 0);
    Ffmpeg().av_opt_set_int(scaler_, "dst_range", fullRange, 0);
    Ffmpeg().av_opt_set_int(scaler_, "sws_flags", SWS_BICUBIC, 0);
    Ffmpeg().av_opt_set_int(scaler_, "threads", threads, 0);
    if (Ffmpeg().sws_init_context(scaler_, nullptr, nullptr) < 0) {
        *refusal = compressor_.name + QStringLiteral(" takes a picture format that cannot be "
                                                     "made from RGB frames");
        return false;
    }
    return true;
}

bool FrameEncoder::OpenContext(AVPixelFormat format, int32_t threads) {
    Ffmpeg().avcodec_free_context(&context_);
    context_ = Ffmpeg().avcodec_alloc_context3(encoder_);
    context_->width = input_.width;
    context_->height = input_.height;
    context_->pix_fmt = format;
    context_->time_base = timeBase_;
    context_->framerate = av_inv_q(timeBase_);
    context_->sample_aspect_ratio = AVRational{1, 1};
    context_->thread_count = threads;
    if (compressor_.quantiser > 0) {
        context_->flags |= AV_CODEC_FLAG_QSCALE;
        context_->global_quality = compressor_.quantiser * FF_QP2LAMBDA;
    }
    if (compressor_.frameBitsPerPixel > 0) {
        const int64_t frameBits =
            int64_t(compressor_.frameBitsPerPixel) * input_.width * input_.height;
        context_->bit_rate = Ffmpeg().av_rescale_q(frameBits, AVRational{1, 1}, timeBase_);
    }
    AVDictionary* options = nullptr;
    Ffmpeg().av_dict_parse_string(&options, compressor_.options, "=", ":", 0);
    const int opened = Ffmpeg().avcodec_open2(context_, encoder_, &options);
    Ffmpeg().av_dict_free(&options);
    return opened >= 0;
}

int32_t FrameEncoder::FrameBytes() const {
    return stride_ * input_.height;
}

void FrameEncoder::FillParameters(AVCodecParameters* parameters) const {
    if (context_) {
        Ffmpeg().avcodec_parameters_from_context(parameters, context_);
        parameters->codec_tag = uint32_t(compressor_.fourCC);
        return;
    }
    parameters->codec_type = AVMEDIA_TYPE_VIDEO;
    parameters->codec_id = AV_CODEC_ID_RAWVIDEO;
    parameters->codec_tag = 0;  // plain RGB: biCompression 0
    parameters->format = InputFormat(input_.bitCount);
    parameters->bits_per_coded_sample = input_.bitCount;
    parameters->width = input_.width;
    parameters->height = input_.height;
}

}  // namespace platform::vfw
