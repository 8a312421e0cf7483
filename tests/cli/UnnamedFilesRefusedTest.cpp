// SPDX-License-Identifier: GPL-3.0-or-later
// reelkin-cli on a file system that makes no file without a name (as FUSE, NFS and vfat refuse
// O_TMPFILE, here refused by a preloaded library): the AVI is written under a hidden temporary
// name beside its target. A killed run leaves that file behind; the next run into the folder
// removes it, and never a file that a live run is still writing.
#include "tests/app/CreationRunFixtures.h"
#include "tests/cli/CliProcess.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>

#include <sys/stat.h>
#include <unistd.h>

using clitest::Output;
using runfixtures::FrameCount;
using runfixtures::NumberedNames;
using runfixtures::WritePictures;

namespace {

QStringList Entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                      QDir::NoDotAndDotDot,
                                  QDir::Name);
}

// The hidden temporary files in `folder`.
QStringList PendingFiles(const QString& folder) {
    return Entries(folder).filter(QStringLiteral(".part"));
}

// The tool writing `output` from `pictures` on a file system without unnamed files.
void Configure(QProcess& cli, const QString& output, const QString& pictures) {
    clitest::Configure(cli, {QStringLiteral("-o"), output, pictures});
    QProcessEnvironment environment = cli.processEnvironment();
    environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(REFUSE_UNNAMED_FILES));
    // AddressSanitizer's runtime is not first among preloaded libraries then, which is harmless.
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       environment.value(QStringLiteral("ASAN_OPTIONS")) +
                           QStringLiteral(":verify_asan_link_order=0"));
    cli.setProcessEnvironment(environment);
}

// Starts `cli` and returns once its AVI is being written under a temporary name in `folder`
// (empty when the tool ended first).
QString StartUntilPending(QProcess& cli, const QString& folder, const QStringList& others = {}) {
    cli.start();
    if (!clitest::ReadUntil(cli, "Writing").contains("Writing")) return QString();
    for (;;) {
        QStringList pending = PendingFiles(folder);
        for (const QString& other : others) pending.removeAll(other);
        if (!pending.isEmpty()) return pending.first();
        if (cli.state() != QProcess::Running || cli.waitForFinished(0)) return QString();
        QThread::yieldCurrentThread();
    }
}

QString LongRunFolder() {
    const QString folder = testenv::MakeFolder(QStringLiteral("pictures"));
    WritePictures(folder, NumberedNames(150, QStringLiteral("bmp")), QSize(320, 240));
    return folder;
}

TEST(UnnamedFilesRefused, AKilledRunsFileIsRemovedByTheNextRunIntoTheFolder) {
    const QString pictures = LongRunFolder();
    const QString output = Output();
    const QString folder = QFileInfo(output).absolutePath();
    QProcess killed;
    Configure(killed, output, pictures);
    const QString left = StartUntilPending(killed, folder);
    ASSERT_FALSE(left.isEmpty()) << "the run ended before it could be killed";
    ::kill(pid_t(killed.processId()), SIGKILL);
    ASSERT_TRUE(killed.waitForFinished(-1));
    ASSERT_EQ(Entries(folder), QStringList{left}) << "the killed run left its file";

    const QString other = folder + QStringLiteral("/other.avi");
    QProcess next;
    Configure(next, other, pictures);
    next.start();
    ASSERT_TRUE(next.waitForFinished(-1));

    EXPECT_EQ(next.exitCode(), 0) << next.readAllStandardError().toStdString();
    EXPECT_EQ(FrameCount(other), 150);
    EXPECT_EQ(Entries(folder), QStringList{QStringLiteral("other.avi")});
}

// What only looks like a killed run's file stays: a name of another shape, a link, a named
// pipe, another user's file.
TEST(UnnamedFilesRefused, OnlyFilesThatKilledRunsLeftAreRemoved) {
    const QString pictures = testenv::MakeFolder(QStringLiteral("pictures"));
    WritePictures(pictures, NumberedNames(2, QStringLiteral("bmp")));
    const QString output = Output();
    const QString folder = QFileInfo(output).absolutePath();
    const QString lookalike = QStringLiteral(".notes.txt.v2.part");
    const QString visible = QStringLiteral("clip.avi.0123456789abc.part");
    const QString link = QStringLiteral(".a.avi.0123456789abc.part");
    const QString pipe = QStringLiteral(".b.avi.0123456789abc.part");
    const QString others = QStringLiteral(".c.avi.0123456789abc.part");
    const QString target = testenv::Sandbox() + QStringLiteral("/kept");
    for (const QString& name : {lookalike, visible, others}) {
        QFile file(folder + QLatin1Char('/') + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("kept");
    }
    {
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QFile::link(target, folder + QLatin1Char('/') + link));
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder + QLatin1Char('/') + pipe).constData(), 0600), 0);
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(QFile::encodeName(folder + QLatin1Char('/') + others).constData(),
                          65534, 65534),
                  0);
    }
    const QStringList before = Entries(folder);

    QProcess run;
    Configure(run, output, pictures);
    run.start();
    ASSERT_TRUE(run.waitForFinished(-1));

    EXPECT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();
    QStringList expected = before;
    expected << QStringLiteral("clip.avi");
    expected.sort();
    EXPECT_EQ(Entries(folder), expected);
}

// A run held while another one writes into the same folder from start to end: the other leaves
// the held run's file alone, and both files come out whole.
TEST(UnnamedFilesRefused, TwoRunsAtOnceIntoOneFolderKeepEachOthersFiles) {
    const QString pictures = LongRunFolder();
    const QString small = testenv::MakeFolder(QStringLiteral("small"));
    WritePictures(small, NumberedNames(2, QStringLiteral("bmp")));
    const QString first = Output();
    const QString folder = QFileInfo(first).absolutePath();
    const QString second = folder + QStringLiteral("/second.avi");

    QProcess held;
    Configure(held, first, pictures);
    const QString heldFile = StartUntilPending(held, folder);
    ASSERT_FALSE(heldFile.isEmpty()) << "the run ended before it could be held";
    ::kill(pid_t(held.processId()), SIGSTOP);
    QProcess meanwhile;
    Configure(meanwhile, second, small);
    meanwhile.start();
    ASSERT_TRUE(meanwhile.waitForFinished(-1));
    const QStringList duringHold = Entries(folder);
    ::kill(pid_t(held.processId()), SIGCONT);
    ASSERT_TRUE(held.waitForFinished(-1));

    EXPECT_EQ(meanwhile.exitCode(), 0) << meanwhile.readAllStandardError().toStdString();
    EXPECT_EQ(duringHold, QStringList({heldFile, QStringLiteral("second.avi")}));
    EXPECT_EQ(held.exitCode(), 0) << held.readAllStandardError().toStdString();
    EXPECT_EQ(FrameCount(first), 150);
    EXPECT_EQ(FrameCount(second), 2);
    EXPECT_EQ(Entries(folder), QStringList({QStringLiteral("clip.avi"), QStringLiteral("second.avi")}));
}

}  // namespace
