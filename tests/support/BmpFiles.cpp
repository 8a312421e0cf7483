// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/BmpFiles.h"

#include "platform/core/FileWriting.h"
#include "platform/picture/BmpFileLayout.h"

#include <QDir>

#include <cstring>
#include <vector>

namespace testenv {

namespace gdi = platform::gdi;
using platform::picture::kBmpHeaderBytes;

namespace {

// The whole file: headers, then the rows read through GetDIBits, row 0 the bottom one.
std::vector<uint8_t> FileOf(gdi::HBITMAP bitmap, const gdi::BITMAP& size) {
    const uint32_t rowBytes = platform::picture::BmpRowBytes(size.bmWidth);
    // Rows count with their padding: 3 pixels take 9 bytes of colour and 12 in the file.
    const uint32_t imageBytes = rowBytes * uint32_t(size.bmHeight);
    std::vector<uint8_t> file(kBmpHeaderBytes + imageBytes);  // the rows' padding stays zero
    gdi::BITMAPFILEHEADER fileHeader{};
    fileHeader.bfType = gdi::kBitmapFileType;
    fileHeader.bfSize = kBmpHeaderBytes + imageBytes;
    fileHeader.bfOffBits = kBmpHeaderBytes;
    gdi::BITMAPINFOHEADER info{};
    info.biSize = sizeof info;
    info.biWidth = size.bmWidth;
    // A positive height declares the rows bottom-up, which is the order the file keeps.
    info.biHeight = size.bmHeight;
    info.biPlanes = 1;
    info.biBitCount = 24;
    info.biCompression = gdi::BI_RGB;
    info.biSizeImage = imageBytes;
    // 72 / 0.0254 is about 2835 pixels per metre.
    info.biXPelsPerMeter = 2835;  // 72 dots per inch
    info.biYPelsPerMeter = 2835;
    std::memcpy(file.data(), &fileHeader, sizeof fileHeader);
    std::memcpy(file.data() + sizeof fileHeader, &info, sizeof info);
    // The request for the rows uses its own header, so its image size can be zero, as BI_RGB
    // allows, while the header in the file keeps the real size.
    gdi::BITMAPINFOHEADER frame = info;
    frame.biSizeImage = 0;
    gdi::GetDIBits(nullptr, bitmap, 0, uint32_t(size.bmHeight), file.data() + kBmpHeaderBytes,
                   &frame, gdi::DIB_RGB_COLORS);
    return file;
}

}  // namespace

bool SaveBmpFile(gdi::HBITMAP bitmap, const QString& path, QString* error) {
    // Builds the message in one place and returns false, so each failing step can end with `return
    // fail(...)`, with or without an `error` to fill.
    const auto fail = [&](const QString& reason) {
        if (error) *error = QStringLiteral("The picture cannot be saved as %1 (%2).")
                                .arg(QDir::toNativeSeparators(path), reason);
        return false;
    };
    gdi::BITMAP size{};
    if (!gdi::GetObject(bitmap, &size)) return fail(QStringLiteral("there is no picture"));
    const std::vector<uint8_t> bytes = FileOf(bitmap, size);
    // The target is replaced only at Commit, so a return before that leaves an existing file at
    // `path` as it was.
    platform::PendingFile file;
    QString reason;
    if (!file.Open(path, &reason)) return fail(reason);
    // Open and Commit explain a failure through `reason`; for a failed write the text comes from
    // the file's own errorString.
    if (!platform::WriteInPieces(file.File(), reinterpret_cast<const char*>(bytes.data()),
                                 qint64(bytes.size())))
        return fail(file.File().errorString());
    if (!file.Commit(true, &reason)) return fail(reason);
    return true;
}

}  // namespace testenv
