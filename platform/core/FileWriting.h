// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Writing large blocks of bytes to files.

#include <QFile>
#include <QString>

namespace platform {

// Writes `size` bytes at the file's position in pieces of 64 KiB: the kernel takes many moderate
// writes into its page cache much faster than one write of megabytes. False when a piece cannot
// be written whole (the file's errorString says why).
bool WriteInPieces(QFileDevice& file, const char* bytes, qint64 size);

// Gives the file `from` the name `to` in one step (both in one folder). With `replace` false an
// existing `to` is never replaced, even one made a moment before: the move then fails. False
// with `*reason` when the move did not happen; `from` is then still there.
bool MoveIntoPlace(const QString& from, const QString& to, bool replace, QString* reason);

// A new file that has no name until it is complete: it is written unseen in the folder of its
// target and takes the target's name in one step, so that a reader never sees it half-written
// and a run that fails, stops or is killed leaves nothing behind (where the file system cannot
// make a file without a name, it carries a hidden temporary name, removed again on failure).
class PendingFile {
public:
    PendingFile() = default;
    ~PendingFile() { Discard(); }
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    // Starts the file that is to become `target`; false with `*reason` when it cannot.
    bool Open(const QString& target, QString* reason);
    // The file to write, open for reading and writing while pending.
    QFile& File() { return file_; }
    // Gives the file its name: a new file gets the usual permissions, one that replaces another
    // keeps that one's. With `replace` false an existing target is never replaced (see
    // MoveIntoPlace). False with `*reason` when the file did not take its name; it is then dropped.
    bool Commit(bool replace, QString* reason);
    // Drops the file; the target stays as it was.
    void Discard();

private:
    QString target_;
    QString temporaryName_;  // when the file system gives no file without a name
    QFile file_;
    bool pending_ = false;
};

}  // namespace platform
