// SPDX-License-Identifier: GPL-3.0-or-later
#include "media/FrameMemory.h"

#include <new>

namespace media {

std::shared_ptr<FrameMemory> FrameMemory::Make(size_t kept) {
    return std::shared_ptr<FrameMemory>(new FrameMemory(kept));
}

std::shared_ptr<uint8_t> FrameMemory::Take(size_t bytes) {
    std::unique_ptr<uint8_t[]> block;
    {
        const std::lock_guard lock(mutex_);
        if (bytes == bytes_ && !kept_.empty()) {
            block = std::move(kept_.back());
            kept_.pop_back();
        }
    }
    if (!block) block.reset(new (std::nothrow) uint8_t[bytes]);
    if (!block) return nullptr;
    try {
        // Should the shared pointer fail to be made, it gives the block back itself.
        return std::shared_ptr<uint8_t>(block.release(),
                                        [memory = shared_from_this(), bytes](uint8_t* given) {
                                            memory->GiveBack(given, bytes);
                                        });
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void FrameMemory::GiveBack(uint8_t* given, size_t bytes) {
    std::unique_ptr<uint8_t[]> block(given);
    const std::lock_guard lock(mutex_);
    // The blocks of another size are of an earlier series: they go.
    if (bytes != bytes_) {
        kept_.clear();
        bytes_ = bytes;
    }
    if (kept_.size() < most_) kept_.push_back(std::move(block));
}

size_t FrameMemory::Kept() const {
    const std::lock_guard lock(mutex_);
    return kept_.size();
}

}  // namespace media
