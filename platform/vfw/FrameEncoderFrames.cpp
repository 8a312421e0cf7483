// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/vfw/FrameEncoder.h"

#include "platform/vfw/EncoderFormats.h"
#include "platform/vfw/EncoderLog.h"
#include "platform/vfw/FfmpegLibraries.h"

#include <algorithm>
#include <iterator>

namespace platform::vfw {

namespace {

// Rows converted at a time by EncodeBands: a band of a wide picture stays in the cache between
// being filled and being converted. Even, as the rows that share a chroma row are.
constexpr int32_t kBandRows = 16;

void NoFree(void*, uint8_t*) {}

}  // namespace

// A frame that the encoder no longer holds, or a new one when it holds them all: a
// frame-threaded encoder keeps a frame per thread until that thread is done with it.
AVFrame* FrameEncoder::FreeFrameIn(std::vector<AVFrame*>& pool) {
    for (AVFrame* frame : pool)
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
    pool.push_back(frame);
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
    if (ownJpeg_)
        return SendToOwnCoder(frame, position, sink);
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
