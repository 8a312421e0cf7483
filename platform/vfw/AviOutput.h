// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The byte sink of an AVI file being written: a file without a name beside the target that takes
// the target's place only when the file is complete, so that a failed or abandoned file never
// replaces what the user had under that name and a killed run leaves nothing behind. The file is not forced to disk before it takes
// its place (no more than any other video tool does): that would double the time of a run.

#include "platform/core/FileWriting.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

struct AVIOContext;

namespace platform::vfw {

class AviOutput {
public:
    AviOutput() = default;
    ~AviOutput();
    AviOutput(const AviOutput&) = delete;
    AviOutput& operator=(const AviOutput&) = delete;

    // Starts the temporary file; false with a reason when the folder is missing or cannot be
    // written, `path` names a folder, or it is too long for the file system.
    bool Open(const QString& path, QString* reason);
    // Why Open would fail for `path` now, without making anything; empty when it would not.
    static QString WhyNotWritable(const QString& path);
    // The I/O context that libavformat writes through (seekable).
    AVIOContext* Io() const { return io_; }
    // Whether a write or seek has failed.
    bool Failed() const { return failed_; }

    // The first bytes of the file as written so far (the file's headers).
    const QByteArray& Head() const { return head_; }
    // Overwrites bytes inside the head (after the writer has finished with it).
    bool Patch(int64_t offset, const void* bytes, int32_t size);

    // Puts the file in place of the target; false (and the target untouched) when it fails.
    // With `replace` false the file never replaces one that exists by then: the check and the
    // move are one step, so a file that another program made meanwhile is kept.
    bool Commit(bool replace);
    // Why the last Commit failed, for people to read.
    const QString& CommitFailure() const { return commitFailure_; }
    // Drops the temporary file; the target stays as it was.
    void Discard();

private:
    static int WritePacket(void* opaque, uint8_t* buffer, int size);
    static int64_t Seek(void* opaque, int64_t offset, int whence);
    bool WriteAt(int64_t position, const uint8_t* bytes, int64_t size);

    PendingFile pending_;
    AVIOContext* io_ = nullptr;
    int64_t position_ = 0;
    int64_t size_ = 0;
    bool failed_ = false;
    bool open_ = false;
    QByteArray head_;
    QString commitFailure_;
};

}  // namespace platform::vfw
