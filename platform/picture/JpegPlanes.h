// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A JPEG picture decoded straight into the 4:2:2 planes that our Motion JPEG coder takes, with
// no colour conversion, where it is stored so (JpegDecoder::TakesPlanes: three YCbCr components
// sampled 4:4:4, 4:2:2 or 4:2:0) and its frame takes it at its size as it is. Any other picture,
// and any that fails on the way, is left to the caller, which loads it as a device bitmap
// (PictureFile.h) as ever: the failure is then told in the same words.

#include "media/PlanarFrame.h"
#include "platform/picture/PictureSource.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

namespace platform::picture {

// Whether a picture of width x height, once its header is read, goes into planes.
using PlanesWanted = std::function<bool(int32_t width, int32_t height)>;

// The picture of `source` in planes, or null. Given up, null, once `*abandon` (when given)
// turns true. Decoded pictures share the picture memory budget (PictureMemoryBudget.h). The
// planes' memory comes from `memory` where it is given.
std::shared_ptr<media::PlanarFrame> DecodeJpegPlanes(
    PictureSource& source, const PlanesWanted& wanted, const std::atomic<bool>* abandon = nullptr,
    std::shared_ptr<media::FrameMemory> memory = nullptr);

// The same for the picture file at `path` (a regular file only).
std::shared_ptr<media::PlanarFrame> LoadJpegPlanes(
    const QString& path, const PlanesWanted& wanted, const std::atomic<bool>* abandon = nullptr,
    std::shared_ptr<media::FrameMemory> memory = nullptr);

}  // namespace platform::picture
