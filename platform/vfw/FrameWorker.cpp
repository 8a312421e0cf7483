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

bool FrameWorker::WaitForRoom(std::unique_lock<std::mutex>& lock) {
    changed_.wait(lock, [this] { return !pending_; });
    return !failed_;
}

bool FrameWorker::WaitForRoom() {
    std::unique_lock<std::mutex> lock(mutex_);
    return WaitForRoom(lock);
}

void FrameWorker::TakeWaiting(std::unique_lock<std::mutex>& lock) {
    pending_ = true;
    lock.unlock();
    changed_.notify_all();
}

bool FrameWorker::Submit(std::vector<uint8_t> frame, int64_t position) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!WaitForRoom(lock))
        return false;
    next_ = std::move(frame);
    position_ = position;
    TakeWaiting(lock);
    return true;
}

bool FrameWorker::Submit(Task task) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!WaitForRoom(lock)) {
        lock.unlock();
        task = nullptr;  // what it holds goes before the caller hears of the failure
        return false;
    }
    nextTask_ = std::move(task);
    TakeWaiting(lock);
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
        Task task = std::move(nextTask_);
        nextTask_ = nullptr;
        const int64_t position = position_;
        const bool skip = failed_;  // frames after a failed one are not written
        lock.unlock();
        const bool done = !skip && (task ? task() : job_(frame, position));
        task = nullptr;  // outside the lock: what it holds may take a while to let go
        lock.lock();
        if (frame.capacity() > 0)
            spare_.push_back(std::move(frame));
        failed_ = failed_ || !done;
        busy_ = false;
        changed_.notify_all();
    }
}

}  // namespace platform::vfw
