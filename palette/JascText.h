// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The JASC palette text: "JASC", "0100", the count, then one line "red green blue" per colour.

#include "platform/gdi/Gdi.h"

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>
#include <span>
#include <vector>

namespace palettefile {

// The text of a palette: lines end in CR LF, the last line has none.
QByteArray JascText(std::span<const platform::gdi::RGBQUAD> entries);

// Appends the colours of `text` to `entries`: every line (ended by CR LF or by LF alone) that
// splits at single spaces into exactly three fields is one colour, red, green, blue; all other
// lines are skipped. Returns 0, or at the first field that is not a number the runtime's error
// number 13 and at the first one outside 0 to 255 its number 6; `entries` then ends with the
// colour of that line, its fields before the bad one set and the others 0.
int32_t ReadJascColours(QByteArrayView text, std::vector<platform::gdi::RGBQUAD>& entries);

}  // namespace palettefile
