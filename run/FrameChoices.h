// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The frame size and the fit as words: typed by a person ("1920x1080", "1920 x 1080"), given
// on the command line, and kept in the settings file. One reading for the window and the
// command line, with the one picture limit.

#include "run/FrameFit.h"

#include <QSize>
#include <QString>

#include <optional>

// The size `text` names: a width and a height in pixels split by 'x' (either case, spaces
// around the numbers allowed). None, with `*error` saying why, when the text is not two
// positive whole numbers or names a frame over the picture limit.
std::optional<QSize> FrameSizeFromText(const QString& text, QString* error);
// "1920x1080": the form FrameSizeFromText reads back; empty for an empty size.
QString FrameSizeToText(QSize size);

// "none", "contain" or "cover".
QString FitName(FrameFit::Mode mode);
// The fit named `name` (surrounding spaces ignored); none for any other word.
std::optional<FrameFit::Mode> FitFromName(const QString& name);
