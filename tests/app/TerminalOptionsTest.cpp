// SPDX-License-Identifier: GPL-3.0-or-later
// `reelkin --help` and `reelkin --version` answer on the terminal, with no window and no display;
// every other argument still names the picture folder. The version shown everywhere is the
// project's.
#include "app/TerminalOptions.h"
#include "tests/app/WizardFixture.h"

#include "platform/core/ProgramInfo.h"

#include <QDir>
#include <QLabel>
#include <QProcess>
#include <QProcessEnvironment>

namespace wizardtest {
namespace {

const QString kVersion = QStringLiteral(REELKIN_PROJECT_VERSION);

struct Answer {
    int status = -1;
    QString out, err;
};

// Runs `program` with `arguments` where no display can be reached: a window would fail to open.
Answer RunWithoutDisplay(const QString& program, const QStringList& arguments) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) environment.remove(name);
    environment.insert("QT_QPA_PLATFORM", "xcb");
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    // Not a measure of speed: a program that waits for a window never ends by itself.
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

TEST(TerminalOptions, HelpAndVersionAnswerWithoutAWindow) {
    const Answer version = RunWithoutDisplay(REELKIN_PROGRAM, {"--version"});
    EXPECT_EQ(version.status, 0) << version.err.toStdString();
    EXPECT_EQ(version.out, "reelkin " + kVersion + "\n");

    const Answer help = RunWithoutDisplay(REELKIN_PROGRAM, {"--help"});
    EXPECT_EQ(help.status, 0) << help.err.toStdString();
    EXPECT_EQ(help.out, WizardHelpText() + "\n");
    EXPECT_TRUE(help.out.startsWith("Usage: reelkin [folder]\n"));
    for (const char* named : {"--help", "--version", "./--help"})
        EXPECT_TRUE(help.out.contains(named)) << named;
    EXPECT_TRUE(help.err.isEmpty()) << help.err.toStdString();
}

// Anything but one of the two options alone names the picture folder.
TEST(TerminalOptions, OnlyALoneOptionIsAQuestion) {
    const QStringList folders[] = {{"reelkin"},
                                   {"reelkin", "./--help"},
                                   {"reelkin", "--help", "me"},
                                   {"reelkin", "--version", "--help"},
                                   {"reelkin", "--HELP"},
                                   {"reelkin", "/pictures/--version"}};
    for (const QStringList& arguments : folders)
        EXPECT_EQ(AnswerTerminalOptions(arguments), std::nullopt) << arguments.join(' ').toStdString();
}

using TerminalOptionsWindowTest = WizardTest;

// A folder that is named like an option is reached through its path.
TEST_F(TerminalOptionsWindowTest, AFolderNamedLikeAnOptionIsGivenAsItsPath) {
    const QString folder = testenv::MakeFolder("--help");
    const QString before = QDir::currentPath();
    QDir::setCurrent(testenv::Sandbox());
    const QByteArray program = "reelkin", argument = "./--help";
    char* argv[] = {const_cast<char*>(program.constData()), const_cast<char*>(argument.constData())};
    const QStringList arguments = platform::CommandLineArguments(2, argv);
    EXPECT_EQ(AnswerTerminalOptions(arguments), std::nullopt);
    EXPECT_EQ(Start(platform::CommandLineText(2, argv)).txtDirectory()->text(), "./--help");
    QDir::setCurrent(before);
}

TEST_F(TerminalOptionsWindowTest, EveryVersionShownIsTheProjects) {
    frmReelkin& window = Start();
    EXPECT_EQ(platform::ProgramVersion(), kVersion);
    EXPECT_EQ(window.windowTitle(), "Reelkin v" + kVersion);
    window.Command1()->click();
    ASSERT_EQ(ui_.Messages().size(), 1u);
    EXPECT_TRUE(ui_.Messages()[0].text.startsWith("Reelkin v" + kVersion + " - "));
    const Answer cli = RunWithoutDisplay(REELKIN_CLI_PROGRAM, {"--version"});
    EXPECT_EQ(cli.status, 0);
    EXPECT_EQ(cli.out, "reelkin-cli " + kVersion + "\n");
}

}  // namespace
}  // namespace wizardtest
