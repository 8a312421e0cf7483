// The conversion of a picture file into a bitmap file, as a creation run converts the .jpg
// pictures of a folder, on any bytes: JPEG through our libjpeg-turbo reader, bitmap files
// through ours, anything else through Qt's readers. Then the same bytes loaded as a device
// bitmap, which a JPEG decodes into with other pixels, read for its Exif orientation and made
// into small frames by it. Nothing may crash, leak, read outside the bytes or take long.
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
    picture::BmpFileBytes file;
    QString reason;
    bool converted = false;
    {
        picture::PictureMemoryBudget::Share share;
        converted = picture::DecodePictureToBmpFile(*source, file, share, &reason);
    }
    if (!converted) {
        if (reason.isEmpty()) __builtin_trap();  // every failure says why
        return 0;
    }
    platform::gdi::HBITMAP bitmap = picture::DecodePicture(*source, &reason);
    if (bitmap == nullptr) __builtin_trap();  // what converts also loads
    const picture::Orientation orientation = picture::JpegOrientation(*source);
    for (const auto mode : {picture::FitMode::Contain, picture::FitMode::Cover}) {
        platform::gdi::HBITMAP frame = picture::FitPicture(bitmap, orientation, 7, 5, mode);
        if (frame == nullptr) __builtin_trap();
        platform::gdi::DeleteObject(frame);
    }
    platform::gdi::DeleteObject(bitmap);
    return 0;
}
