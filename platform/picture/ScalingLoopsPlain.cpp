// SPDX-License-Identifier: GPL-3.0-or-later
// The plain C++ path of PictureScaler, which every processor can run.

#include "platform/picture/ScalingLoops.h"

namespace platform::picture {

const ScalingLoops scaling::kPlain = kScalingLoops;

const ScalingLoops& ScalingLoopsFor(simd::InstructionSet widest) {
    return simd::Usable(widest) >= simd::InstructionSet::Avx2 ? scaling::kAvx2 : scaling::kPlain;
}

}  // namespace platform::picture
