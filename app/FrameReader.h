#pragma once

// The frames of a creation run: the .bmp pictures of one folder in natural name order, each
// loaded as a cBmp. While the caller works on one frame, the next is loaded on the reader's own
// thread, so at most two pictures are in memory at a time. The thread stays for the reader's
// life: the buffers it keeps for reading serve frame after frame.

#include <QString>
#include <QStringList>

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class cBmp;

class FrameReader {
public:
    // Told the path of each picture once it is loaded, on the thread that loaded it.
    using Loaded = std::function<void(const QString& path)>;

    FrameReader() = default;
    ~FrameReader();
    FrameReader(const FrameReader&) = delete;
    FrameReader& operator=(const FrameReader&) = delete;

    // Lists the folder's .bmp pictures; the next Next() gives the first of them.
    void Start(const QString& folder, Loaded loaded = {});
    // How many pictures the listing holds.
    int32_t Count() const { return int32_t(names_.size()); }
    // The next picture, or null when the listing is exhausted. Raises when it cannot be loaded.
    std::shared_ptr<cBmp> Next();
    // Drops the picture loaded ahead (waiting for its loading to end).
    void Finish();

private:
    void LoadAhead();
    void Run();

    QString folder_;
    QStringList names_;
    Loaded loaded_;
    qsizetype position_ = 0;

    // Between the caller and the loading thread, under `mutex_`: one picture asked for at a time.
    std::mutex mutex_;
    std::condition_variable changed_;
    QString wanted_;            // the path asked for, while `asked_`
    bool asked_ = false;        // a picture is asked for and not yet taken by Next or Finish
    bool ready_ = false;        // ... and it is loaded (or failed)
    bool stopping_ = false;
    std::shared_ptr<cBmp> picture_;
    std::exception_ptr failure_;
    std::thread thread_;  // started with the first picture asked for
};
