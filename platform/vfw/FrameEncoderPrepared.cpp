// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/vfw/FrameEncoder.h"

#include "platform/vfw/EncoderFormats.h"
#include "platform/vfw/FfmpegLibraries.h"

namespace platform::vfw {

namespace {

void NoFree(void*, uint8_t*) {}

// Lets go of the pixels that a frame over them held.
void LetGo(void* holder, uint8_t*) {
    delete static_cast<std::shared_ptr<const void>*>(holder);
}

// Formats that swscale makes from 32-bit pixels by moving bytes alone, to the bytes it makes from
// the same pixels as 24-bit rows: no arithmetic, no alpha to fill in.
bool RearrangedFromPixels(AVPixelFormat format) {
    return format == AV_PIX_FMT_RGB24 || format == AV_PIX_FMT_BGR24 ||
           format == AV_PIX_FMT_GBRP;
}

// The pixels as a frame of 32-bit pixels, top row first; `release` lets go of them.
AVFrame* FrameOverPixels(const FramePixels& pixels, int32_t width, int32_t height,
                         void (*release)(void*, uint8_t*), void* holder) {
    AVFrame* frame = Ffmpeg().av_frame_alloc();
    if (!frame) {
        release(holder, nullptr);
        return nullptr;
    }
    frame->format = AV_PIX_FMT_BGR0;
    frame->width = width;
    frame->height = height;
    uint8_t* bytes = reinterpret_cast<uint8_t*>(const_cast<uint32_t*>(pixels.pixels));
    const size_t stride = size_t(pixels.stride) * sizeof(uint32_t);
    frame->buf[0] = Ffmpeg().av_buffer_create(bytes, stride * size_t(height), release, holder,
                                              AV_BUFFER_FLAG_READONLY);
    if (!frame->buf[0]) {
        release(holder, nullptr);
        Ffmpeg().av_frame_free(&frame);
        return nullptr;
    }
    frame->data[0] = bytes;
    frame->linesize[0] = int(stride);
    return frame;
}

}  // namespace

void FrameEncoder::OpenPixelConversion(AVPixelFormat format, int32_t threads) {
    if (input_.bitCount != 24 || ownJpeg_)
        return;
    media::ChromaLayout layout;
    bool fullRange = context_->color_range == AVCOL_RANGE_JPEG;
    if (FilledByConverter(format, &layout, &fullRange)) {
        pixelYuv_ = media::YuvFromRgb::For(layout, fullRange, input_.width);
        takesPrepared_ = pixelYuv_ != nullptr;
        return;
    }
    if (format == AV_PIX_FMT_BGR0) {  // the pixels' own layout
        takesPrepared_ = true;
        return;
    }
    if (!RearrangedFromPixels(format))
        return;
    pixelScaler_ = Ffmpeg().sws_alloc_context();
    Ffmpeg().av_opt_set_int(pixelScaler_, "srcw", input_.width, 0);
    Ffmpeg().av_opt_set_int(pixelScaler_, "srch", input_.height, 0);
    Ffmpeg().av_opt_set_int(pixelScaler_, "src_format", AV_PIX_FMT_BGR0, 0);
    Ffmpeg().av_opt_set_int(pixelScaler_, "dstw", input_.width, 0);
    Ffmpeg().av_opt_set_int(pixelScaler_, "dsth", input_.height, 0);
    Ffmpeg().av_opt_set_int(pixelScaler_, "dst_format", format, 0);
    Ffmpeg().av_opt_set_int(pixelScaler_, "sws_flags", SWS_BICUBIC, 0);
    Ffmpeg().av_opt_set_int(pixelScaler_, "threads", threads, 0);
    takesPrepared_ = Ffmpeg().sws_init_context(pixelScaler_, nullptr, nullptr) >= 0;
}

bool FrameEncoder::TakesPrepared() const {
    return takesPrepared_ && !TakesBands();
}

std::shared_ptr<AVFrame> FrameEncoder::PrepareFrame(const FramePixels& pixels) {
    AVFrame* prepared = nullptr;
    if (context_->pix_fmt == AV_PIX_FMT_BGR0 && pixels.keep) {
        // The encoder reads the pixels where they are, for as long as it holds the frame.
        prepared = FrameOverPixels(pixels, input_.width, input_.height, LetGo,
                                   new std::shared_ptr<const void>(pixels.keep));
    } else if (AVFrame* frame = FreeFrameIn(preparedFrames_)) {
        if (pixelYuv_) {
            pixelYuv_->ConvertPixels(pixels.pixels, pixels.stride, input_.height,
                                     PlanesToFill(frame));
        } else if (!pixelScaler_) {
            Ffmpeg().av_image_copy_plane(frame->data[0], frame->linesize[0],
                                         reinterpret_cast<const uint8_t*>(pixels.pixels),
                                         pixels.stride * int(sizeof(uint32_t)),
                                         input_.width * int(sizeof(uint32_t)), input_.height);
        } else {
            AVFrame* source = FrameOverPixels(pixels, input_.width, input_.height, NoFree, nullptr);
            const bool scaled = source && Ffmpeg().sws_scale_frame(pixelScaler_, frame, source) >= 0;
            Ffmpeg().av_frame_free(&source);
            if (!scaled)
                return nullptr;
        }
        // A reference of the frame's own, so that the next frame prepared takes another.
        prepared = Ffmpeg().av_frame_clone(frame);
    }
    if (!prepared)
        return nullptr;
    return std::shared_ptr<AVFrame>(prepared, [](AVFrame* frame) { Ffmpeg().av_frame_free(&frame); });
}

bool FrameEncoder::EncodePrepared(AVFrame* frame, int64_t position, const PacketSink& sink) {
    return SendFrame(frame, position, sink);
}

}  // namespace platform::vfw
