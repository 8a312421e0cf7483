// SPDX-License-Identifier: GPL-3.0-or-later
#include "pages/FramePreview.h"

#include "imaging/cBmp.h"
#include "pages/PreviewStack.h"
#include "platform/picture/PictureFitting.h"

namespace picture = platform::picture;

FramePreview PreviewFirstFrame(const cBmp& stored, const QString& userFile, const FrameFit& fit,
                               double boxWidth, double boxHeight) {
    FramePreview preview;
    if (stored.hBmp() == nullptr) return preview;
    const picture::Orientation orientation = fit.OrientationOf(userFile);
    const QSize frame = fit.FrameSizeFor(QSize(stored.Width(), stored.Height()), orientation);
    // Set before the bitmap is made, so the caller has the size even when FitPicture fails and
    // `frame` stays null.
    preview.shown = FitPreview(frame.width(), frame.height(), boxWidth, boxHeight);
    // A very long frame can round to nothing: 10000 x 1 in a box 100 wide gives 100 x 0.
    if (preview.shown.isEmpty()) return preview;
    // With None the picture keeps its own scale, so the bitmap is larger than `shown` whenever the
    // frame had to shrink.
    const QSize made = fit.mode() == FrameFit::Mode::None ? frame : preview.shown;
    platform::gdi::HBITMAP bitmap = picture::FitPicture(stored.hBmp(), orientation, made.width(),
                                                        made.height(), fit.mode());
    if (bitmap == nullptr) return preview;
    preview.frame = std::make_shared<cBmp>();
    preview.frame->Init(bitmap);
    return preview;
}
