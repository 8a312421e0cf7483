/*
 * Converts .jpg pictures to .bmp files on a pool of threads and deletes the files again, singly
 * while the run goes on or together at the end. Start sizes the folder, claims every name and only
 * then launches the workers, so the job list does not grow while threads index it. Workers draw
 * jobs from an atomic counter; a job's flags and the removal queue pass between running threads
 * under one mutex. RemoveAll joins every thread before it clears the jobs.
 */
#include "app/TemporaryBitmaps.h"

#include "app/RunFolder.h"
#include "platform/core/FileNames.h"
#include "platform/core/ReelkinError.h"
#include "platform/picture/PictureFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSize>
#include <QThread>

#include <algorithm>

namespace {
// "name.jpg" -> "name", "a.b.jpg" -> "a.b": the name up to its last dot.
QString StemOf(const QString& name) {
    // A name without a dot stays whole; ".jpg" gives an empty stem.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}
}  // namespace

TemporaryBitmaps::TemporaryBitmaps(QString folder) : folder_(std::move(folder)) {}

TemporaryBitmaps::~TemporaryBitmaps() {
    StopConversions();
    try {
        // RemoveAll can raise, and an exception leaving a destructor would end the process.
        RemoveAll();
    } catch (const ReelkinError&) {
        // Reported by the run when it removed them itself; the folder goes with them below.
    }
    copyFolder_.reset();
}

QString TemporaryBitmaps::CopyFolder() const {
    return copyFolder_ ? copyFolder_->Path() : QString();
}

int64_t TemporaryBitmaps::EstimatedBytes(const QString& folder, const QStringList& jpgNames) {
    const QDir dir(folder);
    int64_t total = 0;
    for (const QString& name : jpgNames) {
        int32_t width = 0, height = 0;
        if (!platform::picture::ReadPictureSize(dir.filePath(name), &width, &height)) continue;
        const QSize size(width, height);
        const int64_t rowBytes = platform::gdi::DibStride(size.width(), 24);
        // Rows are padded to multiples of 4 bytes: a picture 101 wide and 10 high has rows of 303
        // bytes, padded to 304, and counts 54 + 3040 = 3094.
        total += 54 + rowBytes * size.height();
    }
    return total;
}

void TemporaryBitmaps::Start(const QStringList& jpgNames) {
    copyFolder_ = std::make_unique<RunFolder>(EstimatedBytes(folder_, jpgNames));
    ClaimNames(jpgNames);
    // Never more threads than pictures: 8 cores and 3 pictures give 3 threads, and an empty list
    // gives none.
    const int threads = std::min(std::max(QThread::idealThreadCount(), 1), int(jobs_.size()));
    for (int i = 0; i < threads; ++i) workers_.emplace_back([this] { Work(); });
}

void TemporaryBitmaps::ClaimNames(const QStringList& jpgNames) {
    const QDir pictures(folder_);
    const QDir copies(copyFolder_->Path());
    QSet<QString> taken;
    for (const QString& entry : platform::FolderNames(folder_)) taken.insert(entry.toCaseFolded());
    jobs_.reserve(size_t(jpgNames.size()));
    for (const QString& name : jpgNames) {
        const QString stem = StemOf(name);
        QString target = stem + QStringLiteral(".bmp");
        // With "A.BMP" in the folder, "a.jpg" gets "a (2).bmp" and a following "a.jpeg" gets "a
        // (3).bmp".
        for (int copy = 2; taken.contains(target.toCaseFolded()); ++copy)
            target = stem + QStringLiteral(" (%1).bmp").arg(copy);
        taken.insert(target.toCaseFolded());
        QFile claim;
        QString reason;
        // NewOnly fails on a file that already exists. The empty file holds the name until a
        // worker writes the picture, and `claim` closes it at the end of each round.
        if (!platform::OpenFile(claim, copies.filePath(target),
                                QIODevice::WriteOnly | QIODevice::NewOnly, &reason)) {
            RemoveAll();
            RaiseError(RuntimeError::PathFileAccessError, QString(),
                       QStringLiteral("The temporary .bmp copy of %1 cannot be made in %2 (%3).")
                           .arg(QDir::toNativeSeparators(pictures.filePath(name)),
                                QDir::toNativeSeparators(copies.path()), reason));
        }
        targets_ << target;
        // Taken before the push_back below, the size is this job's own index.
        jobOfTarget_.insert(copies.filePath(target), jobs_.size());
        Job job;
        job.source = pictures.filePath(name);
        job.target = copies.filePath(target);
        jobs_.push_back(std::move(job));
    }
}

void TemporaryBitmaps::Work() {
    while (!stopping_) {
        // The atomic increment gives each worker a different index, so no two convert the same
        // picture.
        const size_t k = nextJob_++;
        if (k >= jobs_.size()) return;
        std::exception_ptr failure;
        try {
            using platform::picture::ConversionResult;
            QString error;
            switch (platform::picture::ConvertToBmpFile(jobs_[k].source, jobs_[k].target, &error,
                                                        &stopping_)) {
            case ConversionResult::Converted:
                break;
            case ConversionResult::NotLoaded:
            // An abandoned conversion counts as a failure, so that nobody waiting takes its copy
            // for a finished one.
            case ConversionResult::Abandoned:
                RaiseError(RuntimeError::InvalidPicture, QString(), error);
            case ConversionResult::NotSaved:
                RaiseError(RuntimeError::PathFileAccessError, QString(), error);
            }
        } catch (...) {
            // An exception that left the thread's function would end the process; WaitFor rethrows
            // it in the caller's thread instead.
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

bool TemporaryBitmaps::WaitFor(int k, const KeepWaiting& keepWaiting) {
    // Raises std::out_of_range for a k outside the list, so also before Start.
    Job& job = jobs_.at(size_t(k));
    std::unique_lock lock(mutex_);
    if (!WaitPolled(lock, jobDone_, [&] { return job.done; }, keepWaiting)) return false;
    // The failure stays in the job: waiting for the same copy again raises it again.
    if (job.failure) std::rethrow_exception(job.failure);
    return true;
}

void TemporaryBitmaps::StopConversions() {
    // Never set back, so one object serves a single Start.
    stopping_ = true;
    // Call this without holding mutex_: a worker needs it to record its last job before it can
    // end.
    for (std::thread& worker : workers_) worker.join();
    workers_.clear();
}

void TemporaryBitmaps::RemoveEarly(const QString& path) {
    const auto found = jobOfTarget_.constFind(path);
    if (found == jobOfTarget_.constEnd()) return;
    {
        const std::lock_guard lock(mutex_);
        Job& job = jobs_[found.value()];
        // A copy not yet done may still be being written. `queued` stays set even when the
        // deletion fails, so each copy is tried here once at most.
        if (!job.done || job.removed || job.queued || removerStopping_) return;
        job.queued = true;
        toRemove_.push_back(found.value());
        // Started under the lock, so that two callers cannot both start the thread.
        if (!remover_.joinable()) remover_ = std::thread([this] { RemoveEarlyCopies(); });
    }
    removalQueued_.notify_all();
}

void TemporaryBitmaps::RemoveEarlyCopies() {
    std::unique_lock lock(mutex_);
    for (;;) {
        removalQueued_.wait(lock, [this] { return removerStopping_ || !toRemove_.empty(); });
        // Leaves only with an empty queue: copies queued before the stop are still deleted.
        if (toRemove_.empty()) return;
        Job& job = jobs_[toRemove_.front()];
        toRemove_.pop_front();
        // The disk may be slow; workers and waiters can use the mutex meanwhile.
        lock.unlock();
        const bool removed = platform::RemoveFile(job.target);
        lock.lock();
        job.removed = removed;
    }
}

void TemporaryBitmaps::FinishEarlyRemovals() {
    {
        const std::lock_guard lock(mutex_);
        // Set under the lock, or the remover could test the flag, miss the notification and sleep
        // on, and the join would never return.
        removerStopping_ = true;
    }
    removalQueued_.notify_all();
    if (remover_.joinable()) remover_.join();
}

void TemporaryBitmaps::RemoveAll() {
    StopConversions();
    FinishEarlyRemovals();
    QStringList left;
    for (const Job& job : jobs_) {
        if (job.removed) continue;
        // Copies never converted are deleted too, since their claimed files exist.
        if (platform::KindOf(job.target) != platform::PathKind::Missing &&
            !platform::RemoveFile(job.target))
            left << QDir::toNativeSeparators(job.target);
    }
    // Cleared before raising, so that the destructor's own RemoveAll finds nothing left to report.
    jobs_.clear();
    jobOfTarget_.clear();
    targets_.clear();
    if (!left.isEmpty()) {
        RaiseError(RuntimeError::PathFileAccessError, QString(),
                   QStringLiteral("The temporary file %1 could not be deleted.")
                       .arg(left.join(QStringLiteral(", "))));
    }
}
