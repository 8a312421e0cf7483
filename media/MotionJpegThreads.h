// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Motion JPEG frames compressed on threads of their own, a frame a thread, and handed on in the
// order they came. The caller goes on with the next frame while the last ones are compressed;
// it waits only when every thread has a frame (and, where the caller lets them, kMostWaiting
// more wait for one, so that a thread that is done finds its next frame at once while the caller
// fetches the one after). A picture
// made before an older one is done waits for its turn without its frame (the frame is let go
// as soon as its picture is made; up to kDoneAhead such pictures), so a slow frame holds up no
// thread.

#include "media/MotionJpegCoder.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace media::mjpeg {

class MotionJpegThreads {
public:
    // Receives each picture with the position its frame was given.
    using Sink = std::function<bool(const ByteBuffer& picture, int64_t position)>;

    // For frames of `width` x `height` quantised at `steps` (MotionJpegCoder), on `threads`
    // threads (or as many as the system gives); with one, or none given, each frame is
    // compressed on the caller's thread as it comes.
    MotionJpegThreads(int32_t width, int32_t height, const uint8_t steps[64], int32_t threads);
    // Waits for the frames being compressed; drops every picture not yet handed on.
    ~MotionJpegThreads();
    MotionJpegThreads(const MotionJpegThreads&) = delete;
    MotionJpegThreads& operator=(const MotionJpegThreads&) = delete;

    // Takes `frame` (4:2:2 planes), keeping `owner` (what keeps the planes alive) until its
    // picture is made, then hands `sink` every picture that is done, in order. With `mayWait`,
    // the frame may wait for a thread while every thread has one (up to kMostWaiting frames):
    // for frames that cost the caller little memory beside what they hold. False when the sink
    // fails, or a frame could not be compressed for want of memory.
    bool Send(const YuvPlanes& frame, std::shared_ptr<const void> owner, int64_t position,
              const Sink& sink, bool mayWait = false);
    // Waits for every frame and hands their pictures to `sink`, in order.
    bool Flush(const Sink& sink);
    // Whether Send returns before the frame's picture is made.
    bool Queues() const { return !callerCoder_; }
    // Frames that may wait for a thread besides those being compressed (Send's `mayWait`).
    static constexpr int32_t kMostWaiting = 1;
    // Pictures made that may wait for an older one, beside the frames held.
    static constexpr int32_t kDoneAhead = 2;

private:
    struct Slot;
    void Run();
    // Hands on the pictures that are done, in order; with `waiting`, first waits for the oldest
    // frame in hand to be done (when there is one).
    bool HandOn(const Sink& sink, bool waiting);

    int32_t width_, height_;
    uint8_t steps_[64];
    std::unique_ptr<MotionJpegCoder> callerCoder_;  // with one thread, and its picture
    ByteBuffer callerPicture_;
    std::vector<std::unique_ptr<Slot>> slots_;
    std::mutex mutex_;
    std::condition_variable changed_;
    uint64_t sent_ = 0;      // frames given so far
    uint64_t handedOn_ = 0;  // pictures handed on so far
    uint64_t made_ = 0;      // pictures made so far (in any order)
    int32_t holding_ = 0;    // slots whose frame is held (waiting or being compressed)
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace media::mjpeg
