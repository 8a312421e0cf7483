// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Running ffmpeg as the independent reader and writer of picture files in tests.

#include <QByteArray>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

namespace ffmpegtool {

inline bool Installed() { return !QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty(); }

// Runs ffmpeg quietly, overwriting outputs; false when it fails. Its standard output goes to
// `output` when given.
inline bool Run(const QStringList& arguments, QByteArray* output = nullptr) {
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), QStringList{"-v", "error", "-y", "-nostdin"} + arguments);
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0) return false;
    if (output != nullptr) *output = ffmpeg.readAllStandardOutput();
    return true;
}

}  // namespace ffmpegtool
