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

// The file at `path`, made from the lavfi description `source` with ffmpeg's `output` options
// (codec, channels); false when ffmpeg fails.
inline bool MakeSoundAt(const QString& path, const QString& source,
                        const QStringList& output = {}) {
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 QStringList{"-v", "error", "-y", "-nostdin", "-f", "lavfi", "-i", source} +
                     output + QStringList{path});
    return ffmpeg.waitForFinished(120000) && ffmpeg.exitStatus() == QProcess::NormalExit &&
           ffmpeg.exitCode() == 0;
}

// The file `name` in the test's sandbox, as MakeSoundAt makes it; empty when ffmpeg fails.
inline QString MakeSound(const QString& name, const QString& source,
                         const QStringList& output = {}) {
    const QString path = QDir(testenv::Sandbox()).filePath(name);
    return MakeSoundAt(path, source, output) ? path : QString();
}

// Ten minutes of sine as MP3 in the test's sandbox: a sound that takes a while to read through
// (about half a second on a fast machine); empty when ffmpeg cannot make it.
inline QString LongSound() {
    return MakeSound(QStringLiteral("long.mp3"),
                     QStringLiteral("sine=frequency=440:sample_rate=44100:duration=600"),
                     {"-c:a", "libmp3lame", "-b:a", "64k"});
}

}  // namespace soundfixtures
