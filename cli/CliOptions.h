// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The command line of reelkin-cli.

#include "run/FrameFit.h"
#include "run/MainPageRules.h"

#include <QSize>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

struct CliOptions {
    enum class Action { Create, ListCodecs, Help, Version };

    Action action = Action::Create;
    // The picture folder: the words that are not options, joined by single spaces.
    QString folder;
    // The output file as given (completed later like the wizard's first page); empty for the
    // default.
    QString output;
    int32_t frameDuration = kDefaultFrameDuration;
    int32_t bitsPerPixel = 24;
    // The compressor's four-character code; empty for the one suggested for the depth.
    QString fourCC;
    bool overwrite = false;
    // Leave out the pictures that cannot be loaded, naming each, instead of failing the run.
    bool skipUnreadable = false;
    // The frame size (empty: the first picture's) and how each picture fills the frame.
    QSize frameSize;
    FrameFit::Mode fit = FrameFit::Mode::None;
    // The soundtrack (empty: none), how it is stored, and whether the frame duration is set
    // so that the pictures last as long as the sound.
    QString audio;
    bool audioAsMp3 = false;
    bool fitToAudio = false;
    // Put each .jpg picture that fits the frame into the Motion JPEG file as it is.
    bool copyJpeg = false;
};

// The options of `arguments` (the program's name first), or an explanation of what is wrong
// with them in `error`.
std::optional<CliOptions> ParseCliOptions(const QStringList& arguments, QString& error);

// The text of --help.
QString CliHelpText();
