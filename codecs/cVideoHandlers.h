// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "codecs/cVideoHandler.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace platform::vfw {
class CompressionManager;
}

// The catalogue of installed video compressors, in the order the compression manager lists
// them; positions count from 1. Built once, when it is made.
class cVideoHandlers {
public:
    // Lists the compressors of `manager` (the machine's own by default).
    explicit cVideoHandlers(const platform::vfw::CompressionManager* manager = nullptr);

    // The code of a compressor located for input of that depth (8, else 24), or 0.
    int32_t SuggestedVideoHandlerFourCC(int32_t bitsPerPixel) const;
    // True when the compressor of code `lFourCC` takes input of that depth (8, else 24).
    bool CompressesDepth(int32_t lFourCC, int32_t bitsPerPixel) const;
    static int32_t FourCCFromString(const QString& sString);
    static QString FourCCToString(int32_t lFourCC);
    int32_t HandlerCount() const;
    // The entry at `index` (1 to HandlerCount); any other index raises error 9.
    std::shared_ptr<cVideoHandler> Handler(int32_t index) const;
    // The last position whose code equals `lFourCC` exactly, or 0.
    int32_t IndexForFourCC(int32_t lFourCC) const;

private:
    void EnumerateHandlers();
    int32_t LocatedFourCC(int32_t fccHandler, int32_t bitsPerPixel) const;

    const platform::vfw::CompressionManager& manager_;
    std::vector<std::shared_ptr<cVideoHandler>> handlers_;
};
