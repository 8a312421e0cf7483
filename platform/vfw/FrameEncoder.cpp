#include "platform/vfw/FrameEncoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/cpu.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <QLocale>

#include <algorithm>
#include <atomic>
#include <cstring>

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
    return std::clamp(av_cpu_count(), 1, kMaxEncoderThreads);
}

int32_t RowBytes(int32_t width, int32_t bitCount) {
    return ((width * bitCount + 31) / 32) * 4;
}

AVPixelFormat InputFormat(int32_t bitCount) {
    return bitCount == 8 ? AV_PIX_FMT_PAL8 : AV_PIX_FMT_BGR24;
}

// The encoder's input format: the table's choice, else the format the encoder takes that loses
// least from 24-bit RGB and that the converter can write.
AVPixelFormat EncoderFormat(const CompressorEntry& compressor) {
    if (compressor.pixelFormat != AV_PIX_FMT_NONE)
        return compressor.pixelFormat;
    const AVPixelFormat* formats = compressor.encoder->pix_fmts;
    if (!formats)
        return AV_PIX_FMT_NONE;
    std::vector<AVPixelFormat> usable;
    for (; *formats != AV_PIX_FMT_NONE; ++formats)
        if (sws_isSupportedOutput(*formats))
            usable.push_back(*formats);
    usable.push_back(AV_PIX_FMT_NONE);
    return avcodec_find_best_pix_fmt_of_list(usable.data(), AV_PIX_FMT_BGR24, 0, nullptr);
}

// The longest side that an encoder takes, where its format sets one (0: none known).
int32_t LongestSide(const AVCodec* encoder) {
    const bool jpeg = encoder->id == AV_CODEC_ID_MJPEG || encoder->id == AV_CODEC_ID_AMV;
    return jpeg ? 65500 : 0;  // the JPEG format's own bound
}

QString SizeReason(const CompressorEntry& compressor, AVPixelFormat format, int32_t width,
                   int32_t height) {
    QString reason = QStringLiteral("%1 cannot compress pictures of %2 x %3 pixels")
                         .arg(compressor.name)
                         .arg(width)
                         .arg(height);
    const int32_t longest = LongestSide(compressor.encoder);
    if (longest > 0 && (width > longest || height > longest)) {
        QLocale numbers = QLocale::c();
        numbers.setNumberOptions(QLocale::DefaultNumberOptions);
        return reason + QStringLiteral("; it takes at most %1 pixels on a side")
                            .arg(numbers.toString(longest));
    }
    const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(format);
    if (descriptor && (descriptor->log2_chroma_w || descriptor->log2_chroma_h) &&
        ((width & 1) || (height & 1)))
        reason += QStringLiteral("; it needs an even width and height");
    return reason;
}

void NoFree(void*, uint8_t*) {}

}  // namespace

void SetEncoderThreads(int32_t count) {
    forcedThreads.store(std::clamp(count, 0, kMaxForcedThreads));
}

FrameEncoder::FrameEncoder(const CompressorEntry& compressor, const Input& input)
    : compressor_(compressor), input_(input) {
    AVRational reduced;
    av_reduce(&reduced.num, &reduced.den, input.frameDuration.num, input.frameDuration.den,
              INT32_MAX);
    timeBase_ = reduced;
    stride_ = RowBytes(input.width, input.bitCount);
    for (size_t i = 0; i < 256 && i < input.colours.size(); ++i) {
        const gdi::RGBQUAD& c = input.colours[i];
        palette_[i] = 0xFF000000u | (uint32_t(c.rgbRed) << 16) | (uint32_t(c.rgbGreen) << 8) |
                      uint32_t(c.rgbBlue);
    }
}

FrameEncoder::~FrameEncoder() {
    for (AVFrame* frame : frames_)
        av_frame_free(&frame);
    av_packet_free(&packet_);
    sws_freeContext(scaler_);
    avcodec_free_context(&context_);
}

