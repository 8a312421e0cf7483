// SPDX-License-Identifier: GPL-3.0-or-later
// reelkin-cli as a user runs it: a child process on picture folders, its exit status, its
// output, and the AVI it writes (read back with ffprobe).
#include "tests/app/CreationRunFixtures.h"
#include "tests/cli/CliProcess.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

using clitest::Configure;
using clitest::Output;
using clitest::Result;
using clitest::RunCli;
using runfixtures::FolderContents;
using runfixtures::FrameCount;
using runfixtures::NumberedNames;
using runfixtures::WritePictures;

namespace {

// Builds small picture folders, runs the command line tool on them as a child process and judges
// it only from outside: by exit status, printed text and the files left on disk. Most tests go
// through RunCli; the ones that need a resource limit, a loader setting or a signal prepare a
// QProcess with Configure and start it themselves. Status 0 stands for success, 1 for a run that
// failed, 2 for refused arguments and 130 for an interrupted run. Where the pictures must stay
// untouched, the folder's contents are captured before the run and compared after it.
TEST(ReelkinCli, TurnsAFolderIntoAnAviWithTheWizardsRules) {
    const QString folder = testenv::MakeFolder(QStringLiteral("pictures"));
    WritePictures(folder, {"a.jpg", "b.jpg", "1.bmp", "2.bmp", "3.bmp", "4.bmp", "5.bmp"});
    const auto before = FolderContents(folder);
    const QString output = Output();

    const Result result = RunCli({QStringLiteral("-o"), output, folder});

    EXPECT_EQ(result.status, 0) << result.err.toStdString();
    EXPECT_TRUE(result.out.contains(QStringLiteral("AVI created successfully.")));
    EXPECT_TRUE(result.out.contains(output)) << result.out.toStdString();
    // Seven files give five frames: .jpg pictures count only from three up, so the two here stay
    // out and the five bitmaps remain.
    EXPECT_EQ(FrameCount(output), 5);
    EXPECT_EQ(FolderContents(folder), before);
}

TEST(ReelkinCli, TakesThreeJpgsAndLeavesThePictureFolderAsItWas) {
    const QString folder = testenv::MakeFolder(QStringLiteral("pictures"));
    // All three .jpg names must be recognised, the one with a second dot and the upper-case one
    // included. If one were missed, the other two would fall below three and drop out, leaving one
    // frame instead of four.
    WritePictures(folder, {"a.b.jpg", "c.jpg", "d.JPG", "e.bmp"});
    const auto before = FolderContents(folder);
    const QString output = Output();

    const Result result = RunCli({QStringLiteral("--frame-duration"), QStringLiteral("40"),
                                  QStringLiteral("--bits-per-pixel"), QStringLiteral("8"),
                                  QStringLiteral("--output"), output, folder});

    EXPECT_EQ(result.status, 0) << result.err.toStdString();
    EXPECT_EQ(FrameCount(output), 4);
    EXPECT_EQ(FolderContents(folder), before);
}

TEST(ReelkinCli, ABareNameGoesIntoVaneAviBesideTheProgramWithAviAppended) {
    const QString folder = testenv::MakeFolder(QStringLiteral("pictures"));
    WritePictures(folder, NumberedNames(2, QStringLiteral("bmp")));
    // A copy of the tool in the sandbox, so that its VaneAvi folder is made there.
    const QString program = testenv::ProgramFolder() + QStringLiteral("/reelkin-cli");
    // QFile::copy refuses to replace an existing file, so this also needs a program folder that
    // holds no reelkin-cli yet. It carries the permissions over, which keeps the copy executable.
    ASSERT_TRUE(QFile::copy(QStringLiteral(REELKIN_CLI_PATH), program));

    // The second argument makes RunCli start the copy, so "beside the program" means the sandbox
    // and not the build folder. The bare name has neither a folder nor an extension, and the tool
    // has to supply both.
    const Result result = RunCli({QStringLiteral("-o"), QStringLiteral("holiday"), folder}, program);

    EXPECT_EQ(result.status, 0) << result.err.toStdString();
    const QString expected = testenv::ProgramFolder() + QStringLiteral("/VaneAvi/holiday.avi");
    EXPECT_TRUE(result.out.contains(expected)) << result.out.toStdString();
    EXPECT_EQ(FrameCount(expected), 2);
}

// One refused command line. The title becomes part of the test's name, so it must be unique and
// made of letters, digits and underscores.
struct BadArguments {
    const char* title;
    QStringList arguments;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// BadArguments; failures then show the title instead of raw bytes.
void PrintTo(const BadArguments& c, std::ostream* out) { *out << c.title; }

class ReelkinCliBadArguments : public ::testing::TestWithParam<BadArguments> {};

TEST_P(ReelkinCliBadArguments, AreRefusedWithStatusTwoAndNoFile) {
    const QString folder = testenv::MakeFolder(QStringLiteral("pictures"));
    WritePictures(folder, NumberedNames(2, QStringLiteral("bmp")));
    const QString output = Output();
    QStringList arguments = GetParam().arguments;
    // The cases are created before any test folder exists, so they hold placeholders that are
    // filled in here. Replacement works inside an argument too: "FOLDER/nothing-here" becomes a
    // path below the real folder, which does not exist.
    arguments.replaceInStrings(QStringLiteral("FOLDER"), folder);
    arguments.replaceInStrings(QStringLiteral("OUTPUT"), output);

    const Result result = RunCli(arguments);

    EXPECT_EQ(result.status, 2) << result.out.toStdString() << result.err.toStdString();
    EXPECT_TRUE(result.err.contains(QStringLiteral("--help"))) << result.err.toStdString();
    EXPECT_FALSE(QFile::exists(output));
}

// Each case spoils one thing and leaves the rest of the command line valid, so the refusal can be
// put down to that one thing. A new case should do the same, using FOLDER and OUTPUT where it
// needs real paths.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReelkinCliBadArguments,
    ::testing::Values(
        BadArguments{"no_folder", {"-o", "OUTPUT"}},
        BadArguments{"missing_folder", {"-o", "OUTPUT", "FOLDER/nothing-here"}},
        BadArguments{"unknown_option", {"--colour", "red", "-o", "OUTPUT", "FOLDER"}},
        BadArguments{"duration_zero", {"-d", "0", "-o", "OUTPUT", "FOLDER"}},
        BadArguments{"duration_not_a_number", {"-d", "abc", "-o", "OUTPUT", "FOLDER"}},
        BadArguments{"depth_sixteen", {"-b", "16", "-o", "OUTPUT", "FOLDER"}},
        BadArguments{"unknown_codec", {"-c", "QQQQ", "-o", "OUTPUT", "FOLDER"}},
        BadArguments{"codec_too_long", {"-c", "MJPGX", "-o", "OUTPUT", "FOLDER"}},
        BadArguments{"size_zero", {"--size", "0x480", "-o", "OUTPUT", "FOLDER"}},
        BadArguments{"size_one_side", {"--size", "640", "-o", "OUTPUT", "FOLDER"}},
        BadArguments{"size_over_the_pixel_limit", {"--size", "10000x10000", "-o", "OUTPUT", "FOLDER"}},
        BadArguments{"fit_unknown", {"--fit", "stretch", "-o", "OUTPUT", "FOLDER"}}),
    [](const auto& info) { return std::string(info.param.title); });

TEST(ReelkinCli, RefusesToOverwriteAnExistingFileUnlessAsked) {
    const QString folder = testenv::MakeFolder(QStringLiteral("pictures"));
    WritePictures(folder, NumberedNames(3, QStringLiteral("bmp")));
    const QString output = Output();
    runfixtures::WriteFile(output, "the user's own file");

    const Result refused = RunCli({QStringLiteral("-o"), output, folder});
    // Status 1 and not 2: the arguments are well formed, and it is the state of the disk that
    // stops the run.
    EXPECT_EQ(refused.status, 1);
    EXPECT_TRUE(refused.err.contains(QStringLiteral("--overwrite"))) << refused.err.toStdString();
    // This relies on Output() naming its file clip.avi. A missing key yields an empty array, so a
    // deleted file fails the comparison just as an altered one does.
    EXPECT_EQ(FolderContents(QFileInfo(output).absolutePath()).value("clip.avi"),
              QByteArray("the user's own file"));

    const Result replaced = RunCli({QStringLiteral("--overwrite"), QStringLiteral("-o"), output, folder});
    EXPECT_EQ(replaced.status, 0) << replaced.err.toStdString();
    EXPECT_EQ(FrameCount(output), 3);
}

TEST(ReelkinCli, AFailedRunEndsWithStatusOneAndTheWizardsMessage) {
    const QString folder = testenv::MakeFolder(QStringLiteral("pictures"));
    // Three .jpg files are enough to count, so four readable pictures come before the broken fifth
    // in name order.
    WritePictures(folder, {"1.jpg", "2.jpg", "3.jpg", "4.bmp"});
    runfixtures::WriteFile(folder + QStringLiteral("/5.bmp"), "not a picture");
    // Taken after the broken file is written, so that file too must survive the failed run
    // unchanged.
    const auto before = FolderContents(folder);

    const Result result = RunCli({QStringLiteral("-o"), Output(), folder});

    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(result.err.contains(QStringLiteral("An error occurred whilst creating the AVI: ")))
        << result.err.toStdString();
    EXPECT_EQ(FolderContents(folder), before);
}

#ifdef Q_OS_UNIX
// The file system refuses the end of the file (a file size limit stands in for a full disk):
// the last frame and the index are lost, so the run must fail rather than report success.
TEST(ReelkinCli, AFileThatCannotBeCompletedIsAFailedRunNotASuccess) {
    const QString folder = testenv::MakeFolder(QStringLiteral("pictures"));
    WritePictures(folder, {"1.bmp", "2.bmp", "3.bmp", "4.bmp", "5.bmp"});
    const QString whole = Output();
    // A first run without a limit measures how large the complete file is; the second run uses the
    // same pictures and codec, so it needs the same space.
    ASSERT_EQ(RunCli({QStringLiteral("-c"), QStringLiteral("DIB "), QStringLiteral("-o"), whole,
                      folder})
                  .status,
              0);
    // Only the last 2000 bytes are denied, so the run gets nearly to its end before a write fails.
    const qint64 limit = QFileInfo(whole).size() - 2000;
    const QString cut = QFileInfo(whole).absolutePath() + QStringLiteral("/cut.avi");

    QProcess cli;
    Configure(cli, {QStringLiteral("-c"), QStringLiteral("DIB "), QStringLiteral("-o"), cut,
                    folder});
    // The modifier runs in the child between fork and exec, so the limit binds the tool and not
    // the test program. It has to be set before start().
    cli.setChildProcessModifier([limit] {
        const rlimit size{rlim_t(limit), rlim_t(limit)};
        setrlimit(RLIMIT_FSIZE, &size);
        // By default SIGXFSZ would kill the process at the limit. Ignored, which exec preserves,
        // it lets the write fail with an error that the tool can report.
        signal(SIGXFSZ, SIG_IGN);
    });
    cli.start();
    ASSERT_TRUE(cli.waitForFinished(-1));
    const QString err = QString::fromLocal8Bit(cli.readAllStandardError());

    EXPECT_EQ(cli.exitCode(), 1) << QString::fromLocal8Bit(cli.readAllStandardOutput()).toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("An error occurred whilst creating the AVI: Failed to "
                                            "complete the AVI file.")))
        << err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(cut));
    // Both outputs share this folder, so one listing covers them. QDir::Hidden is needed for names
    // that begin with a dot to be listed.
    EXPECT_EQ(QDir(QFileInfo(whole).absolutePath())
                  .entryList({QStringLiteral("*.part")}, QDir::Files | QDir::Hidden)
                  .size(),
              0);
}
#endif

