// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/core/ProgramInfo.h"

#include "platform/core/FileNames.h"

#include "ProgramVersion.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryFile>

namespace platform {
namespace {
// Answers what the program is called, where it lives, where its output goes and what it was
// started with. The override kept here is looked at first by ProgramFolder, so the test for an
// installed copy and the choice of the output folder follow it too. It is a plain static without a
// lock.
QString& ProgramFolderOverride() {
    static QString folder;
    return folder;
}

// Makes the folder when it is missing, then proves that it can be written by creating a file in
// it; QTemporaryFile removes that file again when `probe` goes out of scope.
bool IsWritableFolder(const QString& folder) {
    if (!QDir().mkpath(folder)) return false;
    QTemporaryFile probe(folder + QStringLiteral("/.reelkin-probe-XXXXXX"));
    return probe.open();
}

// True when the program runs from an installed copy: the installation puts the desktop entry at
// REELKIN_INSTALLED_MARK, relative to the program's folder.
bool IsInstalledProgram() {
    return QFileInfo::exists(ProgramFolder() + QStringLiteral("/" REELKIN_INSTALLED_MARK));
}
}  // namespace

QString ProgramVersion() { return QStringLiteral(REELKIN_VERSION); }

QString ExecutableBaseName() {
    if (QCoreApplication::instance()) {
        // Only the last extension is cut off: "reelkin-1.2.bin" gives "reelkin-1.2".
        const QString base = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
        if (!base.isEmpty()) return base;
    }
    return QStringLiteral("reelkin");
}

QString ProgramFolder() {
    if (!ProgramFolderOverride().isEmpty()) return ProgramFolderOverride();
    if (QCoreApplication::instance()) return QCoreApplication::applicationDirPath();
    return QDir::currentPath();
}

void SetProgramFolderOverride(const QString& folder) {
    // Callers append "/..." to the folder, so slashes at the end go: "/tmp/x//" becomes "/tmp/x".
    // The size test keeps the root "/" from becoming empty, which would mean no override.
    QString cleaned = folder;
    while (cleaned.size() > 1 && cleaned.endsWith(QLatin1Char('/'))) cleaned.chop(1);
    ProgramFolderOverride() = cleaned;
}

QString VaneAviFolder() {
    // This must be asked before IsWritableFolder, which would already create the folder beside an
    // installed program.
    if (!IsInstalledProgram()) {
        const QString besideProgram = ProgramFolder() + QStringLiteral("/VaneAvi");
        if (IsWritableFolder(besideProgram)) return besideProgram;
    }
    QString movies = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    if (movies.isEmpty()) movies = QDir::homePath();
    const QString inMovies = movies + QStringLiteral("/VaneAvi");
    QDir().mkpath(inMovies);
    return inMovies;
}

QStringList CommandLineArguments(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << DecodeFileName(QByteArray(argv[i]));
    return arguments;
}

QString CommandLineText(int argc, char** argv) {
    // Arguments are joined without quotes, so "a b" and "c" become "a b c"; with no arguments the
    // text is empty.
    return CommandLineArguments(argc, argv).mid(1).join(QLatin1Char(' '));
}

}  // namespace platform