std::unique_ptr<FrameEncoder> FrameEncoder::Open(const CompressorEntry& compressor,
                                                 const Input& input, QString* reason) {
    if (input.width <= 0 || input.height <= 0) {
        *reason = QStringLiteral("a frame of %1 x %2 pixels has no picture")
                      .arg(input.width)
                      .arg(input.height);
        return nullptr;
    }
    if (input.bitCount != 24 && input.bitCount != 8) {
        *reason = QStringLiteral("frames of %1 bits per pixel are not supported")
                      .arg(input.bitCount);
        return nullptr;
    }
    if (input.frameDuration.num <= 0 || input.frameDuration.den <= 0) {
        *reason = QStringLiteral("the frame rate must be above zero");
        return nullptr;
    }
    std::unique_ptr<FrameEncoder> encoder(new FrameEncoder(compressor, input));
    if (compressor.encoder && !encoder->OpenEncoder(reason))
        return nullptr;
    encoder->packet_ = av_packet_alloc();
    return encoder;
}

bool FrameEncoder::OpenEncoder(QString* reason) {
    const AVPixelFormat format = EncoderFormat(compressor_);
    if (format == AV_PIX_FMT_NONE) {
        *reason = compressor_.name + QStringLiteral(" takes no picture format that can be made "
                                                    "from RGB frames");
        return false;
    }
    context_ = avcodec_alloc_context3(compressor_.encoder);
    context_->width = input_.width;
    context_->height = input_.height;
    context_->pix_fmt = format;
    context_->time_base = timeBase_;
    context_->framerate = av_inv_q(timeBase_);
    context_->sample_aspect_ratio = AVRational{1, 1};
    const int32_t threads = ThreadsFor(input_.width, input_.height);
    context_->thread_count = threads;
    AVDictionary* options = nullptr;
    av_dict_parse_string(&options, compressor_.options, "=", ":", 0);
    const int opened = avcodec_open2(context_, compressor_.encoder, &options);
    av_dict_free(&options);
    if (opened < 0) {
        *reason = SizeReason(compressor_, format, input_.width, input_.height);
        return false;
    }
    const bool fullRange = context_->color_range == AVCOL_RANGE_JPEG;
    if (input_.bitCount == 24) {
        yuv_ = YuvFromRgb::For(format, fullRange, input_.width);
        if (yuv_)
            return true;
    }
    scaler_ = sws_alloc_context();
    av_opt_set_int(scaler_, "srcw", input_.width, 0);
    av_opt_set_int(scaler_, "srch", input_.height, 0);
    av_opt_set_int(scaler_, "src_format", InputFormat(input_.bitCount), 0);
    av_opt_set_int(scaler_, "dstw", input_.width, 0);
    av_opt_set_int(scaler_, "dsth", input_.height, 0);
    av_opt_set_int(scaler_, "dst_format", format, 0);
    av_opt_set_int(scaler_, "dst_range", fullRange, 0);
    av_opt_set_int(scaler_, "sws_flags", SWS_BICUBIC, 0);
    av_opt_set_int(scaler_, "threads", threads, 0);
    if (sws_init_context(scaler_, nullptr, nullptr) < 0) {
        *reason = compressor_.name + QStringLiteral(" takes a picture format that cannot be made "
                                                    "from RGB frames");
        return false;
    }
    return true;
}

bool FrameEncoder::Accepts(const CompressorEntry& compressor, const Input& input,
                           QString* reason, int32_t* ownCode) {
    std::unique_ptr<FrameEncoder> encoder = Open(compressor, input, reason);
    if (!encoder)
        return false;
    if (ownCode)
        *ownCode = encoder->context_ ? int32_t(encoder->context_->codec_tag) : 0;
    if (!encoder->context_)
        return true;
    // One black frame must compress and decode again at its size: some encoders take sizes
    // that their own format cannot carry.
    std::vector<uint8_t> black(size_t(encoder->FrameBytes()), 0);
    std::vector<AVPacket*> packets;
    const PacketSink keep = [&packets](AVPacket* packet) {
        packets.push_back(av_packet_clone(packet));
        return true;
    };
    const bool encoded = encoder->Encode(black.data(), 0, keep) && encoder->Flush(keep);
    const bool decoded = encoded && encoder->DecodesAtItsSize(packets);
    for (AVPacket* packet : packets)
        av_packet_free(&packet);
    if (!decoded) {
        *reason = SizeReason(compressor, encoder->context_->pix_fmt, input.width, input.height);
        return false;
    }
    return true;
}

