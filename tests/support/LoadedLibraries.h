// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The libraries a program loads, as the dynamic loader reports them (LD_DEBUG=files), for the
// tests of what a start loads and what it leaves for later.

#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace testenv {

// Runs `child` (set up, not yet started) to its end; the file names of the libraries it loaded,
// in the order it loaded them ("libQt6Core.so.6", ...).
inline QStringList LoadedLibraries(QProcess& child) {
    QProcessEnvironment environment = child.processEnvironment().isEmpty()
                                          ? QProcessEnvironment::systemEnvironment()
                                          : child.processEnvironment();
    environment.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("files"));
    child.setProcessEnvironment(environment);
    child.start();
    child.waitForFinished(-1);
    QStringList loaded;
    static const QRegularExpression line(QStringLiteral("\\bfile=([^ \\[]+)"));
    auto matches = line.globalMatch(QString::fromLocal8Bit(child.readAllStandardError()));
    while (matches.hasNext()) {
        const QString file = matches.next().captured(1);
        if (!loaded.contains(file)) loaded << file;
    }
    return loaded;
}

// The libraries the programs open when they first read a JPEG, TIFF or WebP picture.
inline QStringList PictureLibraries() {
    return {QStringLiteral(REELKIN_LIBJPEG_FILE), QStringLiteral(REELKIN_LIBTIFF_FILE),
            QStringLiteral(REELKIN_LIBWEBP_FILE), QStringLiteral(REELKIN_LIBWEBPDEMUX_FILE)};
}

}  // namespace testenv
