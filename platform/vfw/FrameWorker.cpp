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

bool FrameWorker::Submit(const uint8_t* bytes, size_t size, int64_t position) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return !pending_ && !busy_; });
    if (failed_)
        return false;
    spare_.resize(size);
    std::memcpy(spare_.data(), bytes, size);
    std::swap(next_, spare_);
    position_ = position;
    pending_ = true;
    lock.unlock();
    changed_.notify_all();
    return true;
}

bool FrameWorker::Wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return !pending_ && !busy_; });
    return !failed_;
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
        lock.unlock();
        const bool done = job_(frame, position);
        lock.lock();
        if (next_.empty())
            std::swap(frame, next_);  // keep the buffer for a later frame
        failed_ = failed_ || !done;
        busy_ = false;
        changed_.notify_all();
    }
}

}  // namespace platform::vfw
