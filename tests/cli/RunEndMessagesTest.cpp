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

#ifdef Q_OS_UNIX
#include <sys/resource.h>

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

struct Case {
    const char* title;
    // Starts `cli` on a run into `output`, the size of whose complete file is `whole`, and
    // waits for its end.
    std::function<void(QProcess& cli, const QString& output, qint64 whole)> run;
    const QString& prefix;
    const char* reason;
};

TEST(RunEndMessages, TheEndOfAFileHasAPrefixOfItsOwn) {
    const QString folder = testenv::MakeFolder(QStringLiteral("pictures"));
    WritePictures(folder, NumberedNames(30, QStringLiteral("bmp")));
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
    for (const Case& c : cases) {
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
