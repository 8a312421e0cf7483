// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/simd/CpuFeatures.h"

#include <gtest/gtest.h>

#include <cstdlib>

using platform::simd::InstructionSet;
namespace simd = platform::simd;

TEST(CpuFeatures, NoSetIsUsedThatTheProcessorLacks) {
    EXPECT_EQ(simd::Usable(InstructionSet::Plain), InstructionSet::Plain);
    EXPECT_TRUE(simd::Has(InstructionSet::Plain));
    EXPECT_EQ(simd::Has(InstructionSet::Avx2), simd::Cpu().avx2);
    EXPECT_EQ(simd::Has(InstructionSet::Avx512), simd::Cpu().avx512);
    for (InstructionSet set : {InstructionSet::Avx2, InstructionSet::Avx512}) {
        EXPECT_TRUE(simd::Has(simd::Usable(set))) << simd::Name(set);
        EXPECT_LE(simd::Usable(set), set) << simd::Name(set);
    }
    EXPECT_TRUE(simd::Has(simd::Preferred()));
}

// REELKIN_SIMD narrows the program's set and never widens it; an unknown name changes nothing.
// Each case runs in a new process, which reads the variable afresh.
TEST(CpuFeatures, TheEnvironmentNarrowsThePreferredSet) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const InstructionSet widest = simd::Usable(InstructionSet::Avx512);
    const struct {
        const char* value;
        InstructionSet expected;
    } cases[] = {{"plain", InstructionSet::Plain},
                 {"avx2", simd::Usable(InstructionSet::Avx2)},
                 {"avx512", widest},
                 {"sse9", widest}};
    for (const auto& c : cases) {
        EXPECT_EXIT(
            {
                setenv("REELKIN_SIMD", c.value, 1);
                std::exit(simd::Preferred() == c.expected ? 0 : 1);
            },
            testing::ExitedWithCode(0), "")
            << c.value;
    }
}
