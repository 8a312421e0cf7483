// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The binary palette record: a 32-bit little-endian count from 1 to 4097, then that many
// four-byte entries (blue, green, red, reserved), at any byte position of a file.

#include "platform/gdi/Gdi.h"

#include <QByteArray>
#include <QIODevice>

#include <cstdint>
#include <span>
#include <vector>

namespace palettefile {

constexpr int32_t kMinRecordCount = 1;
constexpr int32_t kMaxRecordCount = 4097;

// Reads the record at byte `lPosition` of `device` (0 when lPosition is 0 or less, which then
// becomes 0). A count from 1 to 4097 replaces `entries` with that many entries, as many of
// them read as the device holds and the rest black. True when the whole record was read;
// lPosition is then advanced past it, and changes in no other case.
bool ReadPaletteRecord(QIODevice& device, int32_t& lPosition,
                       std::vector<platform::gdi::RGBQUAD>& entries);

// The bytes of the record of `entries`.
QByteArray PaletteRecord(std::span<const platform::gdi::RGBQUAD> entries);

}  // namespace palettefile
