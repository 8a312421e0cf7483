// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The frame encoder's words for a size that a compressor refuses, shared by the checks made
// before an encoder is opened and by the diagnosis of its refusals (FrameEncoderRefusal.cpp).

#include "platform/vfw/FrameEncoder.h"

#include <QString>

namespace platform::vfw {

// "<name> cannot compress pictures of <width> x <height> pixels".
QString CannotCompress(const CompressorEntry& compressor, const FrameEncoder::Input& input);
// The same, followed by the least size it takes, `least` x `least`.
QString NeedsAtLeast(const CompressorEntry& compressor, const FrameEncoder::Input& input,
                     int32_t least);

}  // namespace platform::vfw
