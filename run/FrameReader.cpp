// SPDX-License-Identifier: GPL-3.0-or-later
#include "run/FrameReader.h"

#include "imaging/cBmp.h"
#include "platform/core/ReelkinError.h"
#include "platform/picture/JpegPlanes.h"
#include "platform/picture/PictureFile.h"

#include <sched.h>

#include <algorithm>

namespace {
std::shared_ptr<cBmp> LoadPicture(const FrameReader::Picture& wanted, FrameFit& fit,
                                  const std::atomic<bool>& abandon) {
    auto picture = std::make_shared<cBmp>();
    QString failure;
    if (wanted.jpg) {
        picture->Init(platform::picture::LoadPictureFile(wanted.path, &failure, &abandon));
    } else {
        picture->Load(wanted.path);
        failure = picture->LoadFailure();
    }
    // Either loader's reason names the file.
    if (picture->hBmp() == nullptr) RaiseError(RuntimeError::InvalidPicture, QString(), failure);
    return fit.Fit(std::move(picture), wanted.path, &abandon);
}

// The picture as its own JPEG data where it can go so; null where it is to be loaded.
std::shared_ptr<const platform::picture::JpegFrame> CopyPicture(
    const FrameReader::Picture& wanted, FrameFit& fit, const FrameReader::JpegTaker& taker) {
    if (!wanted.copyable || !taker) return nullptr;
    auto frame = std::make_shared<platform::picture::JpegFrame>();
    if (!platform::picture::ReadJpegFrame(wanted.path, frame.get()) ||
        !taker(frame->width, frame->height) ||
        !fit.KeepsAsItIs(QSize(frame->width, frame->height), wanted.path))
        return nullptr;
    return frame;
}

// The picture decoded into planes where it can go so; null where it is to be loaded.
std::shared_ptr<const media::PlanarFrame> PlanarPicture(
    const FrameReader::Picture& wanted, FrameFit& fit, const FrameReader::JpegTaker& taker,
    const std::atomic<bool>& abandon, const std::shared_ptr<media::FrameMemory>& memory) {
    if (!wanted.jpg || !taker) return nullptr;
    auto planes = platform::picture::LoadJpegPlanes(
        wanted.path,
        [&](int32_t width, int32_t height) {
            return taker(width, height) && fit.WouldKeepAsItIs(QSize(width, height), wanted.path);
        },
        &abandon, memory);
    // Decoded, the picture takes its part in the series' frame size as a loaded one does; where
    // another picture decided a size of its own meanwhile, it is loaded as ever.
    if (planes && !fit.KeepsAsItIs(QSize(planes->Width(), planes->Height()), wanted.path))
        return nullptr;
    return planes;
}

FrameReader::Frame LoadFrame(const FrameReader::Picture& wanted, FrameFit& fit,
                             const FrameReader::JpegTaker& copyTaker,
                             const FrameReader::JpegTaker& planesTaker,
                             const std::atomic<bool>& abandon,
                             const std::shared_ptr<media::FrameMemory>& planesMemory) {
    if (auto jpeg = CopyPicture(wanted, fit, copyTaker))
        return {nullptr, std::move(jpeg), nullptr, wanted.path};
    if (auto planes = PlanarPicture(wanted, fit, planesTaker, abandon, planesMemory))
        return {nullptr, nullptr, std::move(planes), wanted.path};
    return {LoadPicture(wanted, fit, abandon), nullptr, nullptr, {}};
}

// The processors this process may run on (as `taskset` or a container limits them).
int32_t ProcessorsHere() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    return std::max(1, int32_t(std::thread::hardware_concurrency()));
}
}  // namespace

std::shared_ptr<cBmp> FrameReader::LoadAsStored(const Picture& picture) {
    FrameFit asLoaded;
    const std::atomic<bool> wanted{false};
    return LoadPicture(picture, asLoaded, wanted);
}

