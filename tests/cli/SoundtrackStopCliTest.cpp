// SPDX-License-Identifier: GPL-3.0-or-later
// reelkin-cli while it reads the soundtrack through, before the first frame: its progress line
// on a terminal, and a signal sent while the tool is held at the line that begins the reading,
// answered as the reading goes on, with no file written and an earlier one kept.
#include "tests/app/CreationRunFixtures.h"
#include "tests/cli/CliProcess.h"
#include "tests/support/SoundFixtures.h"
#include "tests/support/TestEnvironment.h"

#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <csignal>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

using clitest::Configure;
using clitest::Output;
using runfixtures::FolderContents;
using runfixtures::NumberedNames;
using runfixtures::WritePictures;

namespace {

struct SoundSignalCase {
    const char* title;
    int signal;
    int status;
    const char* said;  // on standard error
};
void PrintTo(const SoundSignalCase& c, std::ostream* out) { *out << c.title; }

class SoundtrackStopCli : public ::testing::TestWithParam<SoundSignalCase> {};

TEST_P(SoundtrackStopCli, EndsTheRunWhileTheSoundIsReadAndKeepsTheEarlierFile) {
    const SoundSignalCase& c = GetParam();
    const QString sound = soundfixtures::LongSound();
    ASSERT_FALSE(sound.isEmpty());
    const QString folder = testenv::MakeFolder(QStringLiteral("pictures"));
    WritePictures(folder, NumberedNames(3, QStringLiteral("bmp")));
    const auto before = FolderContents(folder);
    const QString output = Output();
    runfixtures::WriteFile(output, "the user's earlier file");
    QProcess cli;
    Configure(cli, {QStringLiteral("--overwrite"), QStringLiteral("--audio"), sound,
                    QStringLiteral("-o"), output, folder});
    // Its first line begins the reading; the signal comes while it is held there.
    clitest::HeldOutput held(cli);
    cli.start();
    ASSERT_TRUE(held.WaitUntilHeld(cli));
    ::kill(pid_t(cli.processId()), c.signal);
    const QByteArray printed = held.Release();
    ASSERT_TRUE(cli.waitForFinished(-1));
    const QString err = QString::fromLocal8Bit(cli.readAllStandardError());

    EXPECT_TRUE(printed.startsWith("Reading the soundtrack\n")) << printed.toStdString();
    EXPECT_FALSE(printed.contains("Writing")) << printed.toStdString();
    EXPECT_EQ(cli.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(cli.exitCode(), c.status) << err.toStdString();
    EXPECT_TRUE(err.contains(QString::fromUtf8(c.said))) << err.toStdString();
    EXPECT_EQ(FolderContents(QFileInfo(output).absolutePath()),
              (QMap<QString, QByteArray>{{"clip.avi", "the user's earlier file"}}));
    EXPECT_EQ(FolderContents(folder), before);
    EXPECT_EQ(runfixtures::LeftByRuns(), QStringList());
}

INSTANTIATE_TEST_SUITE_P(
    Signals, SoundtrackStopCli,
    ::testing::Values(
        SoundSignalCase{"term", SIGTERM, 128 + SIGTERM,
                        "Ended by signal 15: no AVI was written (an earlier file is kept)."},
        SoundSignalCase{"interrupt", SIGINT, 128 + SIGINT,
                        "Interrupted while reading the soundtrack: no AVI was written."}),
    [](const auto& info) { return std::string(info.param.title); });

// What the tool prints on a terminal (a pseudo-terminal's other side) for `arguments`.
QByteArray OnTerminal(const QStringList& arguments, int* status) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return {};
    const int terminal = ::open(ptsname(master), O_RDWR | O_NOCTTY);
    if (terminal < 0) return {};
    QProcess cli;
    Configure(cli, arguments);
    cli.setChildProcessModifier([terminal] { ::dup2(terminal, STDOUT_FILENO); });
    cli.start();
    ::close(terminal);
    QByteArray printed;
    char buffer[4096];
    // Read as it prints (so that it never waits on a full terminal), until its side is closed.
    for (;;) {
        const ssize_t n = ::read(master, buffer, sizeof buffer);
        if (n <= 0) break;
        printed.append(buffer, n);
    }
    cli.waitForFinished(-1);
    ::close(master);
    *status = cli.exitCode();
    return printed;
}

TEST(SoundtrackProgressCli, TheTerminalLineShowsTheSoundReadThroughBeforeTheFrames) {
    const QString sound = soundfixtures::LongSound();
    ASSERT_FALSE(sound.isEmpty());
    const QString folder = testenv::MakeFolder(QStringLiteral("pictures"));
    WritePictures(folder, NumberedNames(3, QStringLiteral("bmp")));
    const QString output = Output();
    int status = -1;

    const QByteArray printed =
        OnTerminal({QStringLiteral("--audio"), sound, QStringLiteral("-o"), output, folder},
                   &status);

    EXPECT_EQ(status, 0) << printed.toStdString();
    const qsizetype begun = printed.indexOf("\rSound     [..............................]   0%");
    const qsizetype read = printed.indexOf("\rSound     [##############################] 100%");
    const qsizetype writing = printed.indexOf("\rWriting   [");
    EXPECT_GE(begun, 0) << printed.toStdString();
    EXPECT_GT(read, begun) << printed.toStdString();
    EXPECT_GT(writing, read) << printed.toStdString();
    // Without a terminal's line, no phase line either.
    EXPECT_FALSE(printed.contains("Reading the soundtrack")) << printed.toStdString();
}

}  // namespace
