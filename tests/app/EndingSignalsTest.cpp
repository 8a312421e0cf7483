// SPDX-License-Identifier: GPL-3.0-or-later
// The wizard ended by a signal, as a logout, Ctrl+C or `kill` ends it: a real signal sent to a
// child process that runs the window (tests/app/signalchild).
#include "tests/app/CreationRunFixtures.h"
#include "tests/app/WizardFixture.h"
#include "tests/support/ChildOutput.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#ifdef Q_OS_UNIX
#include <csignal>

#include <unistd.h>

namespace {

using runfixtures::FolderContents;


void StartChild(QProcess& child, const QStringList& arguments) {
    child.setProgram(QStringLiteral(WIZARD_SIGNAL_CHILD));
    child.setArguments(QStringList{testenv::ProgramFolder()} + arguments);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start();
}

// Ends the child with `signal` and gives its exit status (-1 when it did not exit by itself).
int EndWith(QProcess& child, int signal) {
    ::kill(pid_t(child.processId()), signal);
    if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit) return -1;
    return child.exitCode();
}

struct SignalCase {
    const char* title;
    int signal;
    const char* phase;  // what the child has printed when the signal is sent
};
void PrintTo(const SignalCase& c, std::ostream* out) { *out << c.title; }

class WizardEndingSignalTest : public ::testing::TestWithParam<SignalCase> {};

TEST_P(WizardEndingSignalTest, ARunStopsAndKeepsTheEarlierFile) {
    const SignalCase& c = GetParam();
    const QString folder = testenv::MakeFolder(QStringLiteral("pictures"));
    runfixtures::WritePictures(folder, runfixtures::NumberedNames(30, QStringLiteral("jpg"), "a"),
                               QSize(320, 240));
    runfixtures::WritePictures(folder, runfixtures::NumberedNames(150, QStringLiteral("bmp")),
                               QSize(320, 240));
    const auto before = FolderContents(folder);
    const QString output = testenv::MakeFolder(QStringLiteral("out")) + QStringLiteral("/clip.avi");
    runfixtures::WriteFile(output, "the user's earlier file");

    QProcess child;
    StartChild(child, {folder, output, QString::fromLatin1(c.phase)});
    const QByteArray printed = testenv::ReadUntil(child, c.phase);
    ASSERT_TRUE(printed.contains(c.phase)) << printed.toStdString();

    EXPECT_EQ(EndWith(child, c.signal), 128 + c.signal);
    EXPECT_EQ(FolderContents(QFileInfo(output).absolutePath()),
              (QMap<QString, QByteArray>{{"clip.avi", "the user's earlier file"}}));
    EXPECT_EQ(FolderContents(folder), before);
    EXPECT_EQ(runfixtures::LeftByRuns().join(' '), QString());
    // The window closed as it does when a person closes it: its settings are written.
    EXPECT_EQ(wizardtest::Setting("ImageFolder"), folder);
}

INSTANTIATE_TEST_SUITE_P(
    Signals, WizardEndingSignalTest,
    ::testing::Values(SignalCase{"term_while_writing", SIGTERM, "Writing"},
                      SignalCase{"hangup_while_writing", SIGHUP, "Writing"},
                      SignalCase{"interrupt_while_writing", SIGINT, "Writing"},
                      SignalCase{"term_while_preparing", SIGTERM, "Preparing"}),
    [](const auto& info) { return std::string(info.param.title); });

TEST(WizardEndingSignal, AnIdleWindowSavesItsSettingsAndQuits) {
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        const QString folder = testenv::MakeFolder(QStringLiteral("pictures %1").arg(signal));
        QProcess child;
        StartChild(child, {folder});
        ASSERT_TRUE(testenv::ReadUntil(child, "Ready").contains("Ready"));

        EXPECT_EQ(EndWith(child, signal), 128 + signal);
        EXPECT_EQ(wizardtest::Setting("ImageFolder"), folder);
        EXPECT_EQ(wizardtest::Setting("FPS"), "50");
    }
}

}  // namespace
#endif
