#pragma once

// Compresses and writes one frame at a time on a thread of its own, so that the caller can
// prepare the next frame meanwhile. At most one frame is in hand: memory stays at two frames.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace platform::vfw {

class FrameWorker {
public:
    // Handles one frame on the worker's thread; false when it failed.
    using Job = std::function<bool(const std::vector<uint8_t>& bytes, int64_t position)>;

    explicit FrameWorker(Job job);
    ~FrameWorker();
    FrameWorker(const FrameWorker&) = delete;
    FrameWorker& operator=(const FrameWorker&) = delete;

    // Waits until the frame in hand is done, then takes a copy of `bytes` as the next one.
    // False, and nothing taken, when an earlier frame failed.
    bool Submit(const uint8_t* bytes, size_t size, int64_t position);
    // Waits until the frame in hand is done; false when a frame failed.
    bool Wait();

private:
    void Run();

    Job job_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<uint8_t> next_;   // the frame handed over, while `pending_`
    std::vector<uint8_t> spare_;  // the other buffer, reused
    int64_t position_ = 0;
    bool pending_ = false;
    bool busy_ = false;
    bool failed_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace platform::vfw
