// SPDX-License-Identifier: GPL-3.0-or-later
// A picture file loaded as a device bitmap, as a creation run loads its frames, on any bytes:
// JPEG through our libjpeg-turbo reader, bitmap files through ours, anything else through Qt's
// readers; then read for its Exif orientation and made into small frames by it. A JPEG is also
// decoded into the 4:2:2 planes of a Motion JPEG frame, which is given where the bitmap is and
// only then, at its size. Nothing may crash, leak, read outside the bytes or take long.
#include "platform/picture/ExifOrientation.h"
#include "platform/picture/JpegPlanes.h"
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
    int32_t askedWidth = 0, askedHeight = 0;
    const auto planes = picture::DecodeJpegPlanes(*source, [&](int32_t width, int32_t height) {
        askedWidth = width;
        askedHeight = height;
        return true;
    });
    if (bitmap == nullptr) {
        if (reason.isEmpty()) __builtin_trap();  // every failure says why
        if (planes) __builtin_trap();
        return 0;
    }
    if (planes) {
        platform::gdi::BITMAP size{};
        platform::gdi::GetObject(bitmap, &size);
        const media::YuvPlanes read = planes->ToRead();
        if (planes->Width() != size.bmWidth || planes->Height() != size.bmHeight ||
            planes->Width() != askedWidth || planes->Height() != askedHeight ||
            planes->Rows() < planes->Height() || read.stride[0] < planes->Width() ||
            read.stride[1] < (planes->Width() + 1) / 2)
            __builtin_trap();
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
