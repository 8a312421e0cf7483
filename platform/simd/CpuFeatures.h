// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The vector instructions this processor has, probed once for the whole program, and the widest
// set the program uses. Each converter or matcher with vector paths takes the widest set it may
// use when it is made, and from then on calls its chosen path directly. Every path gives the same
// bytes as the plain C++ one.
//
// A path's code lives in a file of its own named after its set (NearestColourAvx512.cpp,
// YuvFromRgbAvx2.cpp, ...), compiled for that set alone; see cmake/ReelkinLibrary.cmake.

#include <cstdint>

namespace platform::simd {

// The instruction sets that have paths of their own, narrowest first. Avx512Vnni is AVX-512
// with its 8-bit dot products.
enum class InstructionSet : uint8_t { Plain, Avx2, Avx512, Avx512Vnni };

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
// ("plain", "avx2", "avx512" or "avx512vnni"): so a benchmark can time, or a user rule out, a
// wider path.
InstructionSet Preferred();

const char* Name(InstructionSet set);

// One piece of code's paths: a table of its loops (a struct of function pointers) for each
// instruction set that has its own; `plain` is always there, a wider one may be missing.
template <class Paths>
struct PathTables {
    const Paths* plain;
    const Paths* avx2 = nullptr;
    const Paths* avx512 = nullptr;
};

// The table of `widest`, or of the widest set below it that this processor has and that has a
// table: the one way every path is chosen.
template <class Paths>
const Paths& Choose(InstructionSet widest, const PathTables<Paths>& tables) {
    const InstructionSet usable = Usable(widest);
    if (usable >= InstructionSet::Avx512 && tables.avx512)
        return *tables.avx512;
    if (usable >= InstructionSet::Avx2 && tables.avx2)
        return *tables.avx2;
    return *tables.plain;
}

}  // namespace platform::simd
