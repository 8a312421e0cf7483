#pragma once

// The temporary .bmp copies of a folder's .jpg pictures that a creation run makes, so that they
// take part as frames, and removes afterwards. They go into the run's private folder (RunFolder),
// never into the picture folder, which is only read.
//
// A copy takes the name it would have beside its picture: the picture's name with ".bmp" in
// place of its last extension ("a.b.jpg" gives "a.b.bmp"), or "a (2).bmp", "a (3).bmp", ... when
// that name is taken in the picture folder (whatever its letter case) or by another copy. So the
// copies and the folder's own .bmp pictures take their places among each other by name, as if
// they lay side by side. Every copy's file is made before any picture is converted.
//
// The conversions run on worker threads, at most one picture per thread in memory at a time;
// the caller waits for them in order. A copy whose frame has been read can go at once, so that
// the folder holds fewer copies as the run goes on; the rest go at the end.

#include "app/PolledWait.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class RunFolder;

class TemporaryBitmaps {
public:
    explicit TemporaryBitmaps(QString folder);
    // Stops the conversions and removes every copy still there.
    ~TemporaryBitmaps();
    TemporaryBitmaps(const TemporaryBitmaps&) = delete;
    TemporaryBitmaps& operator=(const TemporaryBitmaps&) = delete;

    // Bytes of the .bmp copies of `jpgNames` (24 bits per pixel, sizes read from the pictures'
    // headers; a picture whose header cannot be read counts 0).
    static int64_t EstimatedBytes(const QString& folder, const QStringList& jpgNames);

    // Makes the run's private folder with room for the copies, claims their names and starts
    // converting. Raises (leaving nothing behind) when no place has room or can be written.
    void Start(const QStringList& jpgNames);
    // Waits until copy k (in the order of `jpgNames`) is written, and raises its failure; false
    // when `keepWaiting` ended the wait first.
    bool WaitFor(int k, const KeepWaiting& keepWaiting = {});
    // Has the copy at `path` (a path as made by QDir(folder).filePath) deleted now that its frame
    // has been read, on a thread of its own: deleting a large file can wait for the disk. Nothing
    // happens for any other path. Safe from any thread until RemoveAll; a copy that cannot be
    // deleted now is left to RemoveAll.
    void RemoveEarly(const QString& path);
    // Waits until the copies that RemoveEarly was given are deleted; copies given to it later
    // are left to RemoveAll.
    void FinishEarlyRemovals();
    // Stops the conversions and deletes every copy made. Raises when one cannot be deleted
    // (after trying all).
    void RemoveAll();

    // The names of the copies (without folder), in the order of `jpgNames`: the names they
    // would have in the picture folder.
    const QStringList& Names() const { return targets_; }
    // Where copy k is, and the picture it is made from.
    QString CopyPath(int k) const { return jobs_.at(size_t(k)).target; }
    QString SourcePath(int k) const { return jobs_.at(size_t(k)).source; }
    // The folder that holds the copies; empty before Start.
    QString CopyFolder() const;

private:
    struct Job {
        QString source;
        QString target;
        bool done = false;
        bool queued = false;  // for removal ahead of the end
        bool removed = false;
        std::exception_ptr failure;
    };

    void ClaimNames(const QStringList& jpgNames);
    // A worker thread: converts pictures until none is left or the conversions are stopped.
    void Work();
    // Lets no further conversion begin and gives up those under way.
    void StopConversions();
    // The thread of the early removals.
    void RemoveEarlyCopies();

    const QString folder_;
    std::unique_ptr<RunFolder> copyFolder_;
    QStringList targets_;
    std::vector<Job> jobs_;
    QHash<QString, size_t> jobOfTarget_;
    std::vector<std::thread> workers_;
    std::mutex mutex_;
    std::condition_variable jobDone_;
    std::atomic<size_t> nextJob_{0};
    std::atomic<bool> stopping_{false};
    std::deque<size_t> toRemove_;  // jobs whose copies are to go ahead of the end
    std::condition_variable removalQueued_;
    bool removerStopping_ = false;
    std::thread remover_;
};
