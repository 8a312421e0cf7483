// SPDX-License-Identifier: GPL-3.0-or-later
#include "run/FrameReader.h"

#include "imaging/cBmp.h"
#include "platform/core/ReelkinError.h"
#include "platform/picture/PictureFile.h"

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

FrameReader::Frame LoadFrame(const FrameReader::Picture& wanted, FrameFit& fit,
                             const FrameReader::JpegTaker& taker,
                             const std::atomic<bool>& abandon) {
    if (auto jpeg = CopyPicture(wanted, fit, taker)) return {nullptr, std::move(jpeg)};
    return {LoadPicture(wanted, fit, abandon), nullptr};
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
    if (thread_.joinable()) thread_.join();
}

void FrameReader::Start(std::vector<Picture> pictures) {
    Finish();
    pictures_ = std::move(pictures);
    fit_.Restart();
    position_ = 0;
    LoadAhead();
}

FrameReader::Frame FrameReader::NextFrame(const KeepWaiting& keepWaiting) {
    Frame picture;
    std::exception_ptr failure;
    {
        std::unique_lock lock(mutex_);
        if (!asked_) return {};
        if (!WaitPolled(lock, changed_, [this] { return ready_; }, keepWaiting)) return {};
        picture = std::move(frame_);
        failure = std::move(failure_);
        asked_ = ready_ = false;
    }
    if (failure) std::rethrow_exception(failure);
    LoadAhead();
    return picture;
}

void FrameReader::Finish() {
    std::unique_lock lock(mutex_);
    abandon_ = true;
    changed_.wait(lock, [this] { return !asked_ || ready_; });
    abandon_ = false;
    frame_ = {};
    failure_ = nullptr;
    asked_ = ready_ = false;
}

void FrameReader::LoadAhead() {
    if (position_ >= pictures_.size()) return;
    {
        const std::lock_guard lock(mutex_);
        wanted_ = pictures_[position_++];
        asked_ = true;
    }
    if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
    changed_.notify_all();
}

void FrameReader::Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stopping_ || (asked_ && !ready_); });
        if (stopping_) return;
        const Picture wanted = wanted_;
        lock.unlock();
        Frame picture;
        std::exception_ptr failure;
        try {
            picture = LoadFrame(wanted, fit_, jpegTaker_, abandon_);
        } catch (...) {
            failure = std::current_exception();
        }
        lock.lock();
        frame_ = std::move(picture);
        failure_ = failure;
        ready_ = true;
        changed_.notify_all();
    }
}
