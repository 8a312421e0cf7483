// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/vfw/FrameWorker.h"

#include <cstring>

namespace platform::vfw {

FrameWorker::FrameWorker(Job job) : job_(std::move(job)), thread_([this] { Run(); }) {}

FrameWorker::~FrameWorker() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

std::vector<uint8_t> FrameWorker::TakeBuffer(size_t size) {
    std::vector<uint8_t> buffer;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (!spare_.empty()) {
            buffer = std::move(spare_.back());
            spare_.pop_back();
        }
    }
    buffer.resize(size);
    return buffer;
}

bool FrameWorker::Submit(std::vector<uint8_t> frame, int64_t position) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return !pending_; });
    if (failed_)
        return false;
    next_ = std::move(frame);
    position_ = position;
    pending_ = true;
    lock.unlock();
    changed_.notify_all();
    return true;
}

bool FrameWorker::Submit(const uint8_t* bytes, size_t size, int64_t position) {
    std::vector<uint8_t> frame = TakeBuffer(size);
    std::memcpy(frame.data(), bytes, size);
    return Submit(std::move(frame), position);
}

bool FrameWorker::Wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return !pending_ && !busy_; });
    return !failed_;
}

bool FrameWorker::RunHere(const std::function<bool()>& job) {
    // The frames come from the caller's thread alone: once Wait has seen them all done, the
    // worker stays idle until the next is handed over.
    if (!Wait())
        return false;
    const bool done = job();
    if (!done) {
        const std::lock_guard<std::mutex> lock(mutex_);
        failed_ = true;
    }
    return done;
}

void FrameWorker::Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return pending_ || stopping_; });
        if (!pending_)
            return;
        pending_ = false;
        busy_ = true;
        std::vector<uint8_t> frame;
        std::swap(frame, next_);
        const int64_t position = position_;
        const bool skip = failed_;  // frames after a failed one are not written
        lock.unlock();
        const bool done = !skip && job_(frame, position);
        lock.lock();
        spare_.push_back(std::move(frame));
        failed_ = failed_ || !done;
        busy_ = false;
        changed_.notify_all();
    }
}

}  // namespace platform::vfw
