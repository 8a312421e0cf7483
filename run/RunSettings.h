// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What one creation run makes, as one value: the wizard fills it from its pages, the command line
// from its options. A run copies it when it starts and configures its own AVI writer from the
// copy, so nothing that changes on a page while frames are written reaches them.

#include "run/FrameFit.h"
#include "run/MainPageRules.h"

#include <QSize>
#include <QString>

#include <cstdint>
#include <memory>

class cPalette;

struct RunSettings {
    // The AVI file, completed as page 0 completes it; the stream is named after its file name.
    QString outputFile;
    // Whether the run may replace a file of that name (one the user agreed to replace).
    bool replaceExisting = false;
    int32_t frameDuration = kDefaultFrameDuration;
    int32_t bitsPerPixel = 24;
    int32_t compressorFourCC = 0;
    // The colours of 8-bit frames. A page hands the writer a new palette rather than changing
    // this one, so the run's stays as it was.
    std::shared_ptr<cPalette> palette;
    // The frame size (empty: the first picture's) and how each picture fills the frame.
    QSize frameSize;
    FrameFit::Mode fit = FrameFit::Mode::None;
    // Ours: the sound put under the pictures (empty: none, the file as without it), and
    // whether it is stored as MP3 rather than 16-bit PCM.
    QString soundtrack;
    bool soundtrackAsMp3 = false;
    // Whether each .jpg picture that fits the frame goes into a Motion JPEG file as its own JPEG
    // data, without decoding and compressing it again (cAVICreator::TakesJpegFrames); the others
    // are compressed as ever.
    bool copyJpeg = false;
};
