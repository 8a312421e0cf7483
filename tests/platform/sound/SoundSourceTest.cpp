// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/sound/SoundSource.h"

#include "tests/platform/picture/FfmpegTool.h"
#include "tests/support/SoundFixtures.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <vector>

#include <sys/stat.h>

using platform::sound::SoundSource;

namespace {

using soundfixtures::MakeSound;


// Reads the whole sound in pieces of `piece` sample frames; the frames read, -1 on failure.
int64_t ReadAll(SoundSource& sound, int64_t piece, std::vector<int16_t>* samples = nullptr) {
    // Read counts in sample frames, while the buffer holds interleaved samples: 777 stereo frames
    // need 1554 of them.
    std::vector<int16_t> buffer(size_t(piece) * size_t(sound.Channels()));
    int64_t total = 0;
    for (;;) {
        const int64_t got = sound.Read(buffer.data(), piece);
        // A failure discards the count so far, so a partly read sound cannot pass for a complete
        // one; 0 marks the end.
        if (got < 0) return -1;
        if (got == 0) return total;
        // Copies just the frames delivered, as a read may return fewer than `piece`.
        if (samples) samples->insert(samples->end(), buffer.begin(), buffer.begin() + got * sound.Channels());
        total += got;
    }
}

// One row of the table below: `source` and `output` go to MakeSound to create `file`, and the
// remaining fields are what SoundSource must report. `name` becomes part of the test's name, so it
// may hold letters and digits but no spaces.
struct Kind {
    const char* name;
    const char* file;
    const char* source;
    QStringList output;
    int rate;
    int channels;
    int64_t frames;     // expected length
    int64_t tolerance;  // in sample frames: one coded frame for lossy kinds
};

class SoundKinds : public ::testing::TestWithParam<Kind> {};

TEST_P(SoundKinds, DecodesTheWholeSoundAtItsRateAsSixteenBitSamples) {
    ASSERT_TRUE(ffmpegtool::Installed());
    const Kind& kind = GetParam();
    const QString path = MakeSound(kind.file, kind.source, kind.output);
    ASSERT_FALSE(path.isEmpty());
    QString reason;
    auto sound = SoundSource::Open(path, &reason);
    ASSERT_TRUE(sound) << reason.toStdString();
    EXPECT_EQ(sound->SampleRate(), kind.rate);
    EXPECT_EQ(sound->Channels(), kind.channels);
    // A tolerance of 0 demands the exact length, as for WAV and FLAC. Lossy kinds may differ by
    // their padding, but the next check still wants the frames read to equal the length reported.
    EXPECT_NEAR(double(sound->Length()), double(kind.frames), double(kind.tolerance));
    std::vector<int16_t> samples;
    // An odd piece size: frames of the decoder are split and joined across reads.
    EXPECT_EQ(ReadAll(*sound, 777, &samples), sound->Length());
    // The sine is there at its loudness: not silence, not clipped noise.
    double power = 0;
    for (int16_t s : samples) power += double(s) * s;
    // max() avoids dividing by 0 when nothing was read; the loudness is then 0 and fails the lower
    // bound.
    const double rms = std::sqrt(power / double(std::max<size_t>(samples.size(), 1)));
    EXPECT_GT(rms, 500.0);
    // A full-scale sine has an RMS of 32767 / sqrt(2), about 23170, so a signal driven to the
    // limits goes past this bound.
    EXPECT_LT(rms, 20000.0);
}

// The expected frames are rate times duration: 44100 * 1.5 = 66150 for the first. The six-channel
// file expects 2 channels, since the source mixes it down.
INSTANTIATE_TEST_SUITE_P(
    Files, SoundKinds,
    ::testing::Values(
        Kind{"Wav", "tone.wav", "sine=frequency=440:sample_rate=44100:duration=1.5",
             {"-ac", "2"}, 44100, 2, 66150, 0},
        Kind{"FlacMono", "tone.flac", "sine=frequency=300:sample_rate=8000:duration=0.5", {},
             8000, 1, 4000, 0},
        Kind{"Mp3", "tone.mp3", "sine=frequency=440:sample_rate=48000:duration=2",
             {"-c:a", "libmp3lame", "-ac", "2"}, 48000, 2, 96000, 1152},
        Kind{"OggVorbis", "tone.ogg", "sine=frequency=440:sample_rate=22050:duration=1",
             {"-c:a", "libvorbis"}, 22050, 1, 22050, 1024},
        Kind{"SixChannelsMixedToTwo", "surround.wav",
             "sine=frequency=440:sample_rate=32000:duration=0.25", {"-ac", "6"}, 32000, 2, 8000,
             0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SoundSourceRefusals, SaysWhyAFileGivesNoSound) {
    ASSERT_TRUE(ffmpegtool::Installed());
    const QString folder = testenv::Sandbox();
    const QString junk = QDir(folder).filePath("junk.wav");
    {
        // The inner scope closes the file, and so flushes it, before SoundSource opens it by path.
        QFile file(junk);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(5000, 'x'));
    }
    // A video with a picture stream alone: a valid media file, yet without sound, which needs
    // another reason than junk does.
    const QString video = MakeSound("silent-video.avi", "testsrc=size=32x32:duration=1:rate=5");
    ASSERT_FALSE(video.isEmpty());
    const QString whole = MakeSound("long.wav", "sine=sample_rate=44100:duration=4");
    ASSERT_FALSE(whole.isEmpty());
    const QString cut = QDir(folder).filePath("cut.wav");
    {
        QFile in(whole), out(cut);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly));
        // Keeps the start of the file, whose header still states the full length, so the missing
        // part can be noticed.
        out.write(in.read(in.size() / 3));
    }
    // Cut inside a sample: its last bytes are a part of one.
    const QString oddCut = QDir(folder).filePath("odd-cut.wav");
    {
        QFile in(whole), out(oddCut);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly));
        out.write(in.read(in.size() / 2 + 1));
    }
    const QString fifo = QDir(folder).filePath("pipe.wav");
    // Nothing ever writes to this pipe. An ordinary blocking open for reading would wait forever,
    // so the refusal has to come before that.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString mp3 = MakeSound("long.mp3", "sine=sample_rate=44100:duration=4",
                                  {"-c:a", "libmp3lame"});
    ASSERT_FALSE(mp3.isEmpty());
    const QString cutMp3 = QDir(folder).filePath("cut.mp3");
    {
        QFile in(mp3), out(cutMp3);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly));
        out.write(in.read(in.size() / 3));
    }
    const QString empty = QDir(folder).filePath("empty.mp3");
    // Opening for writing creates the file, and the temporary QFile closes it at once, leaving 0
    // bytes.
    QFile(empty).open(QIODevice::WriteOnly);

    const struct {
        QString path;
        const char* reason;
    } cases[] = {
        {junk, "it is not a sound file"},
        {empty, "it is not a sound file"},
        {video, "it holds no sound"},
        {cut, "it is cut short"},
        {oddCut, "it is cut short"},
        {cutMp3, "it is cut short"},
        {fifo, "it is a named pipe, not a file"},
        {folder, "it is a folder, not a file"},
    };
    // The checks are EXPECTs and print the path, so one wrong case does not hide those after it. A
    // reason is compared by its beginning and may go on with details.
    for (const auto& c : cases) {
        QString reason;
        EXPECT_FALSE(SoundSource::Open(c.path, &reason)) << c.path.toStdString();
        EXPECT_TRUE(reason.startsWith(QString::fromUtf8(c.reason)))
            << c.path.toStdString() << ": " << reason.toStdString();
    }
}

