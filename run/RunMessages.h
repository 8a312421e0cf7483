// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The texts that close a creation run, shown by the window in a message box and printed by the
// command line.

#include "run/RunView.h"

#include <QString>

// The message for a run that ended as `outcome` (not Stopped or Refused, which say nothing);
// `detail` as RunView::Finished gives it. Line breaks are CR LF.
QString RunEndMessage(RunOutcome outcome, const QString& detail);
