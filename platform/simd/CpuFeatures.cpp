// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/simd/CpuFeatures.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace platform::simd {

namespace {

// Finds out which vector instruction sets the processor has and settles the widest one to use.
// Probe asks the processor, Cpu keeps the answer for the life of the program, and Usable lowers a
// request to what is there; Preferred does so with the set named in the environment. Away from
// x86-64 nothing is probed, so the answer is the plain set.
CpuFeatures Probe() {
    CpuFeatures cpu;
#if defined(__x86_64__)
    __builtin_cpu_init();
    cpu.avx2 = __builtin_cpu_supports("avx2");
    cpu.avx512 = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                 __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi") &&
                 __builtin_cpu_supports("avx512vbmi2");
    cpu.avx512Vnni = cpu.avx512 && __builtin_cpu_supports("avx512vnni");
#endif
    return cpu;
}

InstructionSet Widest() {
    if (Cpu().avx512Vnni) return InstructionSet::Avx512Vnni;
    if (Cpu().avx512) return InstructionSet::Avx512;
    if (Cpu().avx2) return InstructionSet::Avx2;
    return InstructionSet::Plain;
}

// The set named by REELKIN_SIMD; an unknown name (or none) rules out nothing.
InstructionSet Allowed() {
    const char* name = std::getenv("REELKIN_SIMD");
    if (name != nullptr) {
        for (InstructionSet set : {InstructionSet::Plain, InstructionSet::Avx2, InstructionSet::Avx512})
            if (std::strcmp(name, Name(set)) == 0) return set;
    }
    // The name "avx512vnni" needs no entry in the list above, as it ends here with that very
    // value.
    return InstructionSet::Avx512Vnni;
}

}  // namespace

const CpuFeatures& Cpu() {
    static const CpuFeatures cpu = Probe();
    return cpu;
}

// With Avx512 as the widest set, Has(Avx2) gets Avx2 back and is true, while Has(Avx512Vnni) gets
// Avx512 back and is false.
bool Has(InstructionSet set) { return Usable(set) == set; }

InstructionSet Usable(InstructionSet asked) { return asked < Widest() ? asked : Widest(); }

InstructionSet Preferred() {
    // The environment is read on the first call alone; changing the variable later has no effect.
    static const InstructionSet preferred = Usable(Allowed());
    return preferred;
}

const char* Name(InstructionSet set) {
    switch (set) {
    case InstructionSet::Plain:
        return "plain";
    case InstructionSet::Avx2:
        return "avx2";
    case InstructionSet::Avx512:
        return "avx512";
    case InstructionSet::Avx512Vnni:
        return "avx512vnni";
    }
    return "?";
}

}  // namespace platform::simd
