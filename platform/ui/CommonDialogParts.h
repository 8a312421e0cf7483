// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the common dialogs share: the extended error and the conversions between their records
// and Qt.

#include "platform/ui/CommonDialogs.h"

#include <QColor>

namespace platform::dialogs {

// Records the extended error that CommDlgExtendedError reports until the next dialog call.
void SetExtendedError(uint32_t code);

inline QColor ColourOf(COLORREF colour) {
    return QColor(int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF));
}

inline COLORREF ColorRefOf(const QColor& colour) {
    return gdi::RGB(uint8_t(colour.red()), uint8_t(colour.green()), uint8_t(colour.blue()));
}

}  // namespace platform::dialogs
