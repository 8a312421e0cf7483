// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The compression manager: the catalogue of installed video compressors and the choice of one
// for an input format. Here the compressors are the libavcodec encoders that have an AVI FourCC
// and really work on this machine, plus "DIB " for uncompressed frames (CompressorTable.h).
//
// The five operations are virtual so that the classes above can be shown other catalogues;
// SystemCompressionManager() is the real one.

#include "platform/gdi/Gdi.h"

#include <cstdint>

namespace platform::vfw {

// One compressor's description (568 bytes).
struct ICINFO {
    uint32_t dwSize;
    int32_t fccType;
    int32_t fccHandler;
    uint32_t dwFlags;
    uint32_t dwVersion;
    uint32_t dwVersionICM;
    char16_t szName[16];
    char16_t szDescription[128];
    char16_t szDriver[128];
};
static_assert(sizeof(ICINFO) == 568);

constexpr uint32_t ICMODE_COMPRESS = 1;
constexpr uint32_t ICMODE_QUERY = 4;

// An open compressor. Opaque: only the manager that opened it looks inside.
class Compressor;
using HIC = Compressor*;

class CompressionManager {
public:
    virtual ~CompressionManager() = default;

    // Above 0 while a compressor of `fccType` exists at `index` (0, 1, 2, ...), filling
    // info->fccType and info->fccHandler; 0 past the last one, below 0 on failure.
    virtual int32_t ICInfo(int32_t fccType, uint32_t index, ICINFO* info) const = 0;
    // A handle of the compressor, or null when it cannot be opened.
    virtual HIC ICOpen(int32_t fccType, int32_t fccHandler, uint32_t mode) const = 0;
    // Fills `info` (up to `size` bytes) with the compressor's names and code; the bytes copied.
    virtual int32_t ICGetInfo(HIC compressor, ICINFO* info, uint32_t size) const = 0;
    virtual void ICClose(HIC compressor) const = 0;
    // A compressor of `fccType` (and `fccHandler`, 0 for any) that can take `input`, or null.
    virtual HIC ICLocate(int32_t fccType, int32_t fccHandler, const gdi::BITMAPINFOHEADER* input,
                         const gdi::BITMAPINFOHEADER* output, uint32_t mode) const = 0;
};

// The compressors of this machine.
const CompressionManager& SystemCompressionManager();

}  // namespace platform::vfw
