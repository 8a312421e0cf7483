// SPDX-License-Identifier: GPL-3.0-or-later
#include "codecs/cVideoHandlers.h"

#include "platform/core/ReelkinError.h"
#include "platform/vfw/CompressionManager.h"
#include "platform/vfw/FourCC.h"

#include <cstring>

namespace vfw = platform::vfw;

namespace {

// The UTF-16 units of a fixed-size name field up to its first NUL, or the whole field.
template <size_t N>
QString FieldText(const char16_t (&field)[N]) {
    size_t length = 0;
    while (length < N && field[length] != 0)
        ++length;
    return QString::fromUtf16(field, qsizetype(length));
}

}  // namespace

cVideoHandlers::cVideoHandlers(const vfw::CompressionManager* manager)
    : manager_(manager ? *manager : vfw::SystemCompressionManager()) {
    EnumerateHandlers();
}

void cVideoHandlers::EnumerateHandlers() {
    handlers_.clear();
    const int32_t type = FourCCFromString("vidc");
    for (uint32_t index = 0;; ++index) {
        vfw::ICINFO info;
        std::memset(&info, 0, sizeof info);
        // Only a result above 0 names a compressor; 0 ends the list, and so does a failure.
        if (manager_.ICInfo(type, index, &info) <= 0)
            break;
        vfw::HIC compressor = manager_.ICOpen(info.fccType, info.fccHandler, vfw::ICMODE_QUERY);
        if (!compressor)
            continue;
        manager_.ICGetInfo(compressor, &info, sizeof info);
        auto handler = std::make_shared<cVideoHandler>();
        handler->SetDetails(FieldText(info.szName), FieldText(info.szDescription),
                            info.fccHandler);
        handlers_.push_back(std::move(handler));
        manager_.ICClose(compressor);
    }
}

namespace {
// The uncompressed input that a compressor must take for a depth: 8 bits with 256 colours, or
// 24 bits for any other depth.
platform::gdi::BITMAPINFOHEADER InputFormat(int32_t bitsPerPixel) {
    platform::gdi::BITMAPINFOHEADER input;
    std::memset(&input, 0, sizeof input);
    input.biSize = sizeof input;
    input.biPlanes = 1;
    input.biCompression = platform::gdi::BI_RGB;
    if (bitsPerPixel == 8) {
        input.biBitCount = 8;
        input.biClrUsed = 256;
        input.biClrImportant = 256;
    } else {
        input.biBitCount = 24;
    }
    return input;
}
}  // namespace

// The code of the compressor that the manager locates for the depth (`fccHandler` 0: any), or 0.
int32_t cVideoHandlers::LocatedFourCC(int32_t fccHandler, int32_t bitsPerPixel) const {
    const platform::gdi::BITMAPINFOHEADER input = InputFormat(bitsPerPixel);
    vfw::HIC compressor = manager_.ICLocate(FourCCFromString("vidc"), fccHandler, &input,
                                            nullptr, vfw::ICMODE_COMPRESS);
    if (!compressor)
        return 0;
    vfw::ICINFO info;
    std::memset(&info, 0, sizeof info);
    manager_.ICGetInfo(compressor, &info, sizeof info);
    manager_.ICClose(compressor);
    return info.fccHandler;
}

int32_t cVideoHandlers::SuggestedVideoHandlerFourCC(int32_t bitsPerPixel) const {
    return LocatedFourCC(0, bitsPerPixel);
}

bool cVideoHandlers::CompressesDepth(int32_t lFourCC, int32_t bitsPerPixel) const {
    return lFourCC != 0 && LocatedFourCC(lFourCC, bitsPerPixel) == lFourCC;
}

int32_t cVideoHandlers::FourCCFromString(const QString& sString) {
    return vfw::FourCCFromString(sString);
}

QString cVideoHandlers::FourCCToString(int32_t lFourCC) {
    return vfw::FourCCToString(lFourCC);
}

int32_t cVideoHandlers::HandlerCount() const {
    return int32_t(handlers_.size());
}

std::shared_ptr<cVideoHandler> cVideoHandlers::Handler(int32_t index) const {
    if (index < 1 || index > HandlerCount())
        RaiseRuntimeError(RuntimeError::SubscriptOutOfRange);
    return handlers_[size_t(index - 1)];
}

int32_t cVideoHandlers::IndexForFourCC(int32_t lFourCC) const {
    int32_t found = 0;
    for (int32_t position = 1; position <= HandlerCount(); ++position)
        if (handlers_[size_t(position - 1)]->FourCC() == lFourCC)
            found = position;
    return found;
}