TEST(SoundSourceStop, AStopEndsTheOpeningWithoutAReason) {
    ASSERT_TRUE(ffmpegtool::Installed());
    const QString path = MakeSound("stopped.wav", "sine=sample_rate=8000:duration=1");
    ASSERT_FALSE(path.isEmpty());
    // Already set before Open is called, so the outcome does not depend on timing between threads.
    std::atomic<bool> stop{true};
    // Starts with text, so that the last check shows Open clearing it and not merely leaving it
    // alone.
    QString reason = "not cleared";
    EXPECT_FALSE(SoundSource::Open(path, &reason, &stop));
    EXPECT_TRUE(reason.isEmpty()) << reason.toStdString();
}

}  // namespace

// Every input kept from the sound fuzz target is refused with a reason, or read to its end.
TEST(SoundSourceFuzzFindings, AreReadWithoutHarm) {
    // The macro must expand to a string literal, as it is joined to the subfolder's name at
    // compile time.
    const QDir folder(QStringLiteral(REELKIN_FUZZ_REGRESSIONS "/sound_fuzzer"));
    const QStringList names = folder.entryList(QDir::Files);
    // Without this, a wrong folder would give an empty list and the test would pass having read
    // nothing.
    ASSERT_FALSE(names.isEmpty());
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // Declared before `sound`, so the memory handed to FromMemory outlives the object reading
        // it.
        const QByteArray bytes = file.readAll();
        QString reason;
        auto sound = SoundSource::FromMemory(reinterpret_cast<const uint8_t*>(bytes.constData()),
                                             size_t(bytes.size()), &reason);
        if (!sound) {
            EXPECT_FALSE(reason.isEmpty());
            continue;
        }
        // A sound that opens must also deliver the length it states; a failed read gives -1 and
        // shows up here as well.
        EXPECT_EQ(ReadAll(*sound, 1000), sound->Length());
    }
}

TEST(SoundSourceRate, ResamplesToTheRateAskedFor) {
    ASSERT_TRUE(ffmpegtool::Installed());
    const QString path = MakeSound("96k.wav", "sine=frequency=440:sample_rate=96000:duration=1");
    ASSERT_FALSE(path.isEmpty());
    QString reason;
    // The callback receives the file's own rate and returns the one wanted; the null argument
    // means there is no stop flag.
    auto sound = SoundSource::Open(path, &reason, nullptr, [](int rate) {
        EXPECT_EQ(rate, 96000);
        return 44100;
    });
    ASSERT_TRUE(sound) << reason.toStdString();
    EXPECT_EQ(sound->SampleRate(), 44100);
    // One second at the new rate is 44100 frames, with 64 allowed for the resampler's edges.
    // Length must count resampled frames, as the next line compares it with those read.
    EXPECT_NEAR(double(sound->Length()), 44100.0, 64.0);
    EXPECT_EQ(ReadAll(*sound, 500), sound->Length());
}