FrameReader::~FrameReader() {
    Finish();
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    for (std::thread& thread : threads_) thread.join();
}

void FrameReader::SetLoaders(int32_t count) { asked_ = std::clamp(count, 0, kMostLoaders); }

void FrameReader::Start(std::vector<Picture> pictures) {
    Finish();
    pictures_ = std::move(pictures);
    fit_.Restart();
    position_ = 0;
    const int32_t processors = ProcessorsHere();
    const int32_t spare = spareLoader_ && processors > 1 ? 1 : 0;
    loaders_ = asked_ > 0 ? asked_ : std::min(processors + spare, kMostLoaders);
    {
        const std::lock_guard lock(mutex_);
        settled_ = fit_.Settled();
        LoadAhead(Window());
    }
    changed_.notify_all();
}

FrameReader::Frame FrameReader::NextFrame(const KeepWaiting& keepWaiting) {
    std::shared_ptr<Slot> slot;
    {
        std::unique_lock lock(mutex_);
        if (slots_.empty() || stalled_) return {};
        // The picture given last is let go by now: one more may load in its place.
        LoadAhead(Window());
        changed_.notify_all();
        if (!WaitPolled(lock, changed_, [this] { return slots_.front()->ready; }, keepWaiting))
            return {};
        slot = std::move(slots_.front());
        slots_.pop_front();
        // With nothing else loading, the frame size that the picture may have decided is
        // safe to read.
        if (!settled_ && slots_.empty()) settled_ = fit_.Settled();
        stalled_ = bool(slot->failure);
        // While the caller has this picture, one fewer loads, so that the pictures in memory
        // stay as many as the loaders (and two with one).
        if (!stalled_) LoadAhead(std::max<size_t>(1, Window() - 1));
    }
    changed_.notify_all();
    if (slot->failure) std::rethrow_exception(slot->failure);
    return std::move(slot->frame);
}

void FrameReader::SkipFailed() {
    {
        const std::lock_guard lock(mutex_);
        stalled_ = false;
        LoadAhead(Window());
    }
    changed_.notify_all();
}

void FrameReader::Finish() {
    std::unique_lock lock(mutex_);
    // Those not begun are dropped at once; those being loaded are given up and waited for.
    slots_.erase(std::remove_if(slots_.begin(), slots_.end(),
                                [](const std::shared_ptr<Slot>& slot) { return !slot->started; }),
                 slots_.end());
    abandon_ = true;
    changed_.wait(lock, [this] {
        return std::all_of(slots_.begin(), slots_.end(),
                           [](const std::shared_ptr<Slot>& slot) { return slot->ready; });
    });
    abandon_ = false;
    slots_.clear();
    stalled_ = false;
}

size_t FrameReader::Window() const { return settled_ ? size_t(loaders_) : 1; }

void FrameReader::LoadAhead(size_t window) {
    while (slots_.size() < window && position_ < pictures_.size()) {
        auto slot = std::make_shared<Slot>();
        slot->wanted = pictures_[position_++];
        slots_.push_back(std::move(slot));
    }
    while (threads_.size() < std::min(window, slots_.size()))
        threads_.emplace_back([this] { Run(); });
}

void FrameReader::Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        std::shared_ptr<Slot> slot;
        changed_.wait(lock, [this, &slot] {
            const auto waiting = std::find_if(slots_.begin(), slots_.end(),
                                              [](const auto& s) { return !s->started; });
            if (waiting != slots_.end()) slot = *waiting;
            return stopping_ || slot;
        });
        if (stopping_) return;
        slot->started = true;
        lock.unlock();
        Frame frame;
        std::exception_ptr failure;
        try {
            frame = LoadFrame(slot->wanted, fit_, jpegTaker_, planesTaker_, abandon_, planesMemory_);
        } catch (...) {
            failure = std::current_exception();
        }
        lock.lock();
        slot->frame = std::move(frame);
        slot->failure = failure;
        slot->ready = true;
        changed_.notify_all();
    }
}
