// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Tests that run once for each instruction set's path:
//
//     class NearestColourPaths : public EveryInstructionSet {};
//     TEST_P(NearestColourPaths, ...) { ... GetParam() ... }
//     INSTANTIATE_EVERY_INSTRUCTION_SET(NearestColourPaths);
//
// A set the processor lacks is skipped, and says so, rather than run on a narrower path.

#include "platform/simd/CpuFeatures.h"

#include <gtest/gtest.h>

class EveryInstructionSet : public ::testing::TestWithParam<platform::simd::InstructionSet> {
protected:
    void SetUp() override {
        if (!platform::simd::Has(GetParam()))
            GTEST_SKIP() << "this processor has no " << platform::simd::Name(GetParam());
    }
};

#define INSTANTIATE_EVERY_INSTRUCTION_SET(suite)                                                    \
    INSTANTIATE_TEST_SUITE_P(, suite,                                                               \
                             ::testing::Values(platform::simd::InstructionSet::Plain,               \
                                               platform::simd::InstructionSet::Avx2,                \
                                               platform::simd::InstructionSet::Avx512,              \
                                               platform::simd::InstructionSet::Avx512Vnni),         \
                             [](const auto& info) { return std::string(platform::simd::Name(info.param)); })
