// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/picture/PictureFile.h"

#include "platform/picture/PictureDecoding.h"
#include "platform/picture/PictureFailures.h"
#include "platform/picture/PictureSource.h"

namespace platform::picture {

namespace {

void SetError(QString* error, const QString& text) {
    if (error != nullptr) *error = text;
}

}  // namespace

gdi::HBITMAP LoadPictureFile(const QString& path, QString* error,
                             const std::atomic<bool>* abandon) {
    QString reason;
    gdi::HBITMAP bitmap = nullptr;
    if (const auto source = PictureSource::OpenFile(path, &reason))
        bitmap = DecodePicture(*source, &reason, abandon);
    if (bitmap == nullptr) SetError(error, CannotLoad(path, reason));
    return bitmap;
}

bool ReadPictureSize(const QString& path, int32_t* width, int32_t* height, QString* error) {
    QString reason;
    const auto source = PictureSource::OpenFile(path, &reason);
    if (source && DecodePictureSize(*source, width, height, &reason)) return true;
    SetError(error, CannotLoad(path, reason));
    return false;
}

}  // namespace platform::picture
