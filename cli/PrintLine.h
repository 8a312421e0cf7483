// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <cstdio>

// Writes `line` and a line end to `stream` in the locale's encoding, and flushes it, so that a
// reader of a pipe sees each line as it is printed.
void PrintLine(std::FILE* stream, const QString& line);
