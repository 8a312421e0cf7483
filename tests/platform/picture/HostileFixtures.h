// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Files for the hostile-input tests: bytes written as a file, optionally stretched to a sparse
// file of gigabytes (cheap on disk, but a reader that reads it all takes that long and that
// much memory), and a small valid bitmap to start from.

#include "tests/platform/picture/BmpFixtures.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <cstdint>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

namespace hostilefixture {

// Writes `bytes` as `path`, then makes the file `sparseSize` bytes long when that is given.
inline void WriteFile(const QString& path, const QByteArray& bytes, qint64 sparseSize = 0) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    if (sparseSize > 0) {
        ASSERT_TRUE(file.resize(sparseSize));
    }
}

inline QByteArray AsBytes(const bmpfixture::Bytes& bytes) {
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

// A 64 x 48 8-bit bitmap file.
inline QByteArray SmallBmp() {
    return AsBytes(bmpfixture::Build({40, 64, 48, 8, 0, std::vector<uint32_t>(256, 0x336699), {}, 0,
                                      bmpfixture::Bytes(64 * 48, 5)}));
}

#ifdef Q_OS_UNIX
// The most memory this process has held so far, in bytes.
inline int64_t PeakMemory() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return int64_t(usage.ru_maxrss) * 1024;
}
#endif

}  // namespace hostilefixture
