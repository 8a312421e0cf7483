// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/vfw/EncoderFormats.h"

#include "platform/vfw/FfmpegLibraries.h"

#include <vector>

namespace platform::vfw {

// Settles which pixel format an encoder is given and hands out the planes of its frames.
// EncoderFormat narrows the encoder's own list to the formats swscale can write, then to those
// FitsSize allows at the frame size, and lets libavcodec pick the closest to BGR24.
// FilledByConverter and the two plane functions then describe such a frame to the media code.
AVPixelFormat InputFormat(int32_t bitCount) {
    return bitCount == 8 ? AV_PIX_FMT_PAL8 : AV_PIX_FMT_BGR24;
}

bool FitsSize(AVPixelFormat format, int32_t width, int32_t height) {
    const AVPixFmtDescriptor* descriptor = Ffmpeg().av_pix_fmt_desc_get(format);
    // The shifts turn log2 subsampling into a divisor: YUV420P has 1 and 1, so both sides must be
    // even and 320x241 fails. A format without a descriptor, such as AV_PIX_FMT_NONE, fits no
    // size.
    return descriptor && width % (1 << descriptor->log2_chroma_w) == 0 &&
           height % (1 << descriptor->log2_chroma_h) == 0;
}

AVPixelFormat EncoderFormat(const AVCodec* encoder, const CompressorEntry& compressor,
                            int32_t width, int32_t height) {
    std::vector<AVPixelFormat> usable, fitting;
    if (const AVPixelFormat* formats = encoder->pix_fmts) {
        for (; *formats != AV_PIX_FMT_NONE; ++formats) {
            if (!Ffmpeg().sws_isSupportedOutput(*formats))
                continue;
            usable.push_back(*formats);
            if (FitsSize(*formats, width, height))
                fitting.push_back(*formats);
        }
    }
    // Takes its list by value because it appends the AV_PIX_FMT_NONE that ends the search; an
    // empty list therefore gives AV_PIX_FMT_NONE.
    const auto best = [](std::vector<AVPixelFormat> formats) {
        formats.push_back(AV_PIX_FMT_NONE);
        return Ffmpeg().avcodec_find_best_pix_fmt_of_list(formats.data(), AV_PIX_FMT_BGR24, 0, nullptr);
    };
    const AVPixelFormat choice =
        compressor.pixelFormat != AV_PIX_FMT_NONE ? compressor.pixelFormat : best(usable);
    // A 4:2:0 choice at 321x240 gets past this line only when the encoder also lists a format such
    // as YUV444P that can be 321 wide.
    if (choice == AV_PIX_FMT_NONE || FitsSize(choice, width, height) || fitting.empty())
        return choice;
    return best(fitting);
}

// `*fullRange` is written only for the YUVJ formats, so the caller sets it to false beforehand;
// for other formats neither output is touched.
bool FilledByConverter(AVPixelFormat format, media::ChromaLayout* layout, bool* fullRange) {
    switch (format) {
    case AV_PIX_FMT_YUVJ444P:
        *fullRange = true;
        [[fallthrough]];
    case AV_PIX_FMT_YUV444P:
        *layout = media::ChromaLayout::k444;
        return true;
    case AV_PIX_FMT_YUVJ422P:
        *fullRange = true;
        [[fallthrough]];
    case AV_PIX_FMT_YUV422P:
        *layout = media::ChromaLayout::k422;
        return true;
    case AV_PIX_FMT_YUVJ420P:
        *fullRange = true;
        [[fallthrough]];
    case AV_PIX_FMT_YUV420P:
        *layout = media::ChromaLayout::k420;
        return true;
    default:
        return false;
    }
}

// Passes on pointers into the frame's own buffers, so the planes are good only while those buffers
// live. A linesize counts bytes and may exceed the width.
media::WritableYuvPlanes PlanesToFill(AVFrame* frame) {
    return {{frame->data[0], frame->data[1], frame->data[2]},
            {frame->linesize[0], frame->linesize[1], frame->linesize[2]}};
}

media::YuvPlanes PlanesToRead(const AVFrame* frame) {
    return {{frame->data[0], frame->data[1], frame->data[2]},
            {frame->linesize[0], frame->linesize[1], frame->linesize[2]}};
}

}  // namespace platform::vfw
