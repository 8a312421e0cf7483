// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A machine whose FFmpeg libraries cannot be used, for a child process: a folder holding a
// damaged libavutil of the major version the program was built for, put first on the child's
// library path.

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

// Makes `child` (not yet started) find a damaged libavutil before the real one.
inline void WithDamagedFfmpeg(QProcess& child) {
    const QString folder = MakeFolder(QStringLiteral("damaged libraries"));
    QFile damaged(folder + QLatin1Char('/') + AvutilLibrary());
    if (damaged.open(QIODevice::WriteOnly)) damaged.write("not a library");
    damaged.close();
    QProcessEnvironment environment = child.processEnvironment().isEmpty()
                                          ? QProcessEnvironment::systemEnvironment()
                                          : child.processEnvironment();
    environment.insert(QStringLiteral("LD_LIBRARY_PATH"), folder);
    child.setProcessEnvironment(environment);
}

}  // namespace testenv
