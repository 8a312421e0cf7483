// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/vfw/FrameEncoder.h"

#include "platform/vfw/EncoderLog.h"
#include "platform/vfw/FfmpegLibraries.h"
#include "platform/vfw/FrameEncoderRefusal.h"

#include <QLocale>

#include <algorithm>

namespace platform::vfw {

namespace {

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

// A frame rate that every encoder stores: 25 frames per second.
constexpr AVRational kCommonFrameDuration{1, 25};
// How many whole milliseconds on either side of a frame duration that an encoder cannot store
// are tried for the nearest that it can.
constexpr int64_t kRateSearch = 50;

}  // namespace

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

std::unique_ptr<FrameEncoder> FrameEncoder::OpenForStream(const CompressorEntry& compressor,
                                                          const Input& input, QString* reason) {
    if (!compressor.opensForEverySize && !Accepts(compressor, input, reason))
        return nullptr;
    return Open(compressor, input, reason);
}

QString FrameEncoder::Refusal(const CompressorEntry& compressor, const Input& input,
                              QStringList said) {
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

}  // namespace platform::vfw
