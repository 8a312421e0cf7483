// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <cstdint>

// A FourCC: four 8-bit character codes packed into a signed 32-bit integer, the first character
// in the lowest byte. Characters are Latin-1 (0-255); a fourth code of 128 or more makes the
// integer negative, the bit pattern is what counts.
namespace platform::vfw {

// The first four characters of `text` packed lowest first. Fewer than four characters raise the
// runtime's invalid-argument error (5).
int32_t FourCCFromString(const QString& text);

// The four characters of `fourCC`, lowest byte first; a zero byte gives a NUL character.
QString FourCCToString(int32_t fourCC);

// FourCCFromString for a literal known to have four characters (no error possible).
constexpr int32_t MakeFourCC(const char (&text)[5]) {
    return int32_t(uint32_t(uint8_t(text[0])) | (uint32_t(uint8_t(text[1])) << 8) |
                   (uint32_t(uint8_t(text[2])) << 16) | (uint32_t(uint8_t(text[3])) << 24));
}

constexpr int32_t streamtypeVIDEO = MakeFourCC("vids");
constexpr int32_t streamtypeAUDIO = MakeFourCC("auds");
constexpr int32_t ICTYPE_VIDEO = MakeFourCC("vidc");

}  // namespace platform::vfw
