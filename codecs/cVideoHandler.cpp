// SPDX-License-Identifier: GPL-3.0-or-later
#include "codecs/cVideoHandler.h"

// Replaces all three fields together, so one call completes an entry.
void cVideoHandler::SetDetails(const QString& name, const QString& description, int32_t fourCC) {
    name_ = name;
    description_ = description;
    fourCC_ = fourCC;
}
