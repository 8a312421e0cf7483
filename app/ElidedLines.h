// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A label whose lines are each shown on one row, a line too wide for the label cut in the middle
// ("/home/ann/…/holiday.avi") so that both ends stay readable, and whose whole text shows as
// its tooltip when a line was cut. The label's text itself stays whole: only the drawing
// changes, for the label's font and size at the time it is drawn.

#include <QStringList>

class QLabel;

// Draws `label` so from now on.
void ElideLinesInTheMiddle(QLabel* label);

// The rows such a label shows for its text, font and size.
QStringList ElidedLines(const QLabel& label);
// True when one of them is cut.
bool HasElidedLine(const QLabel& label);
