// SPDX-License-Identifier: GPL-3.0-or-later
#include "run/FrameFit.h"

#include "imaging/cBmp.h"
#include "platform/core/ReelkinError.h"
#include "platform/picture/PictureFailures.h"

namespace picture = platform::picture;

picture::Orientation FrameFit::OrientationOf(const QString& userFile) const {
    // Under None the file is not opened for its orientation at all.
    return mode_ == Mode::None ? picture::Orientation::TopLeft
                               : picture::ReadJpegOrientation(userFile);
}

QSize FrameFit::FrameSizeFor(QSize stored, picture::Orientation orientation) const {
    // A given size wins whatever the orientation. Without one, a picture stored as 640x480 that
    // has to be turned on its side gives frames of 480x640.
    if (!size_.isEmpty()) return size_;
    return picture::SwapsSides(orientation) ? stored.transposed() : stored;
}

// The mutex is not copied: each object locks its own, and the other's measured size is read
// through FrameSize(), under the other's lock.
FrameFit::FrameFit(const FrameFit& other)
    : mode_(other.mode_), size_(other.size_), frameSize_(other.FrameSize()) {}

FrameFit& FrameFit::operator=(const FrameFit& other) {
    if (this == &other) return *this;
    // Read before this object's lock is taken, so the two locks are never held together and
    // crossed assignments cannot deadlock.
    const QSize frameSize = other.FrameSize();
    const std::lock_guard lock(frameSizeMutex_);
    mode_ = other.mode_;
    size_ = other.size_;
    frameSize_ = frameSize;
    return *this;
}

void FrameFit::Restart() {
    const std::lock_guard lock(frameSizeMutex_);
    frameSize_ = size_;
}

bool FrameFit::Settled() const {
    // Without a mode or a size, Fit hands every picture back unchanged, so nothing has to be
    // measured first.
    return (mode_ == Mode::None && size_.isEmpty()) || !FrameSize().isEmpty();
}

QSize FrameFit::FrameSize() const {
    const std::lock_guard lock(frameSizeMutex_);
    return frameSize_;
}

QSize FrameFit::Measure(QSize size, picture::Orientation orientation) {
    const std::lock_guard lock(frameSizeMutex_);
    // Test and assignment share one lock, so of several threads the first decides the size and the
    // others get that same one.
    if (frameSize_.isEmpty()) frameSize_ = FrameSizeFor(size, orientation);
    return frameSize_;
}

bool FrameFit::KeepsAsItIs(QSize pictureSize, const QString& userFile) {
    const picture::Orientation orientation = OrientationOf(userFile);
    // The orientation is tested first, so a picture that must be turned never reaches Measure here
    // and leaves the series' size undecided.
    return orientation == picture::Orientation::TopLeft &&
           pictureSize == Measure(pictureSize, orientation);
}

bool FrameFit::WouldKeepAsItIs(QSize pictureSize, const QString& userFile) const {
    const picture::Orientation orientation = OrientationOf(userFile);
    const QSize known = FrameSize();
    // While no size is known, the picture is compared with the one it would set itself; an upright
    // picture then matches unless a different size was given.
    const QSize frame = known.isEmpty() ? FrameSizeFor(pictureSize, orientation) : known;
    return orientation == picture::Orientation::TopLeft && pictureSize == frame;
}

std::shared_ptr<cBmp> FrameFit::Fit(std::shared_ptr<cBmp> picture, const QString& userFile,
                                    const std::atomic<bool>* abandon) {
    const QSize pictureSize(picture->Width(), picture->Height());
    if (mode_ == Mode::None && size_.isEmpty()) {
        // The writer crops or pads the later pictures to the first one's size.
        Measure(pictureSize, picture::Orientation::TopLeft);
        return picture;
    }
    const picture::Orientation orientation = OrientationOf(userFile);
    const QSize frameSize = Measure(pictureSize, orientation);
    if (orientation == picture::Orientation::TopLeft && pictureSize == frameSize) return picture;
    platform::gdi::HBITMAP frame = picture::FitPicture(
        picture->hBmp(), orientation, frameSize.width(), frameSize.height(), mode_, abandon);
    // A null frame can mean either case, so giving up is tested first and is not reported as lack
    // of memory.
    if (frame == nullptr && abandon != nullptr && abandon->load()) {
        RaiseError(RuntimeError::InvalidPicture, QString(),
                   picture::CannotLoad(userFile, picture::Abandoned()));
    }
    if (frame == nullptr) {
        RaiseError(RuntimeError::OutOfMemory, QString(),
                   picture::CannotLoad(userFile, picture::NoMemoryFor(frameSize.width(),
                                                                      frameSize.height())));
    }
    picture.reset();  // its memory goes before the frame is handed on
    auto fitted = std::make_shared<cBmp>();
    fitted->Init(frame);
    return fitted;
}
