// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/picture/PictureFile.h"

#include "platform/core/FileNames.h"
#include "platform/core/FileWriting.h"
#include "platform/picture/BmpFileLayout.h"
#include "platform/picture/PictureDecoding.h"
#include "platform/picture/PictureFailures.h"

#include <QDir>
#include <QFile>

#include <new>
#include <vector>

namespace platform::picture {

namespace {

// Loads, measures and saves picture files, and turns a failure into one sentence for the user.
// Loading and measuring open a source and pass it to the decoding functions with one shared reason
// string, which is wrapped together with the path at the end. Saving composes the whole BMP in
// memory before the target is opened for writing. Callers may pass a null `error`, which this
// helper ignores.
void SetError(QString* error, const QString& text) {
    if (error != nullptr) *error = text;
}

void SetSaveError(QString* error, const QString& path, const QString& reason) {
    SetError(error, QStringLiteral("The picture cannot be saved as %1 (%2).")
                        .arg(QDir::toNativeSeparators(path), reason));
}

// Replaces `path` with `bytes`: the file appears whole or not at all.
bool WriteWhole(const QString& path, const BmpFileBytes& bytes, QString* error) {
    PendingFile file;
    QString reason;
    const auto size = qint64(bytes.size());
    bool ok = file.Open(AbsoluteFileName(path), &reason);
    // The writer returns only success or failure, so the reason is taken from the file itself.
    if (ok && !WriteInPieces(file.File(), reinterpret_cast<const char*>(bytes.data()), size)) {
        reason = file.File().errorString();
        ok = false;
    }
    // Commit is reached only when opening and writing both succeeded; otherwise the earlier step's
    // reason is kept.
    ok = ok && file.Commit(true, &reason);
    if (!ok) SetSaveError(error, path, reason);
    return ok;
}

}  // namespace

gdi::HBITMAP LoadPictureFile(const QString& path, QString* error,
                             const std::atomic<bool>* abandon) {
    QString reason;
    gdi::HBITMAP bitmap = nullptr;
    if (const auto source = PictureSource::OpenFile(path, &reason))
        bitmap = DecodePicture(*source, &reason, abandon);
    // A source that did not open also leaves `bitmap` null, so this one test covers both failures.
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

bool SaveBmpFile(gdi::HBITMAP bitmap, const QString& path, QString* error) {
    gdi::BITMAP info{};
    // Only the call's result matters here: it tells whether the handle names a bitmap, and `info`
    // is not read afterwards.
    if (!gdi::GetObject(bitmap, &info)) {
        SetError(error, QStringLiteral("There is no picture to save as %1.")
                            .arg(QDir::toNativeSeparators(path)));
        return false;
    }
    BmpFileBytes file;
    try {
        ComposeBmpFile(bitmap, file);
    } catch (const std::bad_alloc&) {
        SetSaveError(error, path, NoMemory());
        return false;
    }
    return WriteWhole(path, file, error);
}

}  // namespace platform::picture
