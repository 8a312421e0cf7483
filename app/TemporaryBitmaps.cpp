#include "app/TemporaryBitmaps.h"

#include "app/PictureConversion.h"
#include "platform/core/ReelkinError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QSet>
#include <QStorageInfo>
#include <QThread>

#include <algorithm>

namespace {
// The runtime's numbers for a full disk and for a file that cannot be reached.
constexpr int32_t kDiskFull = 61;
constexpr int32_t kPathFileAccess = 75;

QString Megabytes(int64_t bytes) {
    return QString::number(double(bytes) / (1024.0 * 1024.0), 'f', 1) + QStringLiteral(" MB");
}

// "name.jpg" -> "name", "a.b.jpg" -> "a.b": the name up to its last dot.
QString StemOf(const QString& name) {
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}
}  // namespace

TemporaryBitmaps::TemporaryBitmaps(QString folder) : folder_(std::move(folder)) {}

TemporaryBitmaps::~TemporaryBitmaps() {
    Stop();
    try {
        Remove();
    } catch (const ReelkinError&) {
        // Reported by the run when it removed them itself; nothing more can be done here.
    }
}

int64_t TemporaryBitmaps::EstimatedBytes(const QString& folder, const QStringList& jpgNames) {
    const QDir dir(folder);
    int64_t total = 0;
    for (const QString& name : jpgNames) {
        const QSize size = QImageReader(dir.filePath(name)).size();
        if (!size.isValid()) continue;
        const int64_t rowBytes = (int64_t(size.width()) * 3 + 3) & ~int64_t(3);
        total += 54 + rowBytes * size.height();
    }
    return total;
}

void TemporaryBitmaps::Start(const QStringList& jpgNames) {
    CheckRoom(jpgNames);
    ClaimNames(jpgNames);
    const int threads = std::min(std::max(QThread::idealThreadCount(), 1), int(jobs_.size()));
    for (int i = 0; i < threads; ++i) workers_.emplace_back([this] { Work(); });
}

void TemporaryBitmaps::CheckRoom(const QStringList& jpgNames) const {
    const QStorageInfo storage(folder_);
    if (!storage.isValid()) return;
    const int64_t needed = EstimatedBytes(folder_, jpgNames);
    const int64_t available = storage.bytesAvailable();
    if (available >= 0 && needed > available) {
        RaiseError(kDiskFull, QString(),
                   QStringLiteral("There is not enough free space in the folder %1 for the "
                                  "temporary .bmp copies of its .jpg pictures: they need %2, "
                                  "%3 are free.")
                       .arg(QDir::toNativeSeparators(folder_), Megabytes(needed),
                            Megabytes(available)));
    }
}

void TemporaryBitmaps::ClaimNames(const QStringList& jpgNames) {
    const QDir dir(folder_);
    QSet<QString> taken;
    for (const QString& entry : dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                              QDir::NoDotAndDotDot)) {
        taken.insert(entry.toCaseFolded());
    }
    jobs_.reserve(size_t(jpgNames.size()));
    for (const QString& name : jpgNames) {
        const QString stem = StemOf(name);
        QString target = stem + QStringLiteral(".bmp");
        for (int copy = 2;; ++copy) {
            if (!taken.contains(target.toCaseFolded())) {
                QFile claim(dir.filePath(target));
                if (claim.open(QIODevice::WriteOnly | QIODevice::NewOnly)) break;
                if (!claim.exists()) {
                    const QString reason = claim.errorString();
                    Remove();
                    RaiseError(kPathFileAccess, QString(),
                               QStringLiteral("The folder %1 cannot take the temporary .bmp "
                                              "copies of its .jpg pictures (%2).")
                                   .arg(QDir::toNativeSeparators(folder_), reason));
                }
            }
            taken.insert(target.toCaseFolded());
            target = stem + QStringLiteral(" (%1).bmp").arg(copy);
        }
        taken.insert(target.toCaseFolded());
        targets_ << target;
        jobOfTarget_.insert(dir.filePath(target), jobs_.size());
        Job job;
        job.source = dir.filePath(name);
        job.target = dir.filePath(target);
        jobs_.push_back(std::move(job));
    }
}

void TemporaryBitmaps::Work() {
    while (!stopping_) {
        const size_t k = nextJob_++;
        if (k >= jobs_.size()) return;
        std::exception_ptr failure;
        try {
            ConvertPictureToBmp(jobs_[k].source, jobs_[k].target);
        } catch (...) {
            failure = std::current_exception();
        }
        {
            const std::lock_guard lock(mutex_);
            jobs_[k].done = true;
            jobs_[k].failure = failure;
        }
        jobDone_.notify_all();
    }
}

void TemporaryBitmaps::WaitFor(int k) {
    Job& job = jobs_.at(size_t(k));
    std::unique_lock lock(mutex_);
    jobDone_.wait(lock, [&] { return job.done; });
    if (job.failure) std::rethrow_exception(job.failure);
}

void TemporaryBitmaps::Stop() {
    stopping_ = true;
    for (std::thread& worker : workers_) worker.join();
    workers_.clear();
}

void TemporaryBitmaps::RemoveCopy(const QString& path) {
    const auto found = jobOfTarget_.constFind(path);
    if (found == jobOfTarget_.constEnd()) return;
    {
        const std::lock_guard lock(mutex_);
        Job& job = jobs_[found.value()];
        if (!job.done || job.removed || job.queued || removerStopping_) return;
        job.queued = true;
        toRemove_.push_back(found.value());
        if (!remover_.joinable()) remover_ = std::thread([this] { RemoveQueued(); });
    }
    removalQueued_.notify_all();
}

void TemporaryBitmaps::RemoveQueued() {
    std::unique_lock lock(mutex_);
    for (;;) {
        removalQueued_.wait(lock, [this] { return removerStopping_ || !toRemove_.empty(); });
        if (toRemove_.empty()) return;
        Job& job = jobs_[toRemove_.front()];
        toRemove_.pop_front();
        lock.unlock();
        const bool removed = QFile::remove(job.target);
        lock.lock();
        job.removed = removed;
    }
}

void TemporaryBitmaps::StopRemover() {
    {
        const std::lock_guard lock(mutex_);
        removerStopping_ = true;
    }
    removalQueued_.notify_all();
    if (remover_.joinable()) remover_.join();
}

void TemporaryBitmaps::Remove() {
    Stop();
    StopRemover();
    QStringList left;
    for (const Job& job : jobs_) {
        if (job.removed) continue;
        QFile file(job.target);
        if (file.exists() && !file.remove()) left << QDir::toNativeSeparators(job.target);
    }
    jobs_.clear();
    jobOfTarget_.clear();
    targets_.clear();
    if (!left.isEmpty()) {
        RaiseError(kPathFileAccess, QString(),
                   QStringLiteral("The temporary file %1 could not be deleted.")
                       .arg(left.join(QStringLiteral(", "))));
    }
}
