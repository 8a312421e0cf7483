// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/vfw/FrameEncoder.h"

#include "platform/vfw/EncoderFormats.h"
#include "platform/vfw/FfmpegLibraries.h"

#include <memory>

namespace platform::vfw {

namespace {

// What keeps the planes of `frame` while our own coder has them: a reference of its own to
// the frame's buffers, so that the encoder does not fill the frame again meanwhile.
std::shared_ptr<const void> KeepFrame(const AVFrame* frame) {
    AVFrame* reference = Ffmpeg().av_frame_alloc();
    if (!reference || Ffmpeg().av_frame_ref(reference, frame) < 0) {
        Ffmpeg().av_frame_free(&reference);
        return nullptr;
    }
    return std::shared_ptr<const void>(reference,
                                       [](AVFrame* kept) { Ffmpeg().av_frame_free(&kept); });
}

}  // namespace

void FrameEncoder::TakeOwnMotionJpeg(int32_t threads) {
    uint8_t steps[64];
    media::mjpeg::QuantiserSteps(compressor_.quantiser, steps);
    ownJpeg_ = std::make_unique<media::mjpeg::MotionJpegThreads>(input_.width, input_.height,
                                                                 steps, threads);
}

bool FrameEncoder::SendToOwnCoder(const AVFrame* frame, int64_t position,
                                  const PacketSink& sink) {
    std::shared_ptr<const void> kept;
    if (ownJpeg_->Queues() && !(kept = KeepFrame(frame)))
        return false;
    return ownJpeg_->Send(PlanesToRead(frame), std::move(kept), position, PictureSink(sink));
}

bool FrameEncoder::EncodeCompressed(const uint8_t* bytes, size_t size, int64_t position,
                                    const PacketSink& sink) {
    // The pictures of the frames before it go first, in their order.
    return ownJpeg_->Flush(PictureSink(sink)) && SendPacket(bytes, size, position, sink);
}

bool FrameEncoder::EncodePlanes(const media::YuvPlanes& planes, std::shared_ptr<const void> owner,
                                int64_t position, const PacketSink& sink) {
    sentFrame_ = true;
    // A frame in planes costs the caller no bitmap of its own: one may wait for a thread.
    return ownJpeg_->Send(planes, std::move(owner), position, PictureSink(sink), true);
}

media::mjpeg::MotionJpegThreads::Sink FrameEncoder::PictureSink(const PacketSink& sink) {
    return [this, &sink](const media::mjpeg::ByteBuffer& picture, int64_t position) {
        return SendPacket(picture.Data(), picture.Size(), position, sink);
    };
}

}  // namespace platform::vfw
