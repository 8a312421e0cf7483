// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A machine whose FFmpeg libraries (or another library the program opens when it needs it)
// cannot be used, for a child process: a folder holding a damaged copy of the library, of the
// file name the program opens, put first on the child's library path.

#include "tests/support/TestEnvironment.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

extern "C" {
#include <libavutil/version.h>
}

namespace testenv {

// The file name of the libavutil that the program opens ("libavutil.so.57").
inline QString AvutilLibrary() {
    return QStringLiteral("libavutil.so.") + QString::number(LIBAVUTIL_VERSION_MAJOR);
}

// Makes `child` (not yet started) find a damaged library of the file name `library`
// ("libjpeg.so.62") before the real one.
inline void WithDamagedLibrary(QProcess& child, const QString& library) {
    const QString folder = MakeFolder(QStringLiteral("damaged libraries"));
    QFile damaged(folder + QLatin1Char('/') + library);
    if (damaged.open(QIODevice::WriteOnly)) damaged.write("not a library");
    damaged.close();
    QProcessEnvironment environment = child.processEnvironment().isEmpty()
                                          ? QProcessEnvironment::systemEnvironment()
                                          : child.processEnvironment();
    environment.insert(QStringLiteral("LD_LIBRARY_PATH"), folder);
    child.setProcessEnvironment(environment);
}

// Makes `child` (not yet started) find a damaged libavutil before the real one.
inline void WithDamagedFfmpeg(QProcess& child) { WithDamagedLibrary(child, AvutilLibrary()); }

}  // namespace testenv
