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

// Buffers past this size are given back after use rather than kept for the next picture. A kept
// buffer lies outside the memory budget, so it is kept only when small (a 1920 x 1080 frame's).
constexpr size_t kKeptFileBuffer = size_t(8) << 20;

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
    if (ok && !WriteInPieces(file.File(), reinterpret_cast<const char*>(bytes.data()), size)) {
        reason = file.File().errorString();
        ok = false;
    }
    ok = ok && file.Commit(true, &reason);
    if (!ok) SetSaveError(error, path, reason);
    return ok;
}

// Writes `bytes` into `path` itself, with no copy beside it and no wait for the disk.
bool WriteInPlace(const QString& path, const BmpFileBytes& bytes, QString* error) {
    QFile file;
    QString reason;
    bool ok = OpenFile(file, path, QIODevice::WriteOnly | QIODevice::Unbuffered, &reason);
    if (ok && !WriteInPieces(file, reinterpret_cast<const char*>(bytes.data()),
                             qint64(bytes.size()))) {
        reason = file.errorString();
        ok = false;
    }
    if (!ok) SetSaveError(error, path, reason);
    return ok;
}

}  // namespace

gdi::HBITMAP LoadPictureFile(const QString& path, QString* error) {
    QString reason;
    gdi::HBITMAP bitmap = nullptr;
    if (const auto source = PictureSource::OpenFile(path, &reason))
        bitmap = DecodePicture(*source, &reason);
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

ConversionResult ConvertToBmpFile(const QString& source, const QString& target, QString* error,
                                  const std::atomic<bool>* abandon) {
    // The file is built in a buffer that the thread keeps for its next picture: a run converts
    // picture after picture of one size.
    thread_local BmpFileBytes file;
    PictureMemoryBudget::Share share;  // ends after the buffer is given back
    QString reason;
    const auto abandoned = [abandon] { return abandon != nullptr && abandon->load(); };
    const auto picture = PictureSource::OpenFile(source, &reason);
    if (!picture || !DecodePictureToBmpFile(*picture, file, share, &reason, abandon) ||
        abandoned()) {
        if (file.capacity() > kKeptFileBuffer) BmpFileBytes().swap(file);
        if (abandoned()) {
            SetError(error, CannotLoad(source, Abandoned()));
            return ConversionResult::Abandoned;
        }
        SetError(error, CannotLoad(source, reason));
        return ConversionResult::NotLoaded;
    }
    const bool written = WriteInPlace(target, file, error);
    if (file.capacity() > kKeptFileBuffer) BmpFileBytes().swap(file);
    return written ? ConversionResult::Converted : ConversionResult::NotSaved;
}

}  // namespace platform::picture
