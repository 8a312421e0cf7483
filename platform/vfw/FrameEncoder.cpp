#include "platform/vfw/FrameEncoder.h"

#include "platform/vfw/EncoderFormats.h"
#include "platform/vfw/EncoderLog.h"
#include "platform/vfw/FfmpegLibraries.h"

#include <QLocale>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <iterator>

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

// Rows converted at a time by EncodeBands: a band of a wide picture stays in the cache between
// being filled and being converted. Even, as the rows that share a chroma row are.
constexpr int32_t kBandRows = 16;

// A frame rate that every encoder stores: 25 frames per second.
constexpr AVRational kCommonFrameDuration{1, 25};
// How many whole milliseconds on either side of a frame duration that an encoder cannot store
// are tried for the nearest that it can.
constexpr int64_t kRateSearch = 50;

std::atomic<int32_t> forcedThreads{0};

int32_t ThreadsFor(int32_t width, int32_t height) {
    if (int64_t(width) * height < kThreadedFromPixels)
        return 1;
    if (const int32_t forced = forcedThreads.load())
        return forced;
    return std::clamp(Ffmpeg().av_cpu_count(), 1, kMaxEncoderThreads);
}

// The longest side that an encoder takes, where its format sets one (0: none known).
int32_t LongestSide(const AVCodec* encoder) {
    const bool jpeg =
        encoder && (encoder->id == AV_CODEC_ID_MJPEG || encoder->id == AV_CODEC_ID_AMV);
    return jpeg ? 65500 : 0;  // the JPEG format's own bound
}

QString Grouped(int64_t number) {
    QLocale numbers = QLocale::c();
    numbers.setNumberOptions(QLocale::DefaultNumberOptions);
    return numbers.toString(qlonglong(number));
}

