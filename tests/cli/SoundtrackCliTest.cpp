// SPDX-License-Identifier: GPL-3.0-or-later
// reelkin-cli's soundtrack: --audio, --audio-codec and --fit-to-audio, the sound read back with
// ffprobe and ffmpeg's decoder; files that give no sound refused before anything is written;
// Ctrl-C while frames are written keeps its meaning for both streams.
#include "tests/app/CreationRunFixtures.h"
#include "tests/cli/CliProcess.h"
#include "tests/platform/vfw/support/AviProbe.h"
#include "tests/support/SoundFixtures.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <csignal>

#include <sys/stat.h>

using clitest::Output;
using clitest::RunCli;
using runfixtures::FolderContents;
using runfixtures::NumberedNames;
using runfixtures::WritePictures;

namespace {

using soundfixtures::MakeSound;

// Trimming removes the line end that the program prints after its answer, so callers can compare
// the result with a plain string.
QString Tool(const QString& program, const QStringList& arguments) {
    return QString::fromUtf8(aviprobe::Run(program, arguments)).trimmed();
}


// codec,sample rate,samples of the file's sound stream as ffprobe counts them.
QString SoundStream(const QString& avi) {
    // Selecting only audio streams leaves the answer empty for an AVI without sound, and p=0 drops
    // the section name so that just the values are printed.
    return Tool("ffprobe", {"-v", "error", "-select_streams", "a", "-show_entries",
                            "stream=codec_name,sample_rate,nb_frames", "-of", "csv=p=0", avi});
}

// The sound lasts 4 s and the pictures only 1.2 s, so the sample count shows where the cut was
// made: 1.2 * 32000 = 38400, against 128000 for the whole sound.
TEST(SoundtrackCli, PutsTheSoundUnderThePicturesCutAtTheLastFrame) {
    const QString folder = testenv::MakeFolder("pictures");
    WritePictures(folder, NumberedNames(6, "bmp"));
    const QString sound = MakeSound("music.flac", "sine=sample_rate=32000:duration=4");
    ASSERT_FALSE(sound.isEmpty());
    const QString output = Output();
    const auto result = RunCli({"--audio", sound, "-d", "200", "-o", output, folder});
    ASSERT_EQ(result.status, 0) << result.err.toStdString();
    // Six frames of 200 ms: 1.2 s of sound at 32 kHz.
    EXPECT_EQ(SoundStream(output), "pcm_s16le,32000,38400");
    EXPECT_EQ(runfixtures::FrameCount(output), 6);
}

// The expected duration is the sound's length divided by seven pictures, in whole milliseconds.
// 2000 / 7 is about 285.7 and gives 286; 3 / 7 is below one and gives 1, since a frame cannot last
// 0 ms. For 100 s the quotient would be about 14286, but the expected value stays at 10070.
TEST(SoundtrackCli, FitToAudioMakesThePicturesLastAsLongAsTheSound) {
    const QString folder = testenv::MakeFolder("pictures");
    WritePictures(folder, NumberedNames(7, "bmp"));
    const struct {
        double seconds;
        int duration;  // ms per picture
    } cases[] = {{2.0, 286}, {0.003, 1}, {100.0, 10070}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        const QString sound =
            MakeSound("fit.wav", QStringLiteral("sine=sample_rate=8000:duration=%1").arg(c.seconds));
        ASSERT_FALSE(sound.isEmpty());
        const QString output = Output();
        const auto result = RunCli({"--audio", sound, "--fit-to-audio", "-o", output, folder});
        ASSERT_EQ(result.status, 0) << result.err.toStdString();
        EXPECT_TRUE(result.out.startsWith(QStringLiteral("Frame duration: %1 ms (7 pictures under ")
                                              .arg(c.duration)))
            << result.out.toStdString();
        // The sound is cut at the end of the seventh frame: its samples tell the duration.
        EXPECT_EQ(runfixtures::FrameCount(output), 7);
        // At 8000 Hz a millisecond holds 8 samples. The first case expects 7 * 286 * 8 = 16016,
        // which is 16 more than the 2 s sound has, so the stream must reach the end of the last
        // frame even where the sound itself is slightly shorter.
        EXPECT_EQ(SoundStream(output),
                  QStringLiteral("pcm_s16le,8000,%1").arg(7 * c.duration * 8));
    }
}

TEST(SoundtrackCli, StoresMp3WhenAskedAndRefusesWrongOptions) {
    const QString folder = testenv::MakeFolder("pictures");
    WritePictures(folder, NumberedNames(4, "bmp"));
    const QString sound = MakeSound("music.wav", "sine=sample_rate=44100:duration=2");
    const QString output = Output();
    const auto stored = RunCli({"--audio", sound, "--audio-codec", "mp3", "-o", output, folder});
    ASSERT_EQ(stored.status, 0) << stored.err.toStdString();
    // Only the codec and the sample rate are compared; the count that follows them is left open
    // for MP3.
    EXPECT_TRUE(SoundStream(output).startsWith("mp3,44100,")) << SoundStream(output).toStdString();

    // Each row names an existing picture folder, so the options alone are the reason for the
    // refusal.
    const struct {
        QStringList arguments;
        const char* error;
    } wrong[] = {
        {{"--fit-to-audio", folder}, "--fit-to-audio needs --audio."},
        {{"--audio-codec", "mp3", folder}, "--audio-codec needs --audio."},
        {{"--audio", sound, "--audio-codec", "ogg", folder}, "The audio codec must be pcm or mp3"},
        {{"--audio", sound, "--fit-to-audio", "-d", "40", folder}, "leave out --frame-duration"},
    };
    for (const auto& w : wrong) {
        const auto result = RunCli(w.arguments);
        // Status 2 stands for a wrong command line; a run that fails later, as with a bad sound
        // file, ends with 1.
        EXPECT_EQ(result.status, 2) << w.error;
        EXPECT_TRUE(result.err.contains(QString::fromUtf8(w.error))) << result.err.toStdString();
    }
}

// Junk, a video without sound, a cut-short file and a named pipe: refused with a message naming
// the file, nothing written, the earlier AVI kept, the picture folder as it was.
TEST(SoundtrackCli, AFileThatGivesNoSoundIsRefusedBeforeAnythingIsWritten) {
    const QString folder = testenv::MakeFolder("pictures");
    WritePictures(folder, NumberedNames(3, "bmp"));
    const auto pictures = FolderContents(folder);
    const QString sounds = testenv::MakeFolder("sounds");
    const QString junk = sounds + "/junk.mp3";
    runfixtures::WriteFile(junk, QByteArray(4000, 'j'));
    // The testsrc source produces pictures only, which makes this a valid media file with no audio
    // stream.
    const QString video = MakeSound("video.avi", "testsrc=size=32x32:duration=1:rate=5");
    const QString whole = MakeSound("whole.wav", "sine=sample_rate=44100:duration=3");
    const QString cut = sounds + "/cut.wav";
    {
        QFile in(whole);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        // The first half keeps the WAV header, which still announces the full length, so the
        // missing data can be noticed only by comparing that length with what is there.
        runfixtures::WriteFile(cut, in.read(in.size() / 2));
    }
    const QString fifo = sounds + "/pipe.wav";
    // Opening a named pipe for reading normally blocks until someone writes to it. Nobody does
    // here, so a tool that simply opened it would hang this test instead of failing it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const struct {
        QString sound;
        const char* reason;
    } cases[] = {{junk, "it is not a sound file"},
                 {video, "it holds no sound"},
                 {cut, "it is cut short"},
                 {fifo, "it is a named pipe, not a file"}};
    // With --fit-to-audio the sound's length is needed to work out the frame duration, so both
    // ways of running must arrive at the same refusal.
    for (const bool fit : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.sound.toStdString() + (fit ? " with --fit-to-audio" : ""));
            const QString output = Output();
            // Since --overwrite allows this file to be replaced, its survival shows that the sound
            // was refused before the target was touched.
            runfixtures::WriteFile(output, "the user's earlier file");
            QStringList arguments{"--overwrite", "--audio", c.sound, "-o", output, folder};
            if (fit) arguments.prepend("--fit-to-audio");
            const auto result = RunCli(arguments);
            EXPECT_EQ(result.status, 1);
            EXPECT_TRUE(result.err.contains("Failed to open the soundtrack (" + c.sound + ": " +
                                            c.reason))
                << result.err.toStdString();
            // The list of names must be exactly this one, so a temporary file left beside the
            // target fails the test as well.
            EXPECT_EQ(FolderContents(QFileInfo(output).absolutePath()).keys(),
                      QStringList{"clip.avi"});
            EXPECT_EQ(FolderContents(QFileInfo(output).absolutePath()).value("clip.avi"),
                      QByteArray("the user's earlier file"));
        }
    }
    EXPECT_EQ(FolderContents(folder), pictures);
}

