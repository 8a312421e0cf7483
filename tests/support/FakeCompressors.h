// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A compressor catalogue of our own, for tests that need to know which compressors exist and
// which one is suggested for each depth.

#include "platform/vfw/CompressionManager.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace testcompressors {

inline int32_t Code(const char* text) {
    return int32_t(uint32_t(uint8_t(text[0])) | uint32_t(uint8_t(text[1])) << 8 |
                   uint32_t(uint8_t(text[2])) << 16 | uint32_t(uint8_t(text[3])) << 24);
}

// A compression manager that lists given compressors and suggests given codes per depth.
class FakeCompressors final : public platform::vfw::CompressionManager {
public:
    struct Entry {
        int32_t code;
        std::u16string name;
        std::u16string description;
    };
    std::vector<Entry> entries{{Code("DIB "), u"DIB ", u"Uncompressed frames"},
                               {Code("MJPG"), u"MJPG", u"Motion JPEG"},
                               {Code("FMP4"), u"FMP4", u"MPEG-4 part 2"}};
    int32_t suggestedFor8 = Code("DIB ");
    int32_t suggestedFor24 = Code("MJPG");
    // Codes of listed compressors that take no 8-bit input.
    std::vector<int32_t> without8Bits;

    int32_t ICInfo(int32_t fccType, uint32_t index, platform::vfw::ICINFO* info) const override {
        if (index >= entries.size()) return 0;
        info->fccType = fccType;
        info->fccHandler = entries[index].code;
        return 1;
    }
    platform::vfw::HIC ICOpen(int32_t, int32_t fccHandler, uint32_t) const override {
        return HandleOf(fccHandler);
    }
    int32_t ICGetInfo(platform::vfw::HIC compressor, platform::vfw::ICINFO* info,
                      uint32_t) const override {
        const auto position = size_t(reinterpret_cast<intptr_t>(compressor)) - 1;
        if (position >= entries.size()) return 0;
        const Entry& entry = entries[position];
        info->fccHandler = entry.code;
        std::copy(entry.name.begin(), entry.name.end(), info->szName);
        std::copy(entry.description.begin(), entry.description.end(), info->szDescription);
        return int32_t(sizeof(*info));
    }
    void ICClose(platform::vfw::HIC) const override {}
    // A given code is located when that compressor takes the input; code 0 locates the
    // suggestion for the input's depth.
    platform::vfw::HIC ICLocate(int32_t, int32_t fccHandler,
                                const platform::gdi::BITMAPINFOHEADER* input,
                                const platform::gdi::BITMAPINFOHEADER*, uint32_t) const override {
        const bool eightBits = input->biBitCount == 8;
        if (fccHandler == 0) return HandleOf(eightBits ? suggestedFor8 : suggestedFor24);
        const bool refused = eightBits && std::find(without8Bits.begin(), without8Bits.end(),
                                                    fccHandler) != without8Bits.end();
        return refused ? nullptr : HandleOf(fccHandler);
    }

private:
    // Handles are positions from 1; a code that is not listed has none.
    platform::vfw::HIC HandleOf(int32_t code) const {
        for (size_t i = 0; i < entries.size(); ++i) {
            if (entries[i].code == code) return reinterpret_cast<platform::vfw::HIC>(intptr_t(i + 1));
        }
        return nullptr;
    }
};

}  // namespace testcompressors
