// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/ui/FontWarmUp.h"

#include <QFont>

#include <vector>

// The window's text: Tahoma where the system has it, else a condensed sans-serif of about the
// same width.
QFont WindowFont();
// The stage title's: bold, a little larger; inside the window it takes the window font's width.
QFont StageFont();
// The faces the first page is drawn in, for reading their files ahead before the window is
// made: the window's font, the stage title's and the toolkit's default font.
std::vector<platform::FontFace> FirstPageFaces();