TEST(ReelkinCli, AFolderWithoutPicturesEndsWithStatusOneAndNoFile) {
    const QString folder = testenv::MakeFolder(QStringLiteral("pictures"));
    // One .jpg short of the three that would make this a folder of pictures.
    WritePictures(folder, {"1.jpg", "2.jpg"});
    const QString output = Output();

    const Result result = RunCli({QStringLiteral("-o"), output, folder});

    EXPECT_EQ(result.status, 1);
    // This message is looked for on standard output, whereas the tests of failed runs look for
    // theirs on standard error.
    EXPECT_TRUE(result.out.contains(QStringLiteral("holds no pictures"))) << result.out.toStdString();
    EXPECT_FALSE(QFile::exists(output));
}

TEST(ReelkinCli, ListsTheCompressorsAndExplainsItself) {
    const Result codecs = RunCli({QStringLiteral("--list-codecs")});
    EXPECT_EQ(codecs.status, 0);
    EXPECT_TRUE(codecs.out.contains(QStringLiteral("\"MJPG\""))) << codecs.out.toStdString();

    const Result help = RunCli({QStringLiteral("--help")});
    EXPECT_EQ(help.status, 0);
    for (const char* option : {"--output", "--frame-duration", "--bits-per-pixel", "--codec",
                               "--overwrite", "--list-codecs"}) {
        EXPECT_TRUE(help.out.contains(QLatin1String(option))) << option;
    }
}

