// SPDX-License-Identifier: GPL-3.0-or-later
// A picture file loaded as a device bitmap, as a creation run loads its frames, on any bytes:
// JPEG through our libjpeg-turbo reader, bitmap files through ours, anything else through Qt's
// readers; then read for its Exif orientation and made into small frames by it. Nothing may
// crash, leak, read outside the bytes or take long.
#include "platform/picture/ExifOrientation.h"
#include "platform/picture/PictureDecoding.h"
#include "platform/picture/PictureFitting.h"

#include <QCoreApplication>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace picture = platform::picture;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // Qt's image readers come as plugins, which an application object finds.
    static QCoreApplication application(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto source = picture::PictureSource::FromMemory(data, size);
    QString reason;
    platform::gdi::HBITMAP bitmap = picture::DecodePicture(*source, &reason);
    if (bitmap == nullptr) {
        if (reason.isEmpty()) __builtin_trap();  // every failure says why
        return 0;
    }
    const picture::Orientation orientation = picture::JpegOrientation(*source);
    for (const auto mode : {picture::FitMode::Contain, picture::FitMode::Cover}) {
        platform::gdi::HBITMAP frame = picture::FitPicture(bitmap, orientation, 7, 5, mode);
        if (frame == nullptr) __builtin_trap();
        platform::gdi::DeleteObject(frame);
    }
    platform::gdi::DeleteObject(bitmap);
    return 0;
}
