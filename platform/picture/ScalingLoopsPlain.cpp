// SPDX-License-Identifier: GPL-3.0-or-later
// The plain C++ path of PictureScaler, which every processor can run.

#include "platform/picture/ScalingLoops.h"

namespace platform::picture {

const ScalingLoops scaling::kPlain = kScalingLoops;

const ScalingLoops& ScalingLoopsFor(simd::InstructionSet widest) {
    return simd::Choose(widest, simd::PathTables<ScalingLoops>{&scaling::kPlain, &scaling::kAvx2});
}

}  // namespace platform::picture
