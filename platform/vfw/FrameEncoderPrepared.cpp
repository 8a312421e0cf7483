// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/vfw/FrameEncoder.h"

#include "platform/vfw/EncoderFormats.h"
#include "platform/vfw/FfmpegLibraries.h"

#include "media/RgbFromPixels.h"

namespace platform::vfw {

namespace {

// Lets go of the pixels that a frame over them held.
void LetGo(void* holder, uint8_t*) {
    // This drops one owner only: the pixels themselves go when the last shared_ptr to them does.
    // It runs when the last reference to the frame's buffer is released, which may be well after
    // PrepareFrame has returned.
    delete static_cast<std::shared_ptr<const void>*>(holder);
}

// A frame over the pixels themselves (32 bits, top row first), holding them while it is held.
AVFrame* FrameOverPixels(const FramePixels& pixels, int32_t width, int32_t height) {
    AVFrame* frame = Ffmpeg().av_frame_alloc();
    if (!frame)
        return nullptr;
    frame->format = AV_PIX_FMT_BGR0;
    frame->width = width;
    frame->height = height;
    uint8_t* bytes = reinterpret_cast<uint8_t*>(const_cast<uint32_t*>(pixels.pixels));
    // The stride of the pixels counts pixels while FFmpeg counts bytes: a stride of 1920 gives a
    // linesize of 7680.
    const size_t stride = size_t(pixels.stride) * sizeof(uint32_t);
    // The buffer's opaque argument is a plain pointer, so the shared owner is copied to the heap
    // to travel through it.
    auto* holder = new std::shared_ptr<const void>(pixels.keep);
    frame->buf[0] = Ffmpeg().av_buffer_create(bytes, stride * size_t(height), LetGo, holder,
                                              AV_BUFFER_FLAG_READONLY);
    // A buffer that could not be created never calls LetGo, so the holder is deleted here or the
    // pixels would stay held.
    if (!frame->buf[0]) {
        delete holder;
        Ffmpeg().av_frame_free(&frame);
        return nullptr;
    }
    frame->data[0] = bytes;
    frame->linesize[0] = int(stride);
    return frame;
}

}  // namespace

void FrameEncoder::OpenPixelConversion(AVPixelFormat format) {
    if (input_.bitCount != 24 || ownJpeg_)
        return;
    media::ChromaLayout layout;
    bool fullRange = context_->color_range == AVCOL_RANGE_JPEG;
    // A format that the converter fills never reaches the switch below. If no converter comes back
    // for this layout and width, the path is left unset and TakesPrepared does not offer this
    // route on its account.
    if (FilledByConverter(format, &layout, &fullRange)) {
        pixelYuv_ = media::YuvFromRgb::For(layout, fullRange, input_.width);
        if (pixelYuv_)
            pixelPath_ = PixelPath::Yuv;
        return;
    }
    switch (format) {
    case AV_PIX_FMT_BGR0: pixelPath_ = PixelPath::AsTheyAre; break;
    case AV_PIX_FMT_RGB24: pixelPath_ = PixelPath::RedFirst; break;
    case AV_PIX_FMT_BGR24: pixelPath_ = PixelPath::BlueFirst; break;
    case AV_PIX_FMT_GBRP: pixelPath_ = PixelPath::Planar; break;
    default: break;
    }
}

bool FrameEncoder::TakesPrepared() const {
    // Where both routes are possible, bands win.
    return pixelPath_ != PixelPath::None && !TakesBands();
}

std::shared_ptr<AVFrame> FrameEncoder::PrepareFrame(const FramePixels& pixels) {
    AVFrame* prepared = nullptr;
    // Without an owner in `keep`, nothing would hold the pixels until the encoder is done, so they
    // are copied into a pooled frame below.
    if (pixelPath_ == PixelPath::AsTheyAre && pixels.keep) {
        // The encoder reads the pixels where they are, for as long as it holds the frame.
        prepared = FrameOverPixels(pixels, input_.width, input_.height);
    } else if (AVFrame* frame = FreeFrameIn(preparedFrames_)) {
        const int32_t width = input_.width, height = input_.height;
        switch (pixelPath_) {
        case PixelPath::Yuv:
            pixelYuv_->ConvertPixels(pixels.pixels, pixels.stride, height, PlanesToFill(frame));
            break;
        case PixelPath::AsTheyAre:
            // The two strides may differ, so rows are copied one by one, width * 4 bytes each:
            // 2560 bytes for 640 pixels, without the padding.
            Ffmpeg().av_image_copy_plane(frame->data[0], frame->linesize[0],
                                         reinterpret_cast<const uint8_t*>(pixels.pixels),
                                         pixels.stride * int(sizeof(uint32_t)),
                                         width * int(sizeof(uint32_t)), height);
            break;
        case PixelPath::RedFirst:
        case PixelPath::BlueFirst:
            media::PackedRgbFromPixels(pixels.pixels, pixels.stride, width, height,
                                       pixelPath_ == PixelPath::RedFirst, frame->data[0],
                                       frame->linesize[0]);
            break;
        case PixelPath::Planar: {
            const int32_t strides[3] = {frame->linesize[0], frame->linesize[1], frame->linesize[2]};
            media::PlanarRgbFromPixels(pixels.pixels, pixels.stride, width, height, frame->data,
                                       strides);
            break;
        }
        case PixelPath::None:
            return nullptr;
        }
        // A reference of the frame's own, so that the next frame prepared takes another.
        prepared = Ffmpeg().av_frame_clone(frame);
    }
    // Reached with null when no frame could be had or referenced.
    if (!prepared)
        return nullptr;
    // Dropping this reference makes the pooled frame writable again, and so reusable, once the
    // encoder has dropped its own too.
    return std::shared_ptr<AVFrame>(prepared,
                                    [](AVFrame* frame) { Ffmpeg().av_frame_free(&frame); });
}

bool FrameEncoder::EncodePrepared(AVFrame* frame, int64_t position, const PacketSink& sink) {
    // SendFrame writes the position and quality into this reference's own fields, not into the
    // pooled frame it shares buffers with.
    return SendFrame(frame, position, sink);
}

}  // namespace platform::vfw
