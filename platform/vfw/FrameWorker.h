// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Compresses and writes one frame at a time on a thread of its own, so that the caller can
// prepare the next frames meanwhile. One frame is worked on and at most one more waits: memory
// stays at a few frames. Frames are handed over from one thread.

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
    // A frame that carries its own work (a frame prepared already), done on the worker's thread
    // in place of the job; false when it failed. Let go on the worker's thread once done or
    // skipped, with whatever it holds.
    using Task = std::function<bool()>;

    explicit FrameWorker(Job job);
    ~FrameWorker();
    FrameWorker(const FrameWorker&) = delete;
    FrameWorker& operator=(const FrameWorker&) = delete;

    // A buffer of `size` bytes for the caller to fill with a frame: one that an earlier frame
    // left (its bytes as that frame left them), or a new one of zeros.
    std::vector<uint8_t> TakeBuffer(size_t size);
    // Waits until no frame is waiting, then takes `frame` as the next one. False, and nothing
    // taken, when an earlier frame failed.
    bool Submit(std::vector<uint8_t> frame, int64_t position);
    // The same for a copy of `bytes`.
    bool Submit(const uint8_t* bytes, size_t size, int64_t position);
    // The same for a frame whose work is `task`, in its turn among the frames handed over.
    bool Submit(Task task);
    // Waits until no frame is waiting (the one before it may still be worked on); false when an
    // earlier frame failed. A frame prepared after it is then taken by Submit at once, and no
    // more than two frames are in hand.
    bool WaitForRoom();
    // Waits until every frame handed over is done; false when a frame failed.
    bool Wait();
    // Once every frame handed over is done, does `job` on the caller's thread in place of a
    // frame of the worker's, as its next one: false, and `job` not done, when an earlier frame
    // failed; false when `job` fails, and the frames after it are not done.
    bool RunHere(const std::function<bool()>& job);

private:
    // WaitForRoom under `lock`.
    bool WaitForRoom(std::unique_lock<std::mutex>& lock);
    // Marks the frame just put in place as the waiting one and wakes the worker. Under `lock`,
    // which it lets go.
    void TakeWaiting(std::unique_lock<std::mutex>& lock);
    void Run();

    Job job_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<uint8_t> next_;                 // the frame waiting, while `pending_`
    Task nextTask_;                             // ... or its task, where it came with one
    std::vector<std::vector<uint8_t>> spare_;  // buffers of frames done, reused
    int64_t position_ = 0;
    bool pending_ = false;
    bool busy_ = false;
    bool failed_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace platform::vfw