bool FrameEncoder::DecodesAtItsSize(const std::vector<AVPacket*>& packets) const {
    if (packets.empty())
        return false;
    const AVCodec* decoder = avcodec_find_decoder(context_->codec_id);
    if (!decoder)
        return true;  // nothing here can read it back; the encoder's word is taken
    AVCodecContext* reader = avcodec_alloc_context3(decoder);
    AVCodecParameters* parameters = avcodec_parameters_alloc();
    FillParameters(parameters);
    avcodec_parameters_to_context(reader, parameters);
    avcodec_parameters_free(&parameters);
    reader->thread_count = 1;
    bool decoded = false;
    if (avcodec_open2(reader, decoder, nullptr) >= 0) {
        AVFrame* frame = av_frame_alloc();
        for (AVPacket* packet : packets)
            avcodec_send_packet(reader, packet);
        avcodec_send_packet(reader, nullptr);
        while (avcodec_receive_frame(reader, frame) >= 0) {
            decoded = decoded || (frame->width == input_.width && frame->height == input_.height);
            av_frame_unref(frame);
        }
        av_frame_free(&frame);
    }
    avcodec_free_context(&reader);
    return decoded;
}

int32_t FrameEncoder::FrameBytes() const {
    return stride_ * input_.height;
}

void FrameEncoder::FillParameters(AVCodecParameters* parameters) const {
    if (context_) {
        avcodec_parameters_from_context(parameters, context_);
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

// A frame that the encoder no longer holds, or a new one when it holds them all: a
// frame-threaded encoder keeps a frame per thread until that thread is done with it.
AVFrame* FrameEncoder::FreeFrame() {
    for (AVFrame* frame : frames_)
        if (av_frame_is_writable(frame))
            return frame;
    AVFrame* frame = av_frame_alloc();
    frame->format = context_->pix_fmt;
    frame->width = input_.width;
    frame->height = input_.height;
    if (av_frame_get_buffer(frame, 0) < 0) {
        av_frame_free(&frame);
        return nullptr;
    }
    frames_.push_back(frame);
    return frame;
}

bool FrameEncoder::Encode(const uint8_t* bottomUpRows, int64_t position, const PacketSink& sink) {
    if (!context_) {
        av_packet_unref(packet_);
        packet_->data = const_cast<uint8_t*>(bottomUpRows);
        packet_->size = FrameBytes();
        packet_->pts = packet_->dts = position;
        packet_->duration = 1;
        packet_->flags = AV_PKT_FLAG_KEY;
        const bool written = sink(packet_);
        packet_->data = nullptr;
        packet_->size = 0;
        return written;
    }
    AVFrame* frame = FreeFrame();
    if (!frame)
        return false;
    if (yuv_) {
        yuv_->Convert(bottomUpRows, stride_, input_.height, frame);
        return SendFrame(frame, position, sink);
    }

    // The rows are read top row first (from the end of the block, with a negative stride) and
    // without a copy.
    AVFrame* source = av_frame_alloc();
    source->format = InputFormat(input_.bitCount);
    source->width = input_.width;
    source->height = input_.height;
    source->buf[0] = av_buffer_create(const_cast<uint8_t*>(bottomUpRows), size_t(FrameBytes()),
                                      NoFree, nullptr, AV_BUFFER_FLAG_READONLY);
    source->data[0] = const_cast<uint8_t*>(bottomUpRows) + size_t(stride_) * (input_.height - 1);
    source->linesize[0] = -stride_;
    if (input_.bitCount == 8)
        source->data[1] = reinterpret_cast<uint8_t*>(palette_);
    const int scaled = sws_scale_frame(scaler_, frame, source);
    av_frame_free(&source);
    if (scaled < 0)
        return false;
    return SendFrame(frame, position, sink);
}

bool FrameEncoder::SendFrame(AVFrame* frame, int64_t position, const PacketSink& sink) {
    frame->pts = position;
    frame->pict_type = AV_PICTURE_TYPE_NONE;
    if (avcodec_send_frame(context_, frame) < 0)
        return false;
    return Drain(sink);
}

bool FrameEncoder::Drain(const PacketSink& sink) {
    for (;;) {
        const int received = avcodec_receive_packet(context_, packet_);
        if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
            return true;
        if (received < 0)
            return false;
        const bool written = sink(packet_);
        av_packet_unref(packet_);
        if (!written)
            return false;
    }
}

bool FrameEncoder::Flush(const PacketSink& sink) {
    if (!context_)
        return true;
    if (avcodec_send_frame(context_, nullptr) < 0)
        return false;
    return Drain(sink);
}

}  // namespace platform::vfw
