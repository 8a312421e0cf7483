// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The pixel formats of frames on their way to an encoder: the one it is given, and the planes of
// a libavcodec frame as our own converter and coder take them.

#include "media/YuvPlanes.h"
#include "platform/vfw/CompressorTable.h"

#include <cstdint>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

struct AVCodec;

namespace platform::vfw {

// The format of uncompressed frames of `bitCount` bits per pixel (24 or 8).
AVPixelFormat InputFormat(int32_t bitCount);

// Whether frames of `format` can be `width` x `height`: a format that shares a chroma sample
// among neighbouring pixels needs sizes in multiples of them.
bool FitsSize(AVPixelFormat format, int32_t width, int32_t height);

// The encoder's input format for width x height frames: the table's choice, else the format the
// encoder takes that loses least from 24-bit RGB and that the converter can write. At a size
// the choice cannot have, the format that loses least of those that can; when none can, the
// choice, for the encoder to refuse.
AVPixelFormat EncoderFormat(const AVCodec* encoder, const CompressorEntry& compressor,
                            int32_t width, int32_t height);

// Whether YuvFromRgb fills frames of `format`: with its chroma layout in `*layout`, and with
// `*fullRange` set for the formats that are full range by name.
bool FilledByConverter(AVPixelFormat format, media::ChromaLayout* layout, bool* fullRange);

// The planes of `frame`, a frame of a planar YUV format.
media::WritableYuvPlanes PlanesToFill(AVFrame* frame);
media::YuvPlanes PlanesToRead(const AVFrame* frame);

}  // namespace platform::vfw
