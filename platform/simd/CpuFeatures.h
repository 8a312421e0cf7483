// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The vector instructions this processor has, probed once for the whole program, and the widest
// set the program uses. Each converter or matcher with vector paths takes the widest set it may
// use when it is made, and from then on calls its chosen path directly. Every path gives the same
// bytes as the plain C++ one.
//
// A path's code lives in a file of its own named after its set (NearestColourAvx512.cpp,
// YuvFromRgbAvx2.cpp, ...), compiled for that set alone; see platform/CMakeLists.txt.

#include <cstdint>

namespace platform::simd {

// The instruction sets that have paths of their own, narrowest first.
enum class InstructionSet : uint8_t { Plain, Avx2, Avx512 };

struct CpuFeatures {
    bool avx2 = false;
    bool avx512 = false;      // the subsets the paths use: F, BW, VL, VBMI and VBMI2
    bool avx512Vnni = false;  // and its 8-bit dot products
};

// This processor's.
const CpuFeatures& Cpu();

bool Has(InstructionSet set);

// `asked`, or the widest set below it that this processor has.
InstructionSet Usable(InstructionSet asked);

// The widest set this processor has, no wider than the environment variable REELKIN_SIMD allows
// ("plain", "avx2" or "avx512"): so a benchmark can time, or a user rule out, a wider path.
InstructionSet Preferred();

const char* Name(InstructionSet set);

}  // namespace platform::simd
