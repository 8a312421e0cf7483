// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The standard font object of the forms runtime, with the properties the font dialog reads
// and rewrites.

#include <QString>

#include <cstdint>

namespace platform {

struct StdFont {
    QString Name = QStringLiteral("MS Sans Serif");
    double Size = 8.25;  // points
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool Strikethrough = false;
    int16_t Weight = 400;
};

}  // namespace platform
