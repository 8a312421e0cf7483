// SPDX-License-Identifier: GPL-3.0-or-later
// The plain C++ path of PictureScaler, which every processor can run.

#include "media/ScalingLoops.h"

namespace media {

const ScalingLoops scaling::kPlain = kScalingLoops;

const ScalingLoops& ScalingLoopsFor(platform::simd::InstructionSet widest) {
    return platform::simd::Choose(widest, platform::simd::PathTables<ScalingLoops>{&scaling::kPlain, &scaling::kAvx2});
}

}  // namespace media
