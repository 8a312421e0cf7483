// SPDX-License-Identifier: GPL-3.0-or-later
// reelkin-cli where users are: runs that fail, signals, a killed run, two runs at once, folders
// that may only be read. The picture folder is compared byte for byte before and after every
// kind of run, and frames are read back by content and order.
#include "tests/app/CreationRunFixtures.h"
#include "tests/cli/CliProcess.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

extern "C" {
#include <libavutil/version.h>
}

#include <gtest/gtest.h>

#include <csignal>
#include <optional>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

using clitest::Configure;
using clitest::Output;
using clitest::Result;
using clitest::RunCli;
using runfixtures::DecodedPictureNumbers;
using runfixtures::FolderContents;
using runfixtures::FrameCount;
using runfixtures::NumberedNames;
using runfixtures::WriteNumberedPictures;
using runfixtures::WritePictures;

namespace {

// Everything in the output folder but `keep`.
QStringList OtherOutputFiles(const QString& output) {
    // Hidden entries and subfolders are listed too, so a leftover under a dot name is seen.
    // Without NoDotAndDotDot the list would hold "." and ".." and could not be empty.
    QStringList names = QDir(QFileInfo(output).absolutePath())
                            .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    names.removeAll(QFileInfo(output).fileName());
    return names;
}

// An empty list joins to an empty string, which equals QString(). The tests compare against that
// to say "nothing is left", and a failure then shows the names found.
QString Text(const QStringList& names) { return names.join(QLatin1Char(' ')); }

// A folder of .bmp and .jpg pictures of distinct colours whose natural name order is not the
// order of their plain names; the copy of a.jpg cannot be named a.bmp.
struct OrderedFolder {
    // Absolute or not as MakeFolder gives it; it is passed to the tool as the last argument.
    QString path;
    QStringList expected;  // the pictures in the order of the frames
    // A picture's number is its place in the list given to WriteNumberedPictures, not its place
    // among the frames.
    QList<int> numbers;    // their numbers (colours)
};

OrderedFolder MakeOrderedFolder() {
    // The list is shuffled on purpose: neither this order nor a plain character order, which puts
    // p10 before p2 and P11 before all small letters, gives the frames expected below.
    const QStringList names{"p10.bmp", "p2.bmp", "a.jpg", "P11.jpg", "p1.jpg", "b 2.bmp",
                            "a.bmp",   "p3.jpg", "z0.jpeg"};
    OrderedFolder folder;
    folder.path = testenv::MakeFolder(QStringLiteral("pictures"));
    WriteNumberedPictures(folder.path, names, QSize(48, 32));
    // a.jpg's copy is "a (2).bmp", which comes before "a.bmp" (a blank before a dot).
    folder.expected = {"a.jpg",  "a.bmp",  "b 2.bmp", "p1.jpg", "p2.bmp",
                       "p3.jpg", "p10.bmp", "P11.jpg", "z0.jpeg"};
    // Turns the expected names into colour numbers: a.jpg stands at index 2 of `names`, a.bmp at
    // 6, "b 2.bmp" at 5, so the whole list is 2, 6, 5, 4, 1, 7, 0, 3, 8. Both lists must hold the
    // same names, since indexOf gives -1 for one that is absent.
    for (const QString& name : folder.expected) folder.numbers << int(names.indexOf(name));
    return folder;
}

// `title` becomes part of the test's name, where GoogleTest takes letters, digits and underscores.
// `depth` goes to -b and `codec` to -c; the blank that ends "DIB " belongs to the four-character
// code.
struct DepthCase {
    const char* title;
    const char* depth;
    const char* codec;
};
// GoogleTest finds this overload by the argument's type and prints the title where it would
// otherwise dump the bytes of the struct.
void PrintTo(const DepthCase& c, std::ostream* out) { *out << c.title; }

class FrameOrderTest : public ::testing::TestWithParam<DepthCase> {};

// Runs the tool once for each depth and codec on the same kind of folder, then checks the frames,
// the picture folder and what the run left behind.
TEST_P(FrameOrderTest, EveryPictureIsOneFrameInNaturalNameOrder) {
    const OrderedFolder folder = MakeOrderedFolder();
    const auto before = FolderContents(folder.path);
    const QString output = Output();

    const Result result = RunCli({QStringLiteral("-b"), QLatin1String(GetParam().depth),
                                  QStringLiteral("-c"), QLatin1String(GetParam().codec),
                                  QStringLiteral("-o"), output, folder.path});

    ASSERT_EQ(result.status, 0) << result.err.toStdString();
    // Comparing whole lists of numbers catches a missing, doubled or swapped frame alike, which a
    // count of frames would not.
    EXPECT_EQ(DecodedPictureNumbers(output), folder.numbers)
        << "expected the frames of " << Text(folder.expected).toStdString();
    EXPECT_EQ(FolderContents(folder.path), before);
    EXPECT_EQ(Text(runfixtures::LeftByRuns()), QString());
}

INSTANTIATE_TEST_SUITE_P(Depths, FrameOrderTest,
                         ::testing::Values(DepthCase{"24_bits_motion_jpeg", "24", "MJPG"},
                                           DepthCase{"24_bits_uncompressed", "24", "DIB "},
                                           DepthCase{"8_bits_uncompressed", "8", "DIB "}),
                         [](const auto& info) { return std::string(info.param.title); });

// Makes a good file of five frames, spoils the folder, then fails twice: once over the good file
// and once under a new name. Both must leave the output folder as it was.
TEST(RunSafety, AFailedRunLeavesTheEarlierFileAsItWasAndMakesNone) {
    const QString folder = testenv::MakeFolder(QStringLiteral("pictures"));
    WritePictures(folder, {"a1.bmp", "a3.bmp", "a4.jpg", "a5.jpg", "a6.jpg"});
    const QString output = Output();
    ASSERT_EQ(RunCli({QStringLiteral("-o"), output, folder}).status, 0);
    // The file is looked up by its name within the folder, so "clip.avi" here must stay the name
    // that Output() gives.
    const QByteArray earlier = FolderContents(QFileInfo(output).absolutePath()).value("clip.avi");
    // An empty file cannot be read as a picture. Its name sorts between a1.bmp and a3.bmp, so the
    // bad picture is neither the first nor the last of the run.
    runfixtures::WriteFile(folder + QStringLiteral("/a2.bmp"), QByteArray());
    // Taken after the empty file is added, so that the later comparison covers it as well.
    const auto before = FolderContents(folder);

    // With --overwrite the run is allowed to replace clip.avi, so the file's survival is due to
    // the failure and not to a name that was refused.
    const Result replacing = RunCli({QStringLiteral("--overwrite"), QStringLiteral("-o"), output,
                                     folder});
    const QString fresh = QFileInfo(output).absolutePath() + QStringLiteral("/fresh.avi");
    const Result making = RunCli({QStringLiteral("-o"), fresh, folder});

    EXPECT_EQ(replacing.status, 1);
    EXPECT_TRUE(replacing.err.contains(QStringLiteral("a2.bmp"))) << replacing.err.toStdString();
    EXPECT_EQ(FolderContents(QFileInfo(output).absolutePath()).value("clip.avi"), earlier);
    EXPECT_EQ(FrameCount(output), 5);
    EXPECT_EQ(making.status, 1);
    EXPECT_FALSE(QFileInfo::exists(fresh));
    // Everything but clip.avi counts here, so this covers both failed runs: fresh.avi and any
    // partly written file of either.
    EXPECT_EQ(Text(OtherOutputFiles(output)), QString());
    EXPECT_EQ(FolderContents(folder), before);
    EXPECT_EQ(Text(runfixtures::LeftByRuns()), QString());

    // The picture mended, the same command succeeds: nothing of the failed run is in the way.
    QFile::remove(folder + QStringLiteral("/a2.bmp"));
    // The folder now holds a1 to a6, which is why the new file has six frames where the earlier
    // one has five.
    WritePictures(folder, {"a2.bmp"});
    EXPECT_EQ(RunCli({QStringLiteral("-o"), fresh, folder}).status, 0);
    EXPECT_EQ(FrameCount(fresh), 6);
}

#ifdef Q_OS_UNIX
// A folder whose run is long enough that a signal sent when its first frame is written arrives
// long before its last.
QString LongRunFolder() {
    // Slowness comes from the number and size of the pictures. Making them fewer or smaller could
    // let a run end before the signal reaches it, and the tests that use this folder would then
    // fail by chance.
    const QString folder = testenv::MakeFolder(QStringLiteral("pictures"));
    WritePictures(folder, {"1.jpg", "2.jpg", "3.jpg"}, QSize(320, 240));
    // Three .jpg and 150 .bmp pictures make the 153 frames that later tests expect, so a change of
    // either number must be carried there. The endings differ, so the two sets cannot overwrite
    // each other.
    WritePictures(folder, NumberedNames(150, QStringLiteral("bmp")), QSize(320, 240));
    return folder;
}

// One signal at one point of a run. `status` is the code the tool must itself exit with: 128 plus
// the signal's number, as shells report a program that a signal ended.
struct SignalCase {
    const char* title;
    int signal;
    const char* phase;  // the line after which the signal is sent
    int status;
};
void PrintTo(const SignalCase& c, std::ostream* out) { *out << c.title; }

class EndingSignalTest : public ::testing::TestWithParam<SignalCase> {};

// Sends a signal in the chosen phase of a run that may overwrite, then checks that the tool ended
// by its own exit, said so, and left the earlier file and both folders untouched.
TEST_P(EndingSignalTest, StopsTheRunAndKeepsTheEarlierFile) {
    const SignalCase& c = GetParam();
    const QString folder = LongRunFolder();
    const auto before = FolderContents(folder);
    const QString output = Output();
    // The earlier file need not be an AVI, as it is compared by its bytes and not decoded.
    runfixtures::WriteFile(output, "the user's earlier file");
    QProcess cli;
    Configure(cli, {QStringLiteral("--overwrite"), QStringLiteral("-b"), QStringLiteral("8"),
                    QStringLiteral("-o"), output, folder});
    // Preparing is over in moments: the tool is held at its first line, "Preparing ...".
    const bool preparing = QByteArray(c.phase) == "Preparing";
    // Built only for the "Preparing" cases, and before start(), because it has to set up the
    // process that will be held. Declared after `cli`, it is also destroyed before it.
    std::optional<clitest::HeldOutput> held;
    if (preparing) held.emplace(cli);
    cli.start();

    if (held) {
        // A failed assertion leaves the test before kill() below. That matters because processId()
        // is 0 for a process that is not running, and kill() with 0 signals the test's own process
        // group.
        ASSERT_TRUE(held->WaitUntilHeld(cli));
    } else {
        const QByteArray printed = clitest::ReadUntil(cli, c.phase);
        ASSERT_TRUE(printed.contains(c.phase)) << printed.toStdString();
    }
    ::kill(pid_t(cli.processId()), c.signal);
    // Released only after the signal was sent. The other way round, the tool could be through with
    // preparing before the signal came.
    if (held) {
        EXPECT_TRUE(held->Release().startsWith("Preparing"));
    }
    ASSERT_TRUE(cli.waitForFinished(-1));
    const QString err = QString::fromLocal8Bit(cli.readAllStandardError());

    // QProcess reports CrashExit for a program that a signal ended, so NormalExit shows that the
    // tool caught the signal and left in its own way.
    EXPECT_EQ(cli.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(cli.exitCode(), c.status) << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("no AVI was written"))) << err.toStdString();
    EXPECT_EQ(FolderContents(QFileInfo(output).absolutePath()).value("clip.avi"),
              QByteArray("the user's earlier file"));
    EXPECT_EQ(Text(OtherOutputFiles(output)), QString());
    EXPECT_EQ(FolderContents(folder), before);
    EXPECT_EQ(Text(runfixtures::LeftByRuns()), QString());
}

