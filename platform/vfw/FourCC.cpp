// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/vfw/FourCC.h"

#include "platform/core/ReelkinError.h"

namespace platform::vfw {

int32_t FourCCFromString(const QString& text) {
    if (text.size() < 4)
        RaiseRuntimeError(RuntimeError::InvalidArgument);
    uint32_t code = 0;
    // "vids" packs to 0x73646976; a character above 255 keeps only its low byte, so U+0141 packs
    // as 0x41.
    for (int i = 0; i < 4; ++i)
        code |= uint32_t(uint8_t(text.at(i).unicode())) << (8 * i);
    return int32_t(code);
}

QString FourCCToString(int32_t fourCC) {
    const uint32_t code = uint32_t(fourCC);
    QString text(4, QChar(0));
    // The mask drops the higher characters still present after the shift, so 0x73646976 reads back
    // as "vids".
    for (int i = 0; i < 4; ++i)
        text[i] = QChar(char16_t((code >> (8 * i)) & 0xFF));
    return text;
}

}  // namespace platform::vfw
