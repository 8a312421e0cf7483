// SPDX-License-Identifier: GPL-3.0-or-later
#include "palette/cPalette.h"

#include "palette/JascText.h"
#include "palette/PaletteRecord.h"
#include "platform/core/FileNames.h"
#include "platform/core/ReelkinError.h"
#include "platform/core/WholeFileWriting.h"

#include <QFile>

#include <algorithm>
#include <climits>

namespace {

// Opens a file of ours to read: a regular file only (a device or a named pipe could give
// bytes without end, or none ever). 0, or the runtime's error number of the failure.
int32_t OpenToRead(QFile& file, const QString& sFileName) {
    // The kind is asked before the open, because opening a named pipe can itself wait for a
    // writer. A missing file gets its own error number; a folder or a device gets the same one as
    // a failed open.
    switch (platform::KindOf(sFileName)) {
    case platform::PathKind::File:
        return platform::OpenFile(file, sFileName, QIODevice::ReadOnly)
                   ? 0
                   : RuntimeError::PathFileAccessError;
    case platform::PathKind::Missing: return RuntimeError::FileNotFound;
    default: return RuntimeError::PathFileAccessError;
    }
}

}  // namespace

bool cPalette::LoadFromJASCFile(const QString& sFileName) {
    entries_.clear();
    QFile file;
    if (const int32_t error = OpenToRead(file, sFileName)) RaiseRuntimeError(error, ClassWord());
    const QByteArray text = file.readAll();
    // readAll gives back what it could read and has no failure value, so the file's error state is
    // the only sign of a broken read. It is asked before parsing, so part of a file adds no
    // colours.
    if (file.error() != QFileDevice::NoError)
        RaiseRuntimeError(RuntimeError::DeviceIOError, ClassWord());
    file.close();
    if (const int32_t error = palettefile::ReadJascColours(text, entries_))
        RaiseRuntimeError(error, ClassWord());
    return true;
}

bool cPalette::SaveToJASCFile(const QString& sFileName) const {
    const QByteArray text = palettefile::JascText(entries_);
    QString reason;
    // The callback reports a short write as false, since write can take fewer bytes than it was
    // given.
    const auto result = platform::WriteWholeFile(
        sFileName, [&](QFile& file) { return file.write(text) == text.size(); }, &reason);
    switch (result) {
    case platform::WholeFileResult::Written: return true;
    case platform::WholeFileResult::NotCreated:
        RaiseRuntimeError(RuntimeError::PathFileAccessError, ClassWord());
    case platform::WholeFileResult::NotWritten:
        RaiseRuntimeError(RuntimeError::DeviceIOError, ClassWord());
    }
    return false;
}

bool cPalette::Load(const QString& sFileName, int32_t& lPosition) {
    QFile file;
    if (OpenToRead(file, sFileName) != 0) return false;
    // The record is read into copies. `read` stays empty unless the count was valid, which is how
    // the line after the call decides whether to replace the palette. With a count of 3 and only 8
    // bytes behind it, the palette becomes two colours and a black one, and the result is false.
    int32_t position = lPosition;
    std::vector<platform::gdi::RGBQUAD> read;
    const bool whole = palettefile::ReadPaletteRecord(file, position, read);
    if (!read.empty()) entries_ = std::move(read);
    lPosition = position;
    return whole;
}

bool cPalette::Save(const QString& sFileName, int32_t& lPosition) const {
    if (entries_.empty()) return false;
    const int32_t start = std::max(lPosition, 0);
    const QByteArray record = palettefile::PaletteRecord(entries_);
    // Checked before the file is touched, and in 64 bits so that the sum itself cannot overflow.
    if (qint64(start) + record.size() > INT32_MAX) return false;
    QString reason;
    const auto result = platform::WriteWholeFile(
        sFileName,
        [&](QFile& file) {
            // resize makes the zero bytes in front but does not move the write position, hence the
            // seek. With a start of 100 and two entries, bytes 0 to 99 are zero, the record fills
            // 100 to 111 and lPosition becomes 112.
            return file.resize(start) && file.seek(start) && file.write(record) == record.size();
        },
        &reason);
    if (result != platform::WholeFileResult::Written) return false;
    lPosition = start + int32_t(record.size());
    return true;
}