// On Linux the expected codes are 143 for SIGTERM (15), 129 for SIGHUP (1) and 130 for SIGINT (2).
INSTANTIATE_TEST_SUITE_P(
    Signals, EndingSignalTest,
    ::testing::Values(SignalCase{"term_while_writing", SIGTERM, "Writing", 128 + SIGTERM},
                      SignalCase{"hangup_while_writing", SIGHUP, "Writing", 128 + SIGHUP},
                      SignalCase{"term_while_preparing", SIGTERM, "Preparing", 128 + SIGTERM},
                      SignalCase{"interrupt_while_preparing", SIGINT, "Preparing", 128 + SIGINT}),
    [](const auto& info) { return std::string(info.param.title); });

// nohup starts a program with SIGHUP ignored, a shell its background jobs with SIGINT ignored:
// the tool keeps them so and the run goes on to its end.
class IgnoredSignalTest : public ::testing::TestWithParam<int> {};

// The counterpart of EndingSignalTest: the same kind of signal in the same phase, but here the run
// must write all its frames and exit with 0.
TEST_P(IgnoredSignalTest, ASignalTheToolWasStartedWithIgnoredStaysIgnored) {
    const int signal = GetParam();
    const QString folder = LongRunFolder();
    const QString output = Output();
    QProcess cli;
    Configure(cli, {QStringLiteral("-b"), QStringLiteral("8"), QStringLiteral("-o"), output, folder});
    // Runs in the child between fork and exec. An ignored signal stays ignored across exec, so the
    // tool starts with it so, while the test program's own handling is unchanged.
    cli.setChildProcessModifier([signal] { std::signal(signal, SIG_IGN); });
    cli.start();

    ASSERT_TRUE(clitest::ReadUntil(cli, "Writing").contains("Writing"));
    ::kill(pid_t(cli.processId()), signal);
    ASSERT_TRUE(cli.waitForFinished(-1));

    EXPECT_EQ(cli.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
    EXPECT_EQ(FrameCount(output), 153);
}

// A bare int has no title, so the name is chosen here. GoogleTest wants the names to be unique: a
// third signal would also come out as "interrupt" unless it gets a branch of its own.
INSTANTIATE_TEST_SUITE_P(Signals, IgnoredSignalTest, ::testing::Values(SIGHUP, SIGINT),
                         [](const auto& info) { return info.param == SIGHUP ? "hangup" : "interrupt"; });

TEST(RunSafety, AClosedOutputDoesNotEndTheRun) {
    const QString folder = testenv::MakeFolder(QStringLiteral("pictures"));
    WritePictures(folder, {"1.jpg", "2.jpg", "3.jpg", "4.bmp"});
    const auto before = FolderContents(folder);
    const QString output = Output();
    QProcess cli;
    Configure(cli, {QStringLiteral("-o"), output, folder});
    // Standard output is a pipe whose reader has gone, as with `reelkin-cli ... | head -1`.
    cli.setChildProcessModifier([] {
        // The pipe is made in the child, so no other process holds its read end. Once that end is
        // closed, a write to standard output fails with EPIPE and raises SIGPIPE, which by default
        // ends a program.
        int ends[2];
        // If no pipe can be had, 127 makes the check for exit code 0 fail, so the test cannot pass
        // without its condition.
        if (::pipe(ends) != 0) ::_exit(127);
        ::close(ends[0]);
        ::dup2(ends[1], STDOUT_FILENO);
        ::close(ends[1]);
    });
    cli.start();
    ASSERT_TRUE(cli.waitForFinished(-1));

    // A tool ended by SIGPIPE would show up here as CrashExit.
    EXPECT_EQ(cli.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
    EXPECT_EQ(FrameCount(output), 4);
    EXPECT_EQ(FolderContents(folder), before);
    EXPECT_EQ(Text(runfixtures::LeftByRuns()), QString());
}

// SIGKILL cannot be caught, so the tool has no chance to tidy up: whatever it uses while running
// must vanish with the process.
TEST(RunSafety, AKilledRunLeavesNothingBehindAndTheNextWritesEveryFrame) {
    const QString folder = LongRunFolder();
    const auto before = FolderContents(folder);
    const QString output = Output();
    QProcess killed;
    Configure(killed, {QStringLiteral("-o"), output, folder});
    killed.start();
    ASSERT_TRUE(clitest::ReadUntil(killed, "Writing").contains("Writing"));
    ::kill(pid_t(killed.processId()), SIGKILL);
    ASSERT_TRUE(killed.waitForFinished(-1));
    // Looked at before the next run starts, so that a tidy-up by that run could not hide what the
    // killed one left.
    EXPECT_EQ(Text(runfixtures::LeftByRuns()), QString());
    EXPECT_EQ(Text(OtherOutputFiles(output)), QString());

    // Same name and no --overwrite: a file left under that name by the killed run would be in the
    // way.
    const Result next = RunCli({QStringLiteral("-o"), output, folder});

    EXPECT_EQ(FolderContents(folder), before);
    EXPECT_EQ(next.status, 0) << next.err.toStdString();
    EXPECT_TRUE(next.out.contains(QStringLiteral("Wrote 153 of 153 frames"))) << next.out.toStdString();
    EXPECT_EQ(FrameCount(output), 153);
    EXPECT_EQ(Text(runfixtures::LeftByRuns()), QString());
    EXPECT_EQ(Text(OtherOutputFiles(output)), QString());
}

// The runs share the picture folder and the output folder but differ in depth and file name, so
// neither the prepared pictures nor the unfinished files of one may get into the other's.
TEST(RunSafety, TwoRunsOnOneFolderEachWriteTheirOwnFrames) {
    const OrderedFolder folder = MakeOrderedFolder();
    const auto before = FolderContents(folder.path);
    const QString first = Output();
    const QString second = QFileInfo(first).absolutePath() + QStringLiteral("/second.avi");
    QProcess a, b;
    Configure(a, {QStringLiteral("-o"), first, folder.path});
    Configure(b, {QStringLiteral("-b"), QStringLiteral("8"), QStringLiteral("-o"), second,
                  folder.path});
    // Both are started before either is waited for, so that they can overlap; with a wait in
    // between they would run one after the other.
    a.start();
    b.start();
    ASSERT_TRUE(a.waitForFinished(-1));
    ASSERT_TRUE(b.waitForFinished(-1));

    EXPECT_EQ(a.exitCode(), 0) << a.readAllStandardError().toStdString();
    EXPECT_EQ(b.exitCode(), 0) << b.readAllStandardError().toStdString();
    EXPECT_EQ(DecodedPictureNumbers(first), folder.numbers);
    EXPECT_EQ(DecodedPictureNumbers(second), folder.numbers);
    EXPECT_EQ(FolderContents(folder.path), before);
}

TEST(RunSafety, AFileThatAnotherRunFinishesMeanwhileIsNeverReplaced) {
    const QString folder = LongRunFolder();
    // Two pictures against 153: the number of frames alone tells which run made the file that is
    // found at the end.
    const QString small = testenv::MakeFolder(QStringLiteral("small"));
    WritePictures(small, NumberedNames(2, QStringLiteral("bmp")));
    const QString output = Output();
    QProcess first;
    Configure(first, {QStringLiteral("-o"), output, folder});
    first.start();
    // The first run must be past its start before it is stopped, so that the name was still free
    // when it began and is taken only later.
    ASSERT_TRUE(clitest::ReadUntil(first, "Writing").contains("Writing"));
    // The first run is held while a second one makes the same file from start to end.
    ::kill(pid_t(first.processId()), SIGSTOP);
    // SIGSTOP cannot be caught or ignored, so the first run does nothing while this one goes from
    // start to end under the same name.
    const Result second = RunCli({QStringLiteral("-o"), output, small});
    // Read while the first run is still stopped, so these bytes are the second run's work alone.
    const QByteArray made = FolderContents(QFileInfo(output).absolutePath()).value("clip.avi");
    ::kill(pid_t(first.processId()), SIGCONT);
    ASSERT_TRUE(first.waitForFinished(-1));
    const QString err = QString::fromLocal8Bit(first.readAllStandardError());

    EXPECT_EQ(second.status, 0) << second.err.toStdString();
    EXPECT_EQ(first.exitCode(), 1);
    EXPECT_TRUE(err.contains(QStringLiteral("exists by now"))) << err.toStdString();
    EXPECT_EQ(FolderContents(QFileInfo(output).absolutePath()).value("clip.avi"), made);
    EXPECT_EQ(FrameCount(output), 2);
    // The first run, though it failed at the very end, must have taken its unfinished file away.
    EXPECT_EQ(Text(OtherOutputFiles(output)), QString());
    EXPECT_EQ(Text(runfixtures::LeftByRuns()), QString());
}

TEST(RunSafety, APictureFolderThatMayOnlyBeReadIsEnough) {
    const QString folder = testenv::MakeFolder(QStringLiteral("pictures"));
    WritePictures(folder, {"1.jpg", "2.jpg", "3.jpg", "4.bmp"});
    const auto before = FolderContents(folder);
    const QString output = Output();

    // The tool runs without root's rights because root may write in spite of a folder's
    // permissions, and the test would then prove nothing.
    const Result result = clitest::RunUnprivilegedOnReadOnlyFolder({}, output, folder);

    EXPECT_EQ(result.status, 0) << result.err.toStdString();
    EXPECT_EQ(FrameCount(output), 4);
    EXPECT_EQ(FolderContents(folder), before);
}

TEST(RunSafety, AProgramFolderThatCannotBeWrittenSendsTheDefaultFileToTheVideoFolder) {
    const QString folder = testenv::MakeFolder(QStringLiteral("pictures"));
    WritePictures(folder, NumberedNames(2, QStringLiteral("bmp")));
    QProcess cli;
    // Unprivileged() both prepares `cli` and gives the path of the program to start, so that path
    // is handed to Configure below.
    const QString program = clitest::Unprivileged(cli);
    const QString programFolder = QFileInfo(program).absolutePath();
    if (!clitest::RunningAsRoot()) {
        // Write permission goes, but read and execute stay: without execute permission the folder
        // could not be entered and the program in it not started.
        QFile::setPermissions(programFolder, QFile::ReadOwner | QFile::ExeOwner);
    }
    // A bare name, without folder or ending, leaves both to the tool: "holiday" must end up as
    // VaneAvi/holiday.avi in the video folder.
    Configure(cli, {QStringLiteral("-o"), QStringLiteral("holiday"), folder}, program);
    cli.start();
    ASSERT_TRUE(cli.waitForFinished(-1));
    // Given back as soon as the tool has ended, ahead of the checks, so that the folder can be
    // changed and removed again.
    QFile::setPermissions(programFolder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    const QString expected =
        testenv::Sandbox() + QStringLiteral("/home/Videos/VaneAvi/holiday.avi");
    EXPECT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
    EXPECT_TRUE(QString::fromLocal8Bit(cli.readAllStandardOutput()).contains(expected));
    EXPECT_EQ(FrameCount(expected), 2);
    // The tool must not leave its own subfolder beside the program when it turns to the video
    // folder.
    EXPECT_FALSE(QFileInfo::exists(programFolder + QStringLiteral("/VaneAvi")));
}

// FFmpeg's libraries open when a run first needs them. Where they cannot (here a damaged
// libavutil that the loader finds first), the run ends saying which library and why, before it
// makes any file.
TEST(RunSafety, LibrariesThatCannotBeOpenedEndTheRunBeforeAnyFileIsMade) {
    const QString folder = testenv::MakeFolder(QStringLiteral("pictures"));
    WritePictures(folder, {"1.jpg", "2.jpg", "3.jpg"});
    const auto before = FolderContents(folder);
    const QString output = Output();
    const QString libraries = testenv::MakeFolder(QStringLiteral("libraries"));
    // The loader looks for the library by its major version, so the damaged file takes that number
    // from the headers this test is built with; under another number it would not be picked up.
    QFile damaged(libraries + QStringLiteral("/libavutil.so.") +
                  QString::number(LIBAVUTIL_VERSION_MAJOR));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("not a library");
    damaged.close();

    // Both codecs are tried, as the uncompressed one must not get further without the library than
    // Motion JPEG does. The trace names the codec in a failure.
    for (const char* codec : {"MJPG", "DIB "}) {
        SCOPED_TRACE(codec);
        QProcess cli;
        Configure(cli, {QStringLiteral("-c"), QLatin1String(codec), QStringLiteral("-o"), output,
                        folder});
        // Read back after Configure and extended, so that what Configure put into the environment
        // is kept and one variable is changed.
        QProcessEnvironment environment = cli.processEnvironment();
        environment.insert(QStringLiteral("LD_LIBRARY_PATH"), libraries);
        cli.setProcessEnvironment(environment);
        cli.start();
        ASSERT_TRUE(cli.waitForFinished(-1));
        const QString err = QString::fromLocal8Bit(cli.readAllStandardError());
        // A code of its own, apart from the 1 of a run that fails over its pictures or its output.
        EXPECT_EQ(cli.exitCode(), 127);
        EXPECT_TRUE(err.contains(QStringLiteral("FFmpeg's libavutil.so.") +
                                 QString::number(LIBAVUTIL_VERSION_MAJOR) +
                                 QStringLiteral(" cannot be used")))
            << err.toStdString();
        EXPECT_EQ(Text(OtherOutputFiles(output)), QString());
        // OtherOutputFiles leaves the output file itself out, so it needs this check of its own.
        EXPECT_FALSE(QFile::exists(output));
        EXPECT_EQ(Text(runfixtures::LeftByRuns()), QString());
    }
    EXPECT_EQ(FolderContents(folder), before);
}

TEST(RunSafety, AnOutputFolderThatMayNotBeWrittenFailsBeforeAnyPictureIsPrepared) {
    const QString folder = testenv::MakeFolder(QStringLiteral("pictures"));
    WritePictures(folder, {"1.jpg", "2.jpg", "3.jpg"});
    const auto before = FolderContents(folder);
    const QString output = Output();
    const QString outputFolder = QFileInfo(output).absolutePath();
    // Nobody may write, but group and others keep read and execute, since the tool may run as
    // another user than the folder's owner and must still reach the folder.
    QFile::setPermissions(outputFolder, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup |
                                            QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    QProcess cli;
    const QString program = clitest::Unprivileged(cli);
    Configure(cli, {QStringLiteral("-o"), output, folder}, program);
    cli.start();
    ASSERT_TRUE(cli.waitForFinished(-1));
    const QString out = QString::fromLocal8Bit(cli.readAllStandardOutput());
    const QString err = QString::fromLocal8Bit(cli.readAllStandardError());
    QFile::setPermissions(outputFolder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    EXPECT_EQ(cli.exitCode(), 1);
    EXPECT_TRUE(err.contains(QStringLiteral("cannot be written"))) << err.toStdString();
    // Standard output lacks the line that opens the preparing phase, which shows that the folder
    // was tried first and no work was spent on pictures.
    EXPECT_FALSE(out.contains(QStringLiteral("Preparing"))) << out.toStdString();
    // Lists the whole folder instead of using OtherOutputFiles, so that the output file itself
    // would count as a leftover too.
    EXPECT_EQ(Text(QDir(outputFolder).entryList(QDir::AllEntries | QDir::Hidden |
                                                QDir::NoDotAndDotDot)),
              QString());
    EXPECT_EQ(FolderContents(folder), before);
}
#endif

}  // namespace
