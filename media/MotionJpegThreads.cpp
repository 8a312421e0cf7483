// SPDX-License-Identifier: GPL-3.0-or-later
#include "media/MotionJpegThreads.h"

#include <algorithm>
#include <system_error>

namespace media::mjpeg {

// Compresses frames on worker threads through a fixed set of slots and gives the pictures back in
// sending order. Send, on the caller's thread, fills a Free slot and marks it Waiting; Run takes
// the waiting slot with the lowest sequence, marks it Working and leaves it Done; HandOn passes
// its picture to the sink and frees it. The mutex guards the states and counters, and a slot's
// state decides which thread may touch its contents. Send and Flush belong on one thread, since
// Flush reads the counters without the lock.
struct MotionJpegThreads::Slot {
    enum class State { Free, Waiting, Working, Done };
    YuvPlanes frame{};                  // while it is in hand
    std::shared_ptr<const void> owner;  // of the frame's planes, while it is in hand
    int64_t position = 0;
    uint64_t sequence = 0;
    State state = State::Free;
    ByteBuffer picture;
    bool made = false;  // the picture, once Done: false when there was no memory for it
};

MotionJpegThreads::MotionJpegThreads(int32_t width, int32_t height, const uint8_t steps[64],
                                     int32_t threads)
    : width_(width), height_(height) {
    std::copy(steps, steps + 64, steps_);
    if (threads > 1) {
        // With 4 threads there are 4 + 1 + 2 = 7 slots; at most 5 hold frames, which leaves at
        // least 2 for finished pictures.
        for (int32_t i = 0; i < threads + kMostWaiting + kDoneAhead; ++i)
            slots_.push_back(std::make_unique<Slot>());
        // Where the system gives fewer threads than asked, those that started take the frames;
        // where it gives none, the caller's thread does.
        try {
            for (int32_t i = 0; i < threads; ++i)
                threads_.emplace_back([this] { Run(); });
        } catch (const std::system_error&) {
        }
    }
    if (threads_.empty())
        callerCoder_ = std::make_unique<MotionJpegCoder>(width, height, steps);
}

MotionJpegThreads::~MotionJpegThreads() {
    {
        // Under the lock, so that a thread between testing its condition and going to sleep cannot
        // miss the wake-up.
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    for (std::thread& thread : threads_)
        thread.join();
}

void MotionJpegThreads::Run() {
    MotionJpegCoder coder(width_, height_, steps_);
    std::unique_lock lock(mutex_);
    const auto oldestWaiting = [this] {
        Slot* oldest = nullptr;
        for (const std::unique_ptr<Slot>& slot : slots_)
            if (slot->state == Slot::State::Waiting &&
                (!oldest || slot->sequence < oldest->sequence))
                oldest = slot.get();
        return oldest;
    };
    for (;;) {
        Slot* next = nullptr;
        changed_.wait(lock, [&] {
            next = oldestWaiting();
            return stopping_ || next;
        });
        // Tested before `next` is used, so frames still waiting at shutdown are dropped.
        if (stopping_)
            return;
        next->state = Slot::State::Working;
        // The Working state keeps other threads off the slot, so compressing needs no lock.
        lock.unlock();
        next->made = coder.Compress(next->frame, &next->picture);
        next->owner.reset();
        lock.lock();
        next->state = Slot::State::Done;
        ++made_;
        --holding_;
        changed_.notify_all();
    }
}

bool MotionJpegThreads::Send(const YuvPlanes& frame, std::shared_ptr<const void> owner,
                             int64_t position, const Sink& sink, bool mayWait) {
    if (callerCoder_) {
        return callerCoder_->Compress(frame, &callerPicture_) &&
               sink(callerPicture_, position);
    }
    const int32_t mostHeld = int32_t(threads_.size()) + (mayWait ? kMostWaiting : 0);
    Slot* slot = nullptr;
    uint64_t made;  // the pictures made before those handed on below were looked for
    {
        const std::lock_guard lock(mutex_);
        // Taken before HandOn looks: a picture finished between that look and the wait below makes
        // the counts differ, and the wait ends at once.
        made = made_;
    }
    for (;;) {
        if (!HandOn(sink, false))
            return false;
        std::unique_lock lock(mutex_);
        const auto free = std::find_if(slots_.begin(), slots_.end(), [](const auto& s) {
            return s->state == Slot::State::Free;
        });
        if (free != slots_.end() && holding_ < mostHeld) {
            // Still free once the lock is released, as workers never take a Free slot.
            slot = free->get();
            break;
        }
        // Until another picture is made: it lets a frame go, and it or those after it may be
        // handed on.
        changed_.wait(lock, [&] { return made_ != made; });
        made = made_;
    }
    {
        const std::lock_guard lock(mutex_);
        slot->frame = frame;
        slot->owner = std::move(owner);
        slot->position = position;
        slot->sequence = sent_++;
        slot->state = Slot::State::Waiting;
        ++holding_;
    }
    changed_.notify_all();
    return true;
}

bool MotionJpegThreads::HandOn(const Sink& sink, bool waiting) {
    for (;;) {
        Slot* oldest = nullptr;
        {
            std::unique_lock lock(mutex_);
            // The state is tested too because a freed slot keeps its old sequence and a new one
            // starts at 0.
            for (const std::unique_ptr<Slot>& slot : slots_)
                if (slot->state != Slot::State::Free && slot->sequence == handedOn_)
                    oldest = slot.get();
            if (!oldest)
                return true;
            if (oldest->state != Slot::State::Done) {
                if (!waiting)
                    return true;
                changed_.wait(lock, [&] { return oldest->state == Slot::State::Done; });
            }
        }
        // The sink runs without the lock, so workers carry on meanwhile; the slot stays Done,
        // which keeps its picture from being overwritten.
        const bool handed = oldest->made && sink(oldest->picture, oldest->position);
        {
            const std::lock_guard lock(mutex_);
            // Done even after a failure, so a later call goes on with the next picture.
            oldest->state = Slot::State::Free;
            ++handedOn_;
        }
        // Only the first picture is waited for; Flush calls again for the rest.
        waiting = false;
        if (!handed)
            return false;
    }
}

bool MotionJpegThreads::Flush(const Sink& sink) {
    while (handedOn_ < sent_)
        if (!HandOn(sink, true))
            return false;
    return true;
}

}  // namespace media::mjpeg
