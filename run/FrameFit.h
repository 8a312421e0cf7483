// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// How a creation run makes its frames from pictures of mixed sizes. By default every frame is
// the picture as loaded, and the AVI writer crops or pads the later ones at their top left to
// the first one's size. Given a frame size or a fit, each picture is made into a frame of that
// size (the first picture's, stood upright, when none is given): contain scales it to fit
// inside and centres it on black, cover scales it to fill and crops the overflow evenly, none
// puts it unscaled at the top left. Contain and cover first stand a JPEG upright by its Exif
// orientation.

#include "platform/picture/PictureFitting.h"

#include <QSize>
#include <QString>

#include <atomic>
#include <memory>
#include <mutex>

class cBmp;

class FrameFit {
public:
    using Mode = platform::picture::FitMode;

    // Every picture as loaded.
    FrameFit() = default;
    // `size` empty: the first picture's.
    FrameFit(Mode mode, QSize size) : mode_(mode), size_(size), frameSize_(size) {}
    FrameFit(const FrameFit& other);
    FrameFit& operator=(const FrameFit& other);

    Mode mode() const { return mode_; }
    QSize size() const { return size_; }

    // The orientation that counts for a picture loaded from `userFile`: its Exif orientation
    // under contain and cover, none otherwise.
    platform::picture::Orientation OrientationOf(const QString& userFile) const;
    // The frame size of a series whose first picture is `stored` as loaded and `orientation`
    // as it counts: the size given, else the first picture's, stood upright.
    QSize FrameSizeFor(QSize stored, platform::picture::Orientation orientation) const;

    // Forgets the first picture's size, for a new series of pictures.
    void Restart();
    // Whether the frames' size is known, so that Fit changes nothing here any more and may be
    // called for several pictures at once.
    bool Settled() const;
    // The frame of `picture`, the next one of the series, loaded from `userFile`, whose
    // orientation counts. The picture itself when it needs no change. Raises when the frame
    // cannot be made, or when `*abandon` (when given) turns true while it is made.
    std::shared_ptr<cBmp> Fit(std::shared_ptr<cBmp> picture, const QString& userFile,
                              const std::atomic<bool>* abandon = nullptr);

    // Whether Fit would give a picture of `pictureSize`, the next one of the series, loaded
    // from `userFile`, as it is: it is upright as stored and of the frame's size. The size of
    // the series' frames is taken from it when it is the first.
    bool KeepsAsItIs(QSize pictureSize, const QString& userFile);
    // Whether KeepsAsItIs would hold for such a picture, without taking the series' frame size
    // from it: one that may still fail to load decides nothing.
    bool WouldKeepAsItIs(QSize pictureSize, const QString& userFile) const;

private:
    // Takes the size of the series' frames from a first picture of `size`, to be stood upright
    // by `orientation`; returns the size of the series' frames.
    QSize Measure(QSize size, platform::picture::Orientation orientation);
    QSize FrameSize() const;

    Mode mode_ = Mode::None;
    QSize size_;
    // The size of the series' frames, once known: several loading threads ask and measure it
    // at once.
    mutable std::mutex frameSizeMutex_;
    QSize frameSize_;
};
