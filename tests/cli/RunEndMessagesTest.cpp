// SPDX-License-Identifier: GPL-3.0-or-later
// What reelkin-cli says when a run fails: a frame that cannot be written is a failure to add an
// image, while a file whose frames were all taken but whose end cannot be written, or that can
// no longer take its name, is a failure to complete the file. Each message names its cause.
#include "tests/app/CreationRunFixtures.h"
#include "tests/cli/CliProcess.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <vector>

#ifdef Q_OS_UNIX
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

using clitest::Configure;
using clitest::Output;
using clitest::RunCli;
using runfixtures::NumberedNames;
using runfixtures::WritePictures;

namespace {

const QString kFailed = QStringLiteral("An error occurred whilst creating the AVI: ");
const QString kAddingImage = QStringLiteral("Failed to add image to the AVI Stream.");
const QString kCompletingFile = QStringLiteral("Failed to complete the AVI file.");

// Files that the tool writes stop growing at `limit` bytes, as on a full disk.
void LimitFileSize(QProcess& cli, qint64 limit) {
    cli.setChildProcessModifier([limit] {
        const rlimit size{rlim_t(limit), rlim_t(limit)};
        setrlimit(RLIMIT_FSIZE, &size);
        signal(SIGXFSZ, SIG_IGN);
    });
}

// The tool's output folder becomes, for the tool alone, a file system of `bytes` (a tmpfs in a
// mount namespace of its own): a disk that is really full. Needs root; the tool ends with 97
// where it cannot be had.
void OnASmallDisk(QProcess& cli, const QString& output, qint64 bytes) {
    const QByteArray folder = QFile::encodeName(QFileInfo(output).absolutePath());
    const QByteArray options = "size=" + QByteArray::number(bytes);
    cli.setChildProcessModifier([folder, options] {
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", folder.constData(), "tmpfs", 0, options.constData()) != 0)
            ::_exit(97);
    });
}

constexpr qint64 kPage = 4096;  // a tmpfs holds whole pages

struct Case {
    const char* title;
    // Starts `cli` on a run into `output`, the size of whose complete file is `whole`, and
    // waits for its end.
    std::function<void(QProcess& cli, const QString& output, qint64 whole)> run;
    const QString& prefix;
    const char* reason;
};

TEST(RunEndMessages, TheEndOfAFileHasAPrefixOfItsOwn) {
    // Frames larger than a page: a disk that is a page short of the whole file fails only the
    // last frame and the end.
    const QString folder = testenv::MakeFolder(QStringLiteral("pictures"));
    WritePictures(folder, NumberedNames(30, QStringLiteral("bmp")), QSize(48, 40));
    const QStringList dib{QStringLiteral("-c"), QStringLiteral("DIB ")};
    const QString whole = Output();
    ASSERT_EQ(RunCli(dib + QStringList{QStringLiteral("-o"), whole, folder}).status, 0);
    const qint64 wholeSize = QFileInfo(whole).size();

    const Case cases[] = {
        {"a frame in the middle cannot be written",
         [&](QProcess& cli, const QString& output, qint64 size) {
             Configure(cli, dib + QStringList{QStringLiteral("-o"), output, folder});
             LimitFileSize(cli, size / 3);
             cli.start();
             cli.waitForFinished(-1);
         },
         kAddingImage, "the file cannot be written (is the disk full?)"},
        {"the end cannot be written",
         [&](QProcess& cli, const QString& output, qint64 size) {
             Configure(cli, dib + QStringList{QStringLiteral("-o"), output, folder});
             LimitFileSize(cli, size - 2000);
             cli.start();
             cli.waitForFinished(-1);
         },
         kCompletingFile, "the AVI file cannot be completed (is the disk full?)"},
        {"a file of its name was made meanwhile",
         [&](QProcess& cli, const QString& output, qint64) {
             Configure(cli, dib + QStringList{QStringLiteral("-o"), output, folder});
             clitest::HeldOutput held(cli);
             cli.start();
             ASSERT_TRUE(held.WaitUntilHeld(cli));
             runfixtures::WriteFile(output, QByteArray("another program's file"));
             held.Release();
             cli.waitForFinished(-1);
         },
         kCompletingFile, "exists by now"},
    };
    const Case onFullDisks[] = {
        {"a full disk in the middle",
         [&](QProcess& cli, const QString& output, qint64 size) {
             Configure(cli, dib + QStringList{QStringLiteral("-o"), output, folder});
             OnASmallDisk(cli, output, size / 3 / kPage * kPage);
             cli.start();
             cli.waitForFinished(-1);
         },
         kAddingImage, "the file cannot be written (is the disk full?)"},
        {"a disk that is full at the end",
         [&](QProcess& cli, const QString& output, qint64 size) {
             Configure(cli, dib + QStringList{QStringLiteral("-o"), output, folder});
             OnASmallDisk(cli, output, (size - 1) / kPage * kPage);
             cli.start();
             cli.waitForFinished(-1);
         },
         kCompletingFile, "the AVI file cannot be completed (is the disk full?)"},
    };
    std::vector<const Case*> all;
    for (const Case& c : cases) all.push_back(&c);
    // Only root can make a file system of its own; the file size limit stands in elsewhere.
    if (clitest::RunningAsRoot())
        for (const Case& c : onFullDisks) all.push_back(&c);
    for (const Case* each : all) {
        const Case& c = *each;
        const QString output = Output();
        QProcess cli;
        c.run(cli, output, wholeSize);
        const QString err = QString::fromLocal8Bit(cli.readAllStandardError());
        EXPECT_EQ(cli.exitCode(), 1) << c.title;
        EXPECT_TRUE(err.contains(kFailed + c.prefix + QStringLiteral(" ("))) << c.title << ": "
                                                                            << err.toStdString();
        EXPECT_TRUE(err.contains(QString::fromUtf8(c.reason))) << c.title << ": "
                                                               << err.toStdString();
        const QString other = &c.prefix == &kAddingImage ? kCompletingFile : kAddingImage;
        EXPECT_FALSE(err.contains(other)) << c.title << ": " << err.toStdString();
        EXPECT_EQ(QDir(QFileInfo(output).absolutePath())
                      .entryList(QDir::Files | QDir::Hidden)
                      .filter(QStringLiteral(".part")),
                  QStringList())
            << c.title;
    }
}

}  // namespace
#endif