// FFmpeg's libraries take longer to load than the whole of a start that only lists the kept
// catalogue or says the version: such a start does not open them (the loader names every file it
// opens when LD_DEBUG=files). A start whose dynamic loader searches other folders, or a folder
// that now holds a library, may find other FFmpeg files, so it probes again.
TEST(ReelkinCli, AWarmListingOrTheVersionOpensNoFfmpegLibrary) {
    // Fills the kept catalogue for the starts below, and its output is the listing that each later
    // one must repeat.
    const Result probed = RunCli({QStringLiteral("--list-codecs")});
    ASSERT_EQ(probed.status, 0);
    const QString elsewhere = testenv::MakeFolder(QStringLiteral("libraries"));
    // The order matters, as each start inherits the catalogue left by the one before. The third
    // probes because the search path is new and the fourth, with the same path, does not; the
    // fifth probes because a library has appeared in that folder, and the sixth is quiet again.
    const struct {
        QString option;
        QString searchPath;
        bool libraryAdded;  // to the folder, before the start
        bool opensFfmpeg;
    } cases[] = {{QStringLiteral("--list-codecs"), QString(), false, false},
                 {QStringLiteral("--version"), QString(), false, false},
                 {QStringLiteral("--list-codecs"), elsewhere, false, true},
                 {QStringLiteral("--list-codecs"), elsewhere, false, false},
                 {QStringLiteral("--list-codecs"), elsewhere, true, true},
                 {QStringLiteral("--list-codecs"), elsewhere, false, false}};
    for (const auto& start : cases) {
        SCOPED_TRACE(start.option.toStdString() + " " + start.searchPath.toStdString());
        if (start.libraryAdded) {
            // The libavutil that the catalogue was probed with, found in the folder first.
            QFile kept(testenv::CacheFolder() + QStringLiteral("/reelkin/compressors"));
            ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
            const QList<QByteArray> lines = kept.readAll().split('\n');
            const auto avutil = std::find_if(lines.begin(), lines.end(), [](const QByteArray& line) {
                return line.startsWith("library ") && line.contains("libavutil");
            });
            // Stops the test before the iterator is dereferenced if the catalogue names no
            // libavutil.
            ASSERT_NE(avutil, lines.end());
            // "library " is 8 characters long and the path ends at the tab. With "library
            // /x/libavutil.so" the tab is at 23, so 23 - 8 = 15 characters are taken from position
            // 8.
            const QString path = QFile::decodeName(avutil->mid(8, avutil->indexOf('\t') - 8));
            // The link leads to the same library under the same file name, so the search finds it
            // in a new place while the listing stays as it was.
            ASSERT_TRUE(QFile::link(path, elsewhere + QLatin1Char('/') + QFileInfo(path).fileName()));
        }
        QProcess cli;
        Configure(cli, {start.option});
        QProcessEnvironment environment = cli.processEnvironment();
        environment.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("files"));
        // Removed rather than left alone, so that a value inherited from the environment cannot
        // count as a changed search path.
        if (start.searchPath.isEmpty())
            environment.remove(QStringLiteral("LD_LIBRARY_PATH"));
        else
            environment.insert(QStringLiteral("LD_LIBRARY_PATH"), start.searchPath);
        cli.setProcessEnvironment(environment);
        cli.start();
        ASSERT_TRUE(cli.waitForFinished(-1));
        const QString out = QString::fromLocal8Bit(cli.readAllStandardOutput());
        const QString loaded = QString::fromLocal8Bit(cli.readAllStandardError());
        EXPECT_EQ(cli.exitCode(), 0);
        // Guards the checks below: with no loader output, every "not opened" expectation would
        // pass without proving anything.
        EXPECT_TRUE(loaded.contains(QStringLiteral("libQt6Core"))) << "the loader said nothing";
        for (const char* library : {"libavutil", "libavcodec", "libavformat", "libswscale"})
            EXPECT_EQ(loaded.contains(QLatin1String(library)), start.opensFfmpeg) << library;
        if (start.option == QStringLiteral("--list-codecs")) {
            EXPECT_EQ(out, probed.out);
        }
    }
}

