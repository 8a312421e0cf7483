// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gdi/PixelBlocks.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

namespace platform::gdi::pixelblocks {

namespace {

// Blocks below this size come cheaply from the allocator; a few large ones are worth keeping.
constexpr size_t kRecycledFrom = size_t(1) << 20;
constexpr size_t kKeptBlocks = 4;
constexpr size_t kLineBytes = 64;

struct Block {
    void* memory;
    size_t bytes;
};

// Never destroyed: bitmaps held by other static objects may be deleted during exit.
std::mutex& PoolMutex() {
    static auto* mutex = new std::mutex;
    return *mutex;
}

std::vector<Block>& Pool() {
    static auto* pool = new std::vector<Block>;
    return *pool;
}

// A kept block of exactly `bytes` bytes, or null.
void* Reuse(size_t bytes) {
    if (bytes < kRecycledFrom) return nullptr;
    const std::lock_guard<std::mutex> lock(PoolMutex());
    auto& pool = Pool();
    for (auto it = pool.begin(); it != pool.end(); ++it) {
        if (it->bytes == bytes) {
            void* memory = it->memory;
            pool.erase(it);
            return memory;
        }
    }
    return nullptr;
}

}  // namespace

void* TakeZeroed(size_t bytes) {
    if (void* reused = Reuse(bytes)) return std::memset(reused, 0, bytes);
    return std::calloc(bytes, 1);
}

void* Take(size_t bytes) {
    if (void* reused = Reuse(bytes)) return reused;
    // Aligned to a cache line, for the row converters' streaming stores: every row of a picture
    // whose width is a multiple of 8 pixels then starts where they can store.
    if (bytes >= kRecycledFrom)
        return std::aligned_alloc(kLineBytes, (bytes + kLineBytes - 1) / kLineBytes * kLineBytes);
    return std::malloc(bytes);
}

void Give(void* block, size_t bytes) {
    if (!block) return;
    if (bytes >= kRecycledFrom) {
        const std::lock_guard<std::mutex> lock(PoolMutex());
        auto& pool = Pool();
        if (pool.size() == kKeptBlocks) {
            std::free(pool.front().memory);
            pool.erase(pool.begin());
        }
        pool.push_back({block, bytes});
        return;
    }
    std::free(block);
}

}  // namespace platform::gdi::pixelblocks
