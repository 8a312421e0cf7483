// SPDX-License-Identifier: GPL-3.0-or-later
// The memory of a series' frames: blocks let go serve the next frames, up to the number kept and
// only at their size, from several threads at once; a block outlives the memory it came from.
#include "media/FrameMemory.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

TEST(FrameMemory, ABlockLetGoServesTheNextFrameOfItsSize) {
    const auto memory = media::FrameMemory::Make(2);
    auto first = memory->Take(1000);
    ASSERT_NE(first, nullptr);
    uint8_t* const address = first.get();
    first.reset();
    EXPECT_EQ(memory->Kept(), 1u);
    const auto again = memory->Take(1000);
    EXPECT_EQ(again.get(), address);
    EXPECT_EQ(memory->Kept(), 0u);
}

TEST(FrameMemory, KeepsAtMostItsNumberAndOnlyTheLatestSize) {
    const auto memory = media::FrameMemory::Make(2);
    std::vector<std::shared_ptr<uint8_t>> blocks;
    for (int k = 0; k < 4; ++k) blocks.push_back(memory->Take(64));
    blocks.clear();
    EXPECT_EQ(memory->Kept(), 2u);
    // A block of another size is new, and once let go the blocks of the old size go.
    auto other = memory->Take(128);
    EXPECT_EQ(memory->Kept(), 2u);
    other.reset();
    EXPECT_EQ(memory->Kept(), 1u);
}

TEST(FrameMemory, BlocksOutliveTheirMemoryAndServeThreadsAtOnce) {
    auto memory = media::FrameMemory::Make(4);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            for (int k = 0; k < 500; ++k) {
                const auto block = memory->Take(4096);
                ASSERT_NE(block, nullptr);
                block.get()[4095] = uint8_t(k);
            }
        });
    for (std::thread& thread : threads) thread.join();
    EXPECT_LE(memory->Kept(), 4u);

    auto kept = memory->Take(4096);
    memory.reset();
    kept.get()[0] = 1;
    kept.reset();  // goes back to the memory that its deleter keeps alive, and with it
}

}  // namespace