TEST(ReelkinCli, CtrlCWhileWritingLeavesAShorterCompleteAviAndNoTemporaryFile) {
    const QString folder = testenv::MakeFolder(QStringLiteral("pictures"));
    WritePictures(folder, {"1.jpg", "2.jpg", "3.jpg"}, QSize(320, 240));
    // With the three .jpg files this makes 153 pictures, enough work for the signal to arrive
    // while frames are still being written.
    WritePictures(folder, NumberedNames(150, QStringLiteral("bmp")), QSize(320, 240));
    const auto before = FolderContents(folder);
    const QString output = Output();
    QProcess cli;
    Configure(cli, {QStringLiteral("--bits-per-pixel"), QStringLiteral("8"), QStringLiteral("-o"),
                    output, folder});
    cli.start();
    ASSERT_TRUE(cli.waitForStarted());

    // The writing line comes once the first frame is in the file.
    QByteArray printed = clitest::ReadUntil(cli, "Writing");
    // Sending the signal before this line could interrupt the tool before it has a frame to keep.
    ASSERT_TRUE(printed.contains("Writing")) << printed.toStdString();
    ::kill(pid_t(cli.processId()), SIGINT);
    ASSERT_TRUE(cli.waitForFinished(-1));
    // Appended to what was already read while waiting, since the closing message may be in either
    // part.
    printed += cli.readAllStandardOutput();

    EXPECT_EQ(cli.exitStatus(), QProcess::NormalExit);
    // 130 is 128 plus 2, the number of SIGINT. Together with NormalExit it shows that the tool
    // caught the signal and exited by itself; a process killed by it would be reported as
    // CrashExit.
    EXPECT_EQ(cli.exitCode(), 130);
    EXPECT_TRUE(printed.contains("AVI created successfully, but partially (user canceled)."))
        << printed.toStdString();
    const int frames = FrameCount(output);
    EXPECT_GE(frames, 1);
    // Fewer than all 153 frames proves that the interruption took effect, and FrameCount being
    // able to read the file shows that it was closed properly.
    EXPECT_LT(frames, 153);
    EXPECT_EQ(FolderContents(folder), before);
}

}  // namespace
