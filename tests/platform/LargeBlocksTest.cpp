// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/core/LargeBlocks.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdlib>
#include <cstring>

namespace {

long MinorFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// Pages the system gave for `rounds` blocks of `bytes`, each written through and freed.
long FaultsOfBlocks(size_t bytes, int rounds) {
    const long before = MinorFaults();
    for (int i = 0; i < rounds; ++i) {
        auto* volatile block = static_cast<char*>(std::malloc(bytes));
        std::memset(block, i, bytes);
        std::free(block);
    }
    return MinorFaults() - before;
}

// As the programs set it: a block of 3 MB freed at the heap's top goes back to the system and
// the next one takes fresh pages, until blocks of its size are to keep their pages. In a child
// process, whose allocator no other test has set.
TEST(LargeBlocks, BlocksKeptFromFrameToFrameTakeThePagesOfTheOneBefore) {
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "the address sanitizer's allocator stands in for the C library's";
#endif
    constexpr size_t kBlock = size_t(3) << 20;
    constexpr long kPages = long(kBlock / 4096);
    constexpr int kRounds = 8;
    EXPECT_EXIT(
        {
            platform::ReturnLargeBlocksToTheSystem();
            FaultsOfBlocks(kBlock, 1);
            const long given = FaultsOfBlocks(kBlock, kRounds);
            platform::KeepPagesForBlocksOf(kBlock);
            FaultsOfBlocks(kBlock, 1);
            const long kept = FaultsOfBlocks(kBlock, kRounds);
            std::exit(given >= kRounds * kPages / 2 && kept < kPages ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
