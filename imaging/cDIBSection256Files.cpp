// SPDX-License-Identifier: GPL-3.0-or-later
#include "imaging/cDIBSection256.h"

#include "platform/core/ReelkinError.h"
#include "platform/core/FileWriting.h"
#include "platform/core/WholeFileWriting.h"

#include <algorithm>
#include <bit>

namespace gdi = platform::gdi;

namespace {

// The headers and colour table go to the file as they lie in memory.
static_assert(std::endian::native == std::endian::little);

// The pixels follow a full table of 256 entries, however many colours the bitmap uses.
constexpr uint32_t kPixelOffset = sizeof(gdi::BITMAPFILEHEADER) + sizeof(gdi::BITMAPINFO256);

}  // namespace

bool cDIBSection256::SavePicture(const QString& sFileName) {
    if (bits_ == nullptr) return false;
    // The effects change the table in the device context and not info_, so it is read back here;
    // otherwise the file would carry the old colours.
    const uint32_t count = ReadColourTable();
    std::copy_n(working_.begin(), count, info_.bmiColors);
    return WriteBitmapFile(info_, bits_, sFileName);
}

// Reads biSizeImage bytes from `bits`, so that header field must be set and match the buffer.
bool cDIBSection256::WriteBitmapFile(const gdi::BITMAPINFO256& info, const uint8_t* bits,
                                     const QString& sFileName) {
    const uint32_t imageSize = info.bmiHeader.biSizeImage;
    gdi::BITMAPFILEHEADER fileHeader{};
    fileHeader.bfType = gdi::kBitmapFileType;
    fileHeader.bfSize = kPixelOffset + imageSize;
    fileHeader.bfOffBits = kPixelOffset;
    const auto write = [&](QFile& file) {
        // The pieces go out in file order, and the first one that fails stops the rest.
        return platform::WriteInPieces(file, reinterpret_cast<const char*>(&fileHeader),
                                       sizeof fileHeader) &&
               platform::WriteInPieces(file, reinterpret_cast<const char*>(&info), sizeof info) &&
               platform::WriteInPieces(file, reinterpret_cast<const char*>(bits), imageSize);
    };
    QString reason;
    switch (platform::WriteWholeFile(sFileName, write, &reason)) {
    case platform::WholeFileResult::Written: return true;
    case platform::WholeFileResult::NotCreated:
        // RaiseError does not return, so this case cannot run into the next. A file that cannot be
        // created therefore raises with the reason, while one that cannot be written in full only
        // gives false.
        RaiseError(ErrorFileNotCreated, ClassWord(), reason);
    case platform::WholeFileResult::NotWritten: return false;
    }
    return false;
}
