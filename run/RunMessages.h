// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The texts that close a creation run, shown by the window in a message box and printed by the
// command line.

#include "run/RunView.h"

#include <QString>

#include <cstdint>

// The message for a run that ended as `outcome` (not Stopped or Refused, which say nothing);
// `detail` as RunView::Finished gives it. Line breaks are CR LF.
QString RunEndMessage(RunOutcome outcome, const QString& detail);

// The same, with a line that says how many pictures that could not be loaded were left out
// (none when `leftOut` is 0) after a run that wrote a file or found nothing to write.
QString RunEndMessage(RunOutcome outcome, const QString& detail, int32_t leftOut);

// Why the folder gives no frame: it holds no .bmp picture and `jpgPictures` .jpg pictures, too
// few to take part.
QString FolderWithoutFramesMessage(const QString& folder, qsizetype jpgPictures);
