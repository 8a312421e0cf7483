// SPDX-License-Identifier: GPL-3.0-or-later
#include "run/FrameFit.h"

#include "imaging/cBmp.h"
#include "platform/core/ReelkinError.h"
#include "platform/picture/PictureFailures.h"

namespace picture = platform::picture;

picture::Orientation FrameFit::OrientationOf(const QString& userFile) const {
    return mode_ == Mode::None ? picture::Orientation::TopLeft
                               : picture::ReadJpegOrientation(userFile);
}

QSize FrameFit::FrameSizeFor(QSize stored, picture::Orientation orientation) const {
    if (!size_.isEmpty()) return size_;
    return picture::SwapsSides(orientation) ? stored.transposed() : stored;
}

void FrameFit::Measure(QSize size, picture::Orientation orientation) {
    if (frameSize_.isEmpty()) frameSize_ = FrameSizeFor(size, orientation);
}

bool FrameFit::KeepsAsItIs(QSize pictureSize, const QString& userFile) {
    const picture::Orientation orientation = OrientationOf(userFile);
    Measure(pictureSize, orientation);
    return orientation == picture::Orientation::TopLeft && pictureSize == frameSize_;
}

bool FrameFit::WouldKeepAsItIs(QSize pictureSize, const QString& userFile) const {
    const picture::Orientation orientation = OrientationOf(userFile);
    const QSize frame = frameSize_.isEmpty() ? FrameSizeFor(pictureSize, orientation) : frameSize_;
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
    Measure(pictureSize, orientation);
    if (orientation == picture::Orientation::TopLeft && pictureSize == frameSize_) return picture;
    platform::gdi::HBITMAP frame = picture::FitPicture(
        picture->hBmp(), orientation, frameSize_.width(), frameSize_.height(), mode_, abandon);
    if (frame == nullptr && abandon != nullptr && abandon->load()) {
        RaiseError(RuntimeError::InvalidPicture, QString(),
                   picture::CannotLoad(userFile, picture::Abandoned()));
    }
    if (frame == nullptr) {
        RaiseError(RuntimeError::OutOfMemory, QString(),
                   picture::CannotLoad(userFile, picture::NoMemoryFor(frameSize_.width(),
                                                                      frameSize_.height())));
    }
    picture.reset();  // its memory goes before the frame is handed on
    auto fitted = std::make_shared<cBmp>();
    fitted->Init(frame);
    return fitted;
}
