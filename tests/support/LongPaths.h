// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Folders whose paths the system refuses as too long: a real folder nested deeper than PATH_MAX
// (made one level at a time from the level above), and a path with a name over NAME_MAX.

#include <QFile>
#include <QString>

#include <climits>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testenv {

// A folder that exists under `under`, its path longer than PATH_MAX (path() is empty when it
// could not be made); removed again, level by level, when this ends.
class FolderBeyondPathMax {
public:
    explicit FolderBeyondPathMax(const QString& under) : path_(under) {
        int at = ::open(QFile::encodeName(under).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        while (at >= 0 && QFile::encodeName(path_).size() <= PATH_MAX) {
            levels_.push_back(at);
            if (::mkdirat(at, kName, 0755) != 0) {
                path_.clear();
                return;
            }
            at = ::openat(at, kName, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            path_ += QLatin1Char('/') + QLatin1String(kName);
        }
        if (at < 0) {
            path_.clear();
            return;
        }
        ::close(at);
    }
    ~FolderBeyondPathMax() {
        for (auto level = levels_.rbegin(); level != levels_.rend(); ++level) {
            ::unlinkat(*level, kName, AT_REMOVEDIR);
            ::close(*level);
        }
    }
    FolderBeyondPathMax(const FolderBeyondPathMax&) = delete;
    FolderBeyondPathMax& operator=(const FolderBeyondPathMax&) = delete;

    const QString& path() const { return path_; }

private:
    static constexpr char kName[] =
        "dddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddd"
        "dddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddd";
    QString path_;
    std::vector<int> levels_;  // each level's folder, holding the next one
};

// A path under `folder` whose last name is longer than NAME_MAX.
inline QString NameBeyondNameMax(const QString& folder) {
    return folder + QLatin1Char('/') + QString(NAME_MAX + 1, QLatin1Char('n'));
}

}  // namespace testenv
