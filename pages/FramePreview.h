// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The first frame of a run as the folder page previews it: the first picture placed as the
// run's frame fit places it, at the size at which the preview box shows the frame.

#include "run/FrameFit.h"

#include <QSize>
#include <QString>

#include <memory>

class cBmp;

struct FramePreview {
    // The frame as shown, at `shown` (the frame shrunk to fit the box, never enlarged); null when
    // it cannot be made.
    std::shared_ptr<cBmp> frame;
    QSize shown;
};

// `picture`, as loaded from `userFile`, placed in the first frame of a series fitted by `fit`,
// for a box of `boxWidth` x `boxHeight` pixels. Contain and cover are placed at the shown size
// itself; none puts the picture unscaled in a frame of the full size, which is then shown
// shrunk.
FramePreview PreviewFirstFrame(const cBmp& picture, const QString& userFile, const FrameFit& fit,
                               double boxWidth, double boxHeight);
