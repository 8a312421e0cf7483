// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Sound files for the tests, made by ffmpeg from its lavfi sources (sine, anoisesrc, and the
// test pictures of testsrc for a video without sound).

#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace soundfixtures {

// The file `name` in the test's sandbox, made from the lavfi description `source` with
// ffmpeg's `output` options (codec, channels); empty when ffmpeg fails.
inline QString MakeSound(const QString& name, const QString& source,
                         const QStringList& output = {}) {
    const QString path = QDir(testenv::Sandbox()).filePath(name);
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 QStringList{"-v", "error", "-y", "-nostdin", "-f", "lavfi", "-i", source} +
                     output + QStringList{path});
    const bool made = ffmpeg.waitForFinished(120000) && ffmpeg.exitStatus() == QProcess::NormalExit &&
                      ffmpeg.exitCode() == 0;
    return made ? path : QString();
}

}  // namespace soundfixtures