// "30.303" for 1000/33: a rate or a duration with at most three decimals.
QString Decimal(AVRational value) {
    QString text = QString::number(av_q2d(value), 'f', 3);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

void NoFree(void*, uint8_t*) {}

// What keeps the planes of `frame` while our own coder has them: a reference of its own to
// the frame's buffers, so that the encoder does not fill the frame again meanwhile.
std::shared_ptr<const void> KeepFrame(const AVFrame* frame) {
    AVFrame* reference = Ffmpeg().av_frame_alloc();
    if (!reference || Ffmpeg().av_frame_ref(reference, frame) < 0) {
        Ffmpeg().av_frame_free(&reference);
        return nullptr;
    }
    return std::shared_ptr<const void>(reference, [](AVFrame* kept) { Ffmpeg().av_frame_free(&kept); });
}

QString CannotCompress(const CompressorEntry& compressor, const FrameEncoder::Input& input) {
    return QStringLiteral("%1 cannot compress pictures of %2 x %3 pixels")
        .arg(compressor.name)
        .arg(input.width)
        .arg(input.height);
}

QString NeedsAtLeast(const CompressorEntry& compressor, const FrameEncoder::Input& input,
                     int32_t least) {
    return CannotCompress(compressor, input) +
           QStringLiteral("; it needs pictures of at least %1 x %1 pixels").arg(least);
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
    for (AVFrame* frame : frames_)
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
        threads = ThreadsFor(input_.width, input_.height);
    // Where our own coder takes the frames, libavcodec's context needs no threads.
    const bool own = compressor_.ownCoder && compressor_.quantiser > 0 &&
                     (format == AV_PIX_FMT_YUV422P || format == AV_PIX_FMT_YUVJ422P);
    if (!OpenContext(format, own ? 1 : threads))
        return false;
    if (own)
        TakeOwnMotionJpeg(threads);
    // 8-bit frames reach the encoder as the 24-bit frames of their colours (Encode expands
    // them), so that an encoder that takes RGB keeps every colour exactly.
    if (input_.bitCount == 8)
        expanded_.resize(size_t(gdi::DibStride(input_.width, 24)) * size_t(input_.height));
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

void FrameEncoder::TakeOwnMotionJpeg(int32_t threads) {
    uint8_t steps[64];
    media::mjpeg::QuantiserSteps(compressor_.quantiser, steps);
    ownJpeg_ = std::make_unique<media::mjpeg::MotionJpegThreads>(input_.width, input_.height, steps,
                                                          threads);
}

bool FrameEncoder::Accepts(const CompressorEntry& compressor, const Input& input,
                           QString* reason, int32_t* ownCode) {
    // One thread: what an encoder takes does not depend on its threads, and a frame-threaded
    // one would start them all (each with its own copy of the encoder) for one frame.
    std::unique_ptr<FrameEncoder> encoder = OpenOn(compressor, input, 1, reason);
    if (!encoder)
        return false;
    if (ownCode)
        *ownCode = encoder->context_ ? int32_t(encoder->context_->codec_tag) : 0;
    if (!encoder->context_)
        return true;
    // One black frame must compress and decode again at its size: some encoders take sizes
    // that their own format cannot carry. It is made black in the encoder's format where it
    // can be, sparing a frame of 24-bit rows and their conversion.
    const EncoderLogCapture said;
    std::vector<AVPacket*> packets;
    const PacketSink keep = [&packets](AVPacket* packet) {
        packets.push_back(Ffmpeg().av_packet_clone(packet));
        return true;
    };
    bool encoded;
    AVFrame* frame = encoder->FreeFrame();
    if (frame && encoder->FillBlack(frame)) {
        encoded = encoder->SendFrame(frame, 0, keep);
    } else {
        const std::vector<uint8_t> black(size_t(encoder->FrameBytes()), 0);
        encoded = encoder->Encode(black.data(), 0, keep);
    }
    encoded = encoded && encoder->Flush(keep);
    const bool decoded = encoded && encoder->DecodesAtItsSize(packets);
    for (AVPacket* packet : packets)
        Ffmpeg().av_packet_free(&packet);
    if (decoded)
        return true;
    if (reason)
        *reason = Refusal(compressor, input, said.Errors());
    return false;
}

QString FrameEncoder::Refusal(const CompressorEntry& compressor, const Input& input,
                              const QStringList& said) {
    const QString cannot = CannotCompress(compressor, input);
    const int32_t longest = LongestSide(EncoderOf(compressor));
    if (longest > 0 && (input.width > longest || input.height > longest))
        return cannot + QStringLiteral("; it takes at most %1 pixels on a side").arg(Grouped(longest));

    // The size is taken at another rate: the rate is what the format cannot store.
    Input atCommonRate = input;
    atCommonRate.frameDuration = kCommonFrameDuration;
    if (av_cmp_q(input.frameDuration, kCommonFrameDuration) != 0 &&
        Accepts(compressor, atCommonRate, nullptr))
        return RateRefusal(compressor, input);

    // The size: the smallest multiple that it takes.
    for (const int32_t multiple : {2, 4, 8, 16}) {
        Input larger = input;
        larger.width = (input.width + multiple - 1) / multiple * multiple;
        larger.height = (input.height + multiple - 1) / multiple * multiple;
        if ((larger.width != input.width || larger.height != input.height) &&
            Accepts(compressor, larger, nullptr))
            return cannot + QStringLiteral("; it needs a width and height in multiples of %1 "
                                           "(such as %2 x %3)")
                                .arg(multiple)
                                .arg(larger.width)
                                .arg(larger.height);
    }
    // The size: the least that it takes.
    for (const int32_t least : {16, 32, 64, 128}) {
        Input larger = input;
        larger.width = std::max(input.width, least);
        larger.height = std::max(input.height, least);
        if ((larger.width != input.width || larger.height != input.height) &&
            Accepts(compressor, larger, nullptr))
            return NeedsAtLeast(compressor, input, least);
    }
    if (!said.isEmpty())
        return cannot + QStringLiteral(": ") + said.join(QLatin1Char(' '));
    return cannot;
}

QString FrameEncoder::RateRefusal(const CompressorEntry& compressor, const Input& input) {
    QString reason = QStringLiteral("%1 cannot store a frame rate of %2 frames per second (a "
                                    "frame every %3 ms)")
                         .arg(compressor.name, Decimal(av_inv_q(input.frameDuration)),
                              Decimal(Ffmpeg().av_mul_q(input.frameDuration, AVRational{1000, 1})));
    // The nearest whole milliseconds that it stores, below and above, when near; else the
    // common rate, which it was found to store.
    const int64_t asked = Ffmpeg().av_rescale_q(1, input.frameDuration, AVRational{1, 1000});
    Input probe = input;
    probe.width = kProbeWidth;
    probe.height = kProbeHeight;
    const auto stores = [&](int64_t milliseconds) {
        probe.frameDuration = AVRational{int(milliseconds), 1000};
        return Open(compressor, probe, nullptr) != nullptr;
    };
    QStringList nearest;
    for (int64_t below = asked - 1; below >= std::max<int64_t>(1, asked - kRateSearch); --below)
        if (stores(below)) {
            nearest << QString::number(below);
            break;
        }
    for (int64_t above = asked + 1; above <= asked + kRateSearch; ++above)
        if (stores(above)) {
            nearest << QString::number(above);
            break;
        }
    if (nearest.size() == 1)
        reason += QStringLiteral("; the nearest frame duration it stores is %1 ms").arg(nearest[0]);
    else if (nearest.size() == 2)
        reason += QStringLiteral("; the nearest frame durations it stores are %1 and %2 ms")
                      .arg(nearest[0], nearest[1]);
    else
        reason += QStringLiteral("; it stores %1 frames per second (a frame every %2 ms), but "
                                 "no frame duration within %3 ms of this one")
                      .arg(Decimal(av_inv_q(kCommonFrameDuration)),
                           Decimal(Ffmpeg().av_mul_q(kCommonFrameDuration, AVRational{1000, 1})))
                      .arg(kRateSearch);
    return reason;
}

bool FrameEncoder::DecodesAtItsSize(const std::vector<AVPacket*>& packets) const {
    if (packets.empty())
        return false;
    const AVCodec* decoder = Ffmpeg().avcodec_find_decoder(context_->codec_id);
    if (!decoder)
        return true;  // nothing here can read it back; the encoder's word is taken
    AVCodecContext* reader = Ffmpeg().avcodec_alloc_context3(decoder);
    AVCodecParameters* parameters = Ffmpeg().avcodec_parameters_alloc();
    FillParameters(parameters);
    Ffmpeg().avcodec_parameters_to_context(reader, parameters);
    Ffmpeg().avcodec_parameters_free(&parameters);
    reader->thread_count = 1;
    bool decoded = false;
    if (Ffmpeg().avcodec_open2(reader, decoder, nullptr) >= 0) {
        AVFrame* frame = Ffmpeg().av_frame_alloc();
        for (AVPacket* packet : packets)
            Ffmpeg().avcodec_send_packet(reader, packet);
        Ffmpeg().avcodec_send_packet(reader, nullptr);
        while (Ffmpeg().avcodec_receive_frame(reader, frame) >= 0) {
            decoded = decoded || (frame->width == input_.width && frame->height == input_.height);
            Ffmpeg().av_frame_unref(frame);
        }
        Ffmpeg().av_frame_free(&frame);
    }
    Ffmpeg().avcodec_free_context(&reader);
    return decoded;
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

// A frame that the encoder no longer holds, or a new one when it holds them all: a
// frame-threaded encoder keeps a frame per thread until that thread is done with it.
AVFrame* FrameEncoder::FreeFrame() {
    for (AVFrame* frame : frames_)
        if (Ffmpeg().av_frame_is_writable(frame))
            return frame;
    AVFrame* frame = Ffmpeg().av_frame_alloc();
    frame->format = context_->pix_fmt;
    frame->width = input_.width;
    frame->height = input_.height;
    if (Ffmpeg().av_frame_get_buffer(frame, 0) < 0) {
        Ffmpeg().av_frame_free(&frame);
        return nullptr;
    }
    frames_.push_back(frame);
    return frame;
}

bool FrameEncoder::FillBlack(AVFrame* frame) const {
    ptrdiff_t linesizes[AV_NUM_DATA_POINTERS];
    std::copy(std::begin(frame->linesize), std::end(frame->linesize), linesizes);
    return Ffmpeg().av_image_fill_black(frame->data, linesizes, context_->pix_fmt,
                                        context_->color_range, frame->width, frame->height) >= 0;
}

bool FrameEncoder::SendPacket(const uint8_t* bytes, size_t size, int64_t position,
                              const PacketSink& sink) {
    Ffmpeg().av_packet_unref(packet_);
    packet_->data = const_cast<uint8_t*>(bytes);
    packet_->size = int(size);
    packet_->pts = packet_->dts = position;
    packet_->duration = 1;
    packet_->flags = AV_PKT_FLAG_KEY;
    const bool written = sink(packet_);
    packet_->data = nullptr;
    packet_->size = 0;
    return written;
}

media::mjpeg::MotionJpegThreads::Sink FrameEncoder::PictureSink(const PacketSink& sink) {
    return [this, &sink](const media::mjpeg::ByteBuffer& picture, int64_t position) {
        return SendPacket(picture.Data(), picture.Size(), position, sink);
    };
}

bool FrameEncoder::Encode(const uint8_t* bottomUpRows, int64_t position, const PacketSink& sink) {
    if (!context_)
        return SendPacket(bottomUpRows, size_t(FrameBytes()), position, sink);
    AVFrame* frame = FreeFrame();
    if (!frame)
        return false;
    const uint8_t* rows = bottomUpRows;
    if (input_.bitCount == 8) {
        ExpandColours(bottomUpRows);
        rows = expanded_.data();
    }
    const int32_t stride = int32_t(gdi::DibStride(input_.width, 24));
    if (yuv_) {
        yuv_->Convert(rows, stride, input_.height, PlanesToFill(frame));
        return SendFrame(frame, position, sink);
    }

    // The rows are read top row first (from the end of the block, with a negative stride) and
    // without a copy.
    AVFrame* source = Ffmpeg().av_frame_alloc();
    source->format = AV_PIX_FMT_BGR24;
    source->width = input_.width;
    source->height = input_.height;
    source->buf[0] = Ffmpeg().av_buffer_create(const_cast<uint8_t*>(rows),
                                      size_t(stride) * size_t(input_.height), NoFree, nullptr,
                                      AV_BUFFER_FLAG_READONLY);
    source->data[0] = const_cast<uint8_t*>(rows) + size_t(stride) * (input_.height - 1);
    source->linesize[0] = -stride;
    const int scaled = Ffmpeg().sws_scale_frame(scaler_, frame, source);
    Ffmpeg().av_frame_free(&source);
    if (scaled < 0)
        return false;
    return SendFrame(frame, position, sink);
}

bool FrameEncoder::TakesBands() const {
    if (!yuv_ || input_.bitCount != 24)
        return false;
    return ownJpeg_ ? ownJpeg_->Queues() : (context_->active_thread_type & FF_THREAD_FRAME) != 0;
}

bool FrameEncoder::EncodeBands(const FrameRows& rows, int64_t position, const PacketSink& sink) {
    AVFrame* frame = FreeFrame();
    if (!frame)
        return false;
    const int32_t stride = int32_t(gdi::DibStride(input_.width, 24));
    band_.resize(size_t(stride) * size_t(std::min(kBandRows, input_.height)));
    for (int32_t top = 0; top < input_.height; top += kBandRows) {
        const int32_t lines = std::min(kBandRows, input_.height - top);
        rows(input_.height - top - lines, lines, band_.data());
        yuv_->ConvertBand(band_.data(), stride, top, lines, PlanesToFill(frame));
    }
    return SendFrame(frame, position, sink);
}

bool FrameEncoder::EncodePixels(const FramePixels& pixels, int64_t position,
                                const PacketSink& sink) {
    AVFrame* frame = FreeFrame();
    if (!frame)
        return false;
    yuv_->ConvertPixels(pixels.pixels, pixels.stride, input_.height, PlanesToFill(frame));
    return SendFrame(frame, position, sink);
}

void FrameEncoder::ExpandColours(const uint8_t* bottomUpRows) {
    const int32_t stride = int32_t(gdi::DibStride(input_.width, 24));
    for (int32_t y = 0; y < input_.height; ++y) {
        const uint8_t* in = bottomUpRows + size_t(y) * size_t(stride_);
        uint8_t* out = expanded_.data() + size_t(y) * size_t(stride);
        for (int32_t x = 0; x < input_.width; ++x, out += 3) {
            const uint32_t colour = palette_[in[x]];
            out[0] = uint8_t(colour);
            out[1] = uint8_t(colour >> 8);
            out[2] = uint8_t(colour >> 16);
        }
    }
}

bool FrameEncoder::SendFrame(AVFrame* frame, int64_t position, const PacketSink& sink) {
    sentFrame_ = true;
    if (ownJpeg_) {
        std::shared_ptr<const void> kept;
        if (ownJpeg_->Queues() && !(kept = KeepFrame(frame)))
            return false;
        return ownJpeg_->Send(PlanesToRead(frame), std::move(kept), position, PictureSink(sink));
    }
    frame->pts = position;
    frame->pict_type = AV_PICTURE_TYPE_NONE;
    // A fixed quantiser is read from each frame by some encoders (Snow, ASUS V1/V2): without
    // it they compress at quantiser 0, far larger than asked.
    if (context_->flags & AV_CODEC_FLAG_QSCALE)
        frame->quality = context_->global_quality;
    const EncoderLogCapture said;
    const bool sent = Ffmpeg().avcodec_send_frame(context_, frame) >= 0 && Drain(sink);
    return Heard(said) && sent;
}

bool FrameEncoder::Heard(const EncoderLogCapture& said) {
    if (said.Errors().isEmpty())
        return true;
    // The first is the cause; an encoder that goes on may say the same of every block.
    failure_ = said.Errors().front();
    if (const qsizetype more = said.Errors().size() - 1)
        failure_ += QStringLiteral(" (and %1 more)").arg(more);
    return false;
}

bool FrameEncoder::Drain(const PacketSink& sink) {
    for (;;) {
        const int received = Ffmpeg().avcodec_receive_packet(context_, packet_);
        if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
            return true;
        if (received < 0)
            return false;
        if (packet_->flags & AV_PKT_FLAG_CORRUPT) {
            Ffmpeg().av_packet_unref(packet_);
            failure_ = QStringLiteral("it marked a compressed frame as corrupt");
            return false;
        }
        const bool written = sink(packet_);
        Ffmpeg().av_packet_unref(packet_);
        if (!written)
            return false;
    }
}

bool FrameEncoder::Flush(const PacketSink& sink) {
    if (!context_ || flushed_)
        return true;
    flushed_ = true;
    if (ownJpeg_)
        return ownJpeg_->Flush(PictureSink(sink));
    const EncoderLogCapture said;
    const bool sent = Ffmpeg().avcodec_send_frame(context_, nullptr) >= 0 && Drain(sink);
    return Heard(said) && sent;
}

}  // namespace platform::vfw
