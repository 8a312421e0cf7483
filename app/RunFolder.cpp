/*
 * Gives a run a private temporary folder, guarded by a lock file beside it, and clears away
 * folders whose runs ended without doing so. The constructor takes the first of the places that is
 * private and has room, locks a random name and only then makes the folder. RemoveAbandoned relies
 * on that order: a run whose lock it can take has no living owner. The destructor therefore
 * deletes the folder before it gives up the lock.
 */
#include "app/RunFolder.h"

#include "platform/core/ReelkinError.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QStorageInfo>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {
const QString kPrefix = QStringLiteral("run-");
const QString kLockSuffix = QStringLiteral(".lock");

// Counts 1,048,576 bytes to the megabyte, with one decimal: 1,572,864 gives "1.5 MB".
QString Megabytes(int64_t bytes) {
    return QString::number(double(bytes) / (1024.0 * 1024.0), 'f', 1) + QStringLiteral(" MB");
}

// A place that only this user can reach: made when missing, refused when it is a link, someone
// else's, or open to others (as a shared temporary folder could make it).
bool MakePrivatePlace(const QString& place) {
    if (!QDir().mkpath(place)) return false;
    const QFileInfo info(place);
    // isDir follows links, so a link to a folder would pass it; the link test has to be made as
    // well.
    if (info.isSymLink() || !info.isDir()) return false;
#ifdef Q_OS_UNIX
    if (info.ownerId() != ::getuid()) return false;
#endif
    const auto othersMay = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                           QFileDevice::ExeGroup | QFileDevice::ReadOther |
                           QFileDevice::WriteOther | QFileDevice::ExeOther;
    // The user's own folder with wider permissions is narrowed to the owner, and the place is
    // given up only if that fails.
    if (info.permissions() & othersMay) {
        return QFile::setPermissions(place, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                QFileDevice::ExeOwner);
    }
    return true;
}

std::unique_ptr<QLockFile> Lock(const QString& path) {
    auto lock = std::make_unique<QLockFile>(path);
    // With QLockFile's default of 30 seconds, the lock of a longer run could be taken over while
    // it still works.
    lock->setStaleLockTime(0);  // only a lock whose process has ended is stale
    if (!lock->tryLock(0)) return nullptr;
    return lock;
}
}  // namespace

QStringList RunFolder::Places() {
    QString user = QStringLiteral("user");
#ifdef Q_OS_UNIX
    user = QString::number(::getuid());
#endif
    // In order of preference. The temporary folder may be shared, so the user's number keeps the
    // names of two users apart.
    return {QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
                QStringLiteral("/reelkin/runs"),
            QDir::tempPath() + QStringLiteral("/reelkin-runs-") + user};
}

RunFolder::RunFolder(int64_t bytes) {
    QStringList tried;
    for (const QString& place : Places()) {
        if (!MakePrivatePlace(place)) continue;
        const QStorageInfo storage(place);
        // Unknown free space becomes -1, which passes the test below: the place is tried rather
        // than refused.
        const int64_t available = storage.isValid() ? storage.bytesAvailable() : -1;
        if (available >= 0 && bytes > available) {
            tried << QStringLiteral("%1 has %2 free").arg(QDir::toNativeSeparators(place),
                                                          Megabytes(available));
            continue;
        }
        for (int attempt = 0; attempt < 16 && path_.isEmpty(); ++attempt) {
            const QString name = kPrefix + QString::number(QRandomGenerator::global()->generate64(), 36);
            const QString path = QDir(place).filePath(name);
            lock_ = Lock(path + kLockSuffix);
            if (!lock_) continue;
            if (QDir().mkdir(path)) {
                path_ = path;
            } else {
                // The name is taken or the folder cannot be made, so its lock is released before
                // another name is drawn.
                lock_.reset();
            }
        }
        if (!path_.isEmpty()) return;
    }
    // Only places short of space are in the list, so one such place is enough to report a full
    // disk, even if another failed for a different reason.
    if (!tried.isEmpty()) {
        RaiseError(RuntimeError::DiskFull, QString(),
                   QStringLiteral("There is not enough free space for the temporary .bmp copies "
                                  "of the .jpg pictures: they need %1, and %2.")
                       .arg(Megabytes(bytes), tried.join(QStringLiteral(", "))));
    }
    RaiseError(RuntimeError::PathFileAccessError, QString(),
               QStringLiteral("No folder for the temporary .bmp copies of the .jpg pictures "
                              "can be made (tried %1).")
                   .arg(QDir::toNativeSeparators(Places().join(QStringLiteral(", ")))));
}

RunFolder::~RunFolder() {
    // The path is set whenever this runs, since a constructor that raises gets no destructor call.
    // That matters because QDir takes an empty path as the current folder.
    QDir(path_).removeRecursively();
    lock_.reset();  // unlocks, which removes the lock file
}

void RunFolder::RemoveAbandoned() {
    for (const QString& place : Places()) {
        const QDir dir(place);
        if (!dir.exists()) continue;
        QStringList runs;
        for (const QString& entry : dir.entryList({kPrefix + QLatin1Char('*')},
                                                  QDir::AllEntries | QDir::Hidden |
                                                      QDir::NoDotAndDotDot)) {
            // A folder and its lock file lead to one run: "run-ab" and "run-ab.lock" both give
            // "run-ab". Either one left alone is still found.
            const QString run = entry.endsWith(kLockSuffix) ? entry.chopped(kLockSuffix.size())
                                                            : entry;
            if (!runs.contains(run)) runs << run;
        }
        for (const QString& run : runs) {
            const std::unique_ptr<QLockFile> lock = Lock(dir.filePath(run + kLockSuffix));
            // A failed lock means that the run is still in use, so its folder stays. Otherwise the
            // lock is held during the removal, and its file goes at the end of the round.
            if (lock) QDir(dir.filePath(run)).removeRecursively();
        }
    }
}