// Ctrl-C while the frames are written is Cancel for both streams: the frames so far, and the
// sound up to their end.
TEST(SoundtrackCli, CtrlCWhileWritingKeepsTheFramesSoFarWithTheirSound) {
    const QString folder = testenv::MakeFolder("pictures");
    // Many large, uncompressed frames keep the tool writing long enough for the signal to arrive
    // before the last one. At 50 ms each they would last 20 s, less than the 30 s of sound, so the
    // sound cannot run out first.
    WritePictures(folder, NumberedNames(400, "bmp"), QSize(320, 240));
    const QString sound = MakeSound("long.wav", "sine=sample_rate=8000:duration=30");
    const QString output = Output();
    QProcess cli;
    clitest::Configure(cli, {"--audio", sound, "-d", "50", "-c", "DIB ", "-o", output, folder});
    cli.start();
    // The signal must wait for this word: sent earlier, it would meet the tool before any frame
    // was being written, which is a different case.
    const QByteArray printed = clitest::ReadUntil(cli, "Writing");
    ASSERT_TRUE(printed.contains("Writing")) << printed.toStdString();
    ::kill(pid_t(cli.processId()), SIGINT);
    ASSERT_TRUE(cli.waitForFinished(-1));
    // 130 is 128 plus the number of SIGINT, 2, the shell's convention for a program ended by that
    // signal.
    EXPECT_EQ(cli.exitCode(), 130) << cli.readAllStandardError().toStdString();
    const int frames = runfixtures::FrameCount(output);
    // These bounds prove that the run was really interrupted midway; with no frames or all 400 the
    // sample count below would say nothing about a cut.
    ASSERT_GT(frames, 0);
    ASSERT_LT(frames, 400);
    // This 400 is samples per frame, 50 ms at 8000 Hz, and not the number of pictures. If 120
    // frames were written, 48000 samples are expected.
    EXPECT_EQ(SoundStream(output), QStringLiteral("pcm_s16le,8000,%1").arg(frames * 400));
}

}  // namespace
