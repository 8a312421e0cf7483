#pragma once

// The private folder of one creation run, for the temporary .bmp copies of its .jpg pictures:
// never the picture folder, which a run only reads. It goes under the user's cache folder, or
// under the temporary folder when the cache has no room or cannot be written. A run that is
// killed leaves its folder behind; the next run removes it, once no live run owns it (each
// folder is owned through a lock file beside it that the system frees when its process ends).

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

class QLockFile;

class RunFolder {
public:
    // Makes a folder with room for `bytes`. Raises (leaving nothing behind) when no place has the
    // room or none can be written.
    explicit RunFolder(int64_t bytes);
    // Removes the folder and everything in it.
    ~RunFolder();
    RunFolder(const RunFolder&) = delete;
    RunFolder& operator=(const RunFolder&) = delete;

    const QString& Path() const { return path_; }

    // The places a run folder may go, in the order they are tried.
    static QStringList Places();
    // Removes the folders (and lock files) of runs that no longer live, in every place.
    static void RemoveAbandoned();

private:
    std::unique_ptr<QLockFile> lock_;
    QString path_;
};
