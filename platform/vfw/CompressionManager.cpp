// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/vfw/CompressionManager.h"

#include "platform/vfw/CompressorTable.h"
#include "platform/vfw/FourCC.h"

#include <algorithm>
#include <cstring>

namespace platform::vfw {

// Answers the compression manager's calls from the table of installed compressors. ICInfo walks
// the table by index, while ICOpen looks an entry up by code and wraps it in a Compressor, the
// handle that ICGetInfo describes and ICClose deletes. The handle refers to its table entry
// without copying it, so the entry must outlive it. ICLocate checks the input format, settles on a
// code and then goes through ICOpen.
class Compressor {
public:
    explicit Compressor(const CompressorEntry& entry) : entry(entry) {}
    const CompressorEntry& entry;
};

namespace {

template <size_t N>
void CopyField(const QString& text, char16_t (&field)[N]) {
    std::fill(std::begin(field), std::end(field), u'\0');
    // Longer text is cut. A text of N units or more leaves no ending null, so a reader must stop
    // at the field's length.
    const qsizetype length = std::min<qsizetype>(text.size(), qsizetype(N));
    std::memcpy(field, text.utf16(), size_t(length) * sizeof(char16_t));
}

class SystemManager final : public CompressionManager {
public:
    int32_t ICInfo(int32_t fccType, uint32_t index, ICINFO* info) const override {
        const std::vector<CompressorEntry>& compressors = InstalledCompressors();
        if (fccType != ICTYPE_VIDEO || index >= compressors.size())
            return 0;
        // Just the type and code are set here; the names take an open handle and ICGetInfo.
        info->fccType = ICTYPE_VIDEO;
        info->fccHandler = compressors[index].fourCC;
        return 1;
    }

    HIC ICOpen(int32_t fccType, int32_t fccHandler, uint32_t) const override {
        const CompressorEntry* entry = FindCompressor(fccHandler);
        if (fccType != ICTYPE_VIDEO || !entry)
            return nullptr;
        // The caller owns the handle until it passes it to ICClose.
        return new Compressor(*entry);
    }

    int32_t ICGetInfo(HIC compressor, ICINFO* info, uint32_t size) const override {
        if (!compressor || !info || size < sizeof(ICINFO))
            return 0;
        std::memset(info, 0, sizeof(ICINFO));
        info->dwSize = sizeof(ICINFO);
        info->fccType = ICTYPE_VIDEO;
        info->fccHandler = compressor->entry.fourCC;
        info->dwVersionICM = 0x0104;
        CopyField(compressor->entry.name, info->szName);
        CopyField(compressor->entry.description, info->szDescription);
        CopyField(QStringLiteral("libavcodec"), info->szDriver);
        return int32_t(sizeof(ICINFO));
    }

    void ICClose(HIC compressor) const override { delete compressor; }

    HIC ICLocate(int32_t fccType, int32_t fccHandler, const gdi::BITMAPINFOHEADER* input,
                 const gdi::BITMAPINFOHEADER*, uint32_t mode) const override {
        if (fccType != ICTYPE_VIDEO || mode != ICMODE_COMPRESS || !input ||
            input->biCompression != gdi::BI_RGB ||
            (input->biBitCount != 24 && input->biBitCount != 8))
            return nullptr;
        // Without a code, 8-bit input gets the uncompressed entry and 24-bit input Motion JPEG.
        const int32_t code = fccHandler ? fccHandler : LocateCompressor(input->biBitCount);
        return ICOpen(fccType, code, mode);
    }
};

}  // namespace

const CompressionManager& SystemCompressionManager() {
    static const SystemManager manager;
    return manager;
}

}  // namespace platform::vfw
