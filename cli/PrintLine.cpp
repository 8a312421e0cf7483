// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/PrintLine.h"

// Joins text and newline before encoding, so one call writes both.
void PrintLine(std::FILE* stream, const QString& line) {
    std::fputs((line + QLatin1Char('\n')).toLocal8Bit().constData(), stream);
    std::fflush(stream);
}
