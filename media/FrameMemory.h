// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Memory for the frames of a series, a block a frame: a block let go is kept for the next frame
// (up to a few of them), so that frame after frame does not take fresh pages from the system,
// each of which faults once when it is first written. Safe to use from several threads at once;
// a block may outlive the FrameMemory it came from.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace media {

class FrameMemory : public std::enable_shared_from_this<FrameMemory> {
public:
    // Keeps at most `kept` blocks let go.
    static std::shared_ptr<FrameMemory> Make(size_t kept);

    // A block of `bytes` (its bytes as they were left), one let go before where one of that
    // size is kept; null for want of memory.
    std::shared_ptr<uint8_t> Take(size_t bytes);
    // The blocks kept now (for tests).
    size_t Kept() const;

private:
    explicit FrameMemory(size_t kept) : most_(kept) {}
    void GiveBack(uint8_t* block, size_t bytes);

    const size_t most_;
    mutable std::mutex mutex_;
    size_t bytes_ = 0;  // of each block kept
    std::vector<std::unique_ptr<uint8_t[]>> kept_;
};

}  // namespace media
