#pragma once

// The frames of a creation run: the .bmp pictures of one folder in natural name order, each
// loaded as a cBmp. While the caller works on one frame, the next is loaded on a worker thread,
// so at most two pictures are in memory at a time.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <future>
#include <memory>

class cBmp;

class FrameReader {
public:
    FrameReader() = default;
    ~FrameReader();
    FrameReader(const FrameReader&) = delete;
    FrameReader& operator=(const FrameReader&) = delete;

    // Lists the folder's .bmp pictures; the next Next() gives the first of them.
    void Start(const QString& folder);
    // How many pictures the listing holds.
    int32_t Count() const { return int32_t(names_.size()); }
    // The next picture, or null when the listing is exhausted. Raises when it cannot be loaded.
    std::shared_ptr<cBmp> Next();
    // Drops the picture loaded ahead (waiting for its loading to end).
    void Finish();

private:
    void LoadAhead();

    QString folder_;
    QStringList names_;
    qsizetype position_ = 0;
    std::future<std::shared_ptr<cBmp>> ahead_;
};
