// SPDX-License-Identifier: GPL-3.0-or-later
// The writer's soundtrack, read back by independent readers: ffprobe and ffmpeg's decoder for the
// streams, their packets and the samples, mediainfo for the container, GStreamer's AVI demuxer.
#include "avi/cAVICreator.h"
#include "tests/avi/AviTestSupport.h"
#include "tests/avi/Pictures.h"
#include "tests/platform/vfw/support/AviProbe.h"
#include "tests/platform/vfw/support/RiffWalk.h"
#include "tests/support/SoundFixtures.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

using avitest::Configure;
using avitest::ErrorOf;
using avitest::Scratch;

namespace {

using soundfixtures::MakeSound;

// Runs `program`; its standard output, or nothing when it fails.
QByteArray Output(const QString& program, const QStringList& arguments) {
    bool ok = false;
    const QByteArray output = aviprobe::Run(program, arguments, &ok);
    return ok ? output : QByteArray();
}


// Writes `frames` test cards of `duration` ms each with the soundtrack `sound`.
void WriteWithSound(const QString& path, const QString& sound, const char* handler, int frames,
                    int duration, cAVICreator::SoundCodec codec = cAVICreator::SoundCodec::Pcm) {
    cAVICreator writer;
    Configure(writer, path, handler, 24, duration);
    writer.SetSoundtrack(sound);
    writer.SetSoundtrackCodec(codec);
    writer.StreamCreate(*pictures::TestCard(32, 24, 0));
    for (int i = 1; i < frames; ++i)
        writer.StreamAdd(*pictures::TestCard(32, 24, i));
    writer.StreamClose();
}

QJsonObject Probe(const QString& path) {
    return QJsonDocument::fromJson(Output("ffprobe", {"-v", "error", "-print_format", "json",
                                                      "-show_streams", "-show_packets", path}))
        .object();
}

QJsonObject StreamOf(const QJsonObject& probe, const char* type) {
    for (const auto& s : probe["streams"].toArray())
        if (s.toObject()["codec_type"].toString() == type) return s.toObject();
    return {};
}

// The file's sound as ffmpeg decodes it: 16-bit samples, interleaved.
std::vector<int16_t> DecodedSound(const QString& path) {
    const QByteArray bytes =
        Output("ffmpeg", {"-v", "error", "-nostdin", "-i", path, "-map", "0:a", "-f", "s16le", "-"});
    std::vector<int16_t> samples(size_t(bytes.size()) / 2);
    std::memcpy(samples.data(), bytes.constData(), samples.size() * 2);
    return samples;
}

double Rms(const std::vector<int16_t>& samples, size_t from, size_t to) {
    double power = 0;
    for (size_t i = from; i < to; ++i) power += double(samples[i]) * samples[i];
    return std::sqrt(power / double(std::max<size_t>(to - from, 1)));
}

// The chunks inside the file's "movi" lists, in file order.
struct Chunk {
    QByteArray id;
    int64_t size;
};
void Walk(const QByteArray& bytes, qsizetype from, qsizetype end, bool inMovi,
          std::vector<Chunk>& out) {
    for (qsizetype at = from; at + 8 <= end;) {
        const QByteArray id = bytes.mid(at, 4);
        uint32_t size;
        std::memcpy(&size, bytes.constData() + at + 4, 4);
        const qsizetype next = at + 8 + qsizetype(size) + (size & 1);
        if (id == "RIFF" || id == "LIST")
            Walk(bytes, at + 12, std::min(next, end), bytes.mid(at + 8, 4) == "movi", out);
        else if (inMovi && !id.startsWith("ix"))
            out.push_back({id, int64_t(size)});
        at = next;
    }
}
std::vector<Chunk> MoviChunks(const QString& path) {
    QFile file(path);
    std::vector<Chunk> chunks;
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = file.readAll();
        Walk(bytes, 0, bytes.size(), false, chunks);
    }
    return chunks;
}

struct Case {
    const char* name;
    const char* file;
    QStringList encoding;
    const char* handler;
    int rate;
    int channels;
};

class SoundtrackKinds : public ::testing::TestWithParam<Case> {};

// Twelve frames of 100 ms under three seconds of sound: the sound is cut at 1.2 s, faded out.
TEST_P(SoundtrackKinds, GiveAPcmStreamCutAtTheLastFrameInSyncThatEveryReaderReads) {
    const Case& c = GetParam();
    if (!avitest::Installed(c.handler)) GTEST_SKIP() << c.handler << " is not installed";
    const QString sound =
        MakeSound(c.file, QStringLiteral("sine=frequency=440:sample_rate=%1:duration=3").arg(c.rate),
                  c.encoding + QStringList{"-ac", QString::number(c.channels)});
    ASSERT_FALSE(sound.isEmpty());
    const QString path = Scratch("sound.avi");
    ASSERT_EQ(ErrorOf([&] { WriteWithSound(path, sound, c.handler, 12, 100); }), 0);

    const QJsonObject probe = Probe(path);
    const QJsonObject audio = StreamOf(probe, "audio");
    const QJsonObject video = StreamOf(probe, "video");
    ASSERT_FALSE(audio.isEmpty());
    EXPECT_EQ(video["index"].toInt(), 0);
    EXPECT_EQ(audio["codec_name"].toString(), "pcm_s16le");
    EXPECT_EQ(audio["sample_rate"].toString().toInt(), c.rate);
    EXPECT_EQ(audio["channels"].toInt(), c.channels);
    // In sync: the sound begins at 0 and lasts exactly as long as the twelve frames.
    EXPECT_EQ(audio["start_time"].toString().toDouble(), 0.0);
    EXPECT_EQ(audio["nb_frames"].toString().toLongLong(), int64_t(c.rate) * 12 / 10);
    const std::vector<int16_t> samples = DecodedSound(path);
    const size_t frames = samples.size() / size_t(c.channels);
    EXPECT_EQ(int64_t(frames), int64_t(c.rate) * 12 / 10);
    // Faded out: the last hundredth of a second is far quieter than the middle.
    const size_t hundredth = size_t(c.rate / 100 * c.channels);
    EXPECT_GT(Rms(samples, samples.size() / 4, samples.size() / 4 + hundredth), 1500.0);
    EXPECT_LT(Rms(samples, samples.size() - hundredth, samples.size()), 300.0);

    // Interleaved as written: no sound chunk holds sound past the end of the frames before it.
    int videoBefore = 0;
    int soundChunks = 0;
    for (const auto& p : probe["packets"].toArray()) {
        const QJsonObject packet = p.toObject();
        if (packet["codec_type"].toString() == "video") {
            ++videoBefore;
            continue;
        }
        ++soundChunks;
        const double end = packet["pts_time"].toString().toDouble() +
                           packet["duration_time"].toString().toDouble();
        EXPECT_LE(end, videoBefore * 0.1 + 1e-9) << "sound chunk " << soundChunks;
    }
    EXPECT_GE(soundChunks, 3);

    const QByteArray info = Output(
        "mediainfo", {"--Inform=Audio;%Format% %SamplingRate% %Channels% %Duration%", path});
    EXPECT_EQ(info.trimmed().toStdString(),
              QStringLiteral("PCM %1 %2 1200").arg(c.rate).arg(c.channels).toStdString());
    const QString discovered = QString::fromUtf8(Output("gst-discoverer-1.0", {path}));
    EXPECT_TRUE(discovered.contains("Raw 16-bit PCM audio")) << discovered.toStdString();
    EXPECT_TRUE(discovered.contains(QStringLiteral("Sample rate: %1").arg(c.rate)));
    EXPECT_TRUE(discovered.contains("Duration: 0:00:01.200000000"));
    bool played = false;
    aviprobe::Run("gst-launch-1.0",
                  {"-q", "filesrc", "location=" + path, "!", "avidemux", "name=d", "d.audio_0",
                   "!", "queue", "!", "audioconvert", "!", "fakesink", "d.video_0", "!", "queue",
                   "!", "fakesink"},
                  &played);
    EXPECT_TRUE(played);
}

INSTANTIATE_TEST_SUITE_P(
    Files, SoundtrackKinds,
    ::testing::Values(Case{"WavUncompressed", "tone.wav", {}, "DIB ", 44100, 2},
                      Case{"Mp3MotionJpeg", "tone.mp3", {"-c:a", "libmp3lame"}, "MJPG", 48000, 2},
                      Case{"FlacMonoX264", "tone.flac", {}, "H264", 22050, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// Stored as MP3: ffmpeg, mediainfo and GStreamer read an MP3 stream of the length of the frames
// (within the encoder's delay and its last frame, about two MP3 frames of 1152 samples), at the
// nearest rate MP3 takes.
TEST(Soundtrack, StoredAsMp3ItIsAnMp3StreamOfTheFramesLength) {
    if (!cAVICreator::Mp3SoundtrackAvailable()) GTEST_SKIP() << "no MP3 encoder here";
    const QString sound = MakeSound("tone.wav", "sine=frequency=440:sample_rate=96000:duration=3",
                                    {"-ac", "2"});
    ASSERT_FALSE(sound.isEmpty());
    const QString path = Scratch("mp3.avi");
    ASSERT_EQ(ErrorOf([&] {
                  WriteWithSound(path, sound, "MJPG", 20, 100, cAVICreator::SoundCodec::Mp3);
              }),
              0);
    const QJsonObject audio = StreamOf(Probe(path), "audio");
    EXPECT_EQ(audio["codec_name"].toString(), "mp3");
    EXPECT_EQ(audio["sample_rate"].toString(), "48000");
    EXPECT_EQ(audio["channels"].toInt(), 2);
    const size_t frames = DecodedSound(path).size() / 2;
    EXPECT_GE(int64_t(frames), 96000);
    EXPECT_LE(int64_t(frames), 96000 + 2 * 1152);
    EXPECT_EQ(Output("mediainfo", {"--Inform=Audio;%Format% %Format_Profile%", path}).trimmed(),
              "MPEG Audio Layer 3");
    const QString discovered = QString::fromUtf8(Output("gst-discoverer-1.0", {path}));
    EXPECT_TRUE(discovered.contains("MPEG-1 Layer 3 (MP3)")) << discovered.toStdString();
}

// The coded frames of a stream, each as its size and checksum, in order (side data, such as the
// first frame's samples to skip, left out).
QStringList CodedFrames(const QString& path) {
    QStringList frames;
    const QByteArray lines = Output("ffmpeg", {"-v", "error", "-nostdin", "-i", path, "-map", "0:a",
                                               "-c", "copy", "-f", "framemd5", "-"});
    for (const QByteArray& line : lines.split('\n')) {
        const QList<QByteArray> fields = line.split(',');
        if (!line.startsWith('#') && fields.size() >= 6)
            frames << QString::fromLatin1(fields[4].trimmed() + " " + fields[5].trimmed());
    }
    return frames;
}

// An MP3 file stored as MP3 is copied frame by frame, cut within one frame of the last picture's
// end.
TEST(Soundtrack, AnMp3FileStoredAsMp3IsCopiedWithoutCodingItAgain) {
    if (!cAVICreator::Mp3SoundtrackAvailable()) GTEST_SKIP() << "no MP3 encoder here";
    const QString sound = MakeSound("song.mp3", "sine=frequency=440:sample_rate=44100:duration=3",
                                    {"-c:a", "libmp3lame", "-b:a", "128k", "-ac", "2"});
    ASSERT_FALSE(sound.isEmpty());
    const QString path = Scratch("copied.avi");
    ASSERT_EQ(ErrorOf([&] {
                  WriteWithSound(path, sound, "DIB ", 20, 100, cAVICreator::SoundCodec::Mp3);
              }),
              0);
    const QStringList source = CodedFrames(sound);
    const QStringList copied = CodedFrames(path);
    ASSERT_FALSE(copied.isEmpty());
    EXPECT_EQ(copied, source.mid(0, copied.size()));
    // 2 s at 44.1 kHz in frames of 1152 samples: the last one reaches past the end.
    EXPECT_EQ(copied.size(), (88200 + 1151) / 1152);
    EXPECT_EQ(StreamOf(Probe(path), "audio")["bit_rate"].toString(), "128000");
}

TEST(Soundtrack, AShorterSoundIsPaddedWithSilenceToTheLastFrame) {
    const QString sound = MakeSound("short.wav", "sine=frequency=440:sample_rate=8000:duration=0.4");
    ASSERT_FALSE(sound.isEmpty());
    const QString path = Scratch("padded.avi");
    ASSERT_EQ(ErrorOf([&] { WriteWithSound(path, sound, "DIB ", 12, 100); }), 0);
    const std::vector<int16_t> samples = DecodedSound(path);
    ASSERT_EQ(samples.size(), 9600u);
    // Not faded: the sound ends as it is.
    EXPECT_GT(Rms(samples, 3000, 3200), 2000.0);
    EXPECT_EQ(Rms(samples, 3200, samples.size()), 0.0);
}

TEST(Soundtrack, UnderOneMillisecondFramesTheSoundComesInChunksOfAtLeastAFiftiethOfASecond) {
    const QString sound = MakeSound("tone.wav", "sine=sample_rate=48000:duration=2");
    ASSERT_FALSE(sound.isEmpty());
    const QString path = Scratch("fast.avi");
    ASSERT_EQ(ErrorOf([&] { WriteWithSound(path, sound, "DIB ", 400, 1); }), 0);
    const std::vector<Chunk> chunks = MoviChunks(path);
    std::vector<int64_t> soundChunks;
    int64_t largest = 0;
    for (const Chunk& chunk : chunks) {
        if (chunk.id == "01wb") soundChunks.push_back(chunk.size);
        largest = std::max(largest, chunk.size);
    }
    ASSERT_FALSE(soundChunks.empty());
    // 0.05 s of 16-bit mono at 48 kHz: 4800 bytes.
    for (size_t i = 0; i + 1 < soundChunks.size(); ++i) EXPECT_GE(soundChunks[i], 4800) << i;
    EXPECT_EQ(DecodedSound(path).size(), size_t(48000 * 400 / 1000));

    // The header's largest chunk and frame count are over both streams, as written.
    const riffwalk::AviFileChunks walked = riffwalk::Walk(path);
    ASSERT_TRUE(walked.walked);
    EXPECT_EQ(int64_t(walked.suggestedBufferSize), largest);
    EXPECT_EQ(walked.totalFrames, 400u);
    // A second of the file holds a second of sound at least, and its frames.
    EXPECT_GE(int64_t(walked.maxBytesPerSec), 48000 * 2);
}

TEST(Soundtrack, WithoutSoundTheFileHasOneStream) {
    const QString path = Scratch("silent.avi");
    ASSERT_EQ(ErrorOf([&] { WriteWithSound(path, QString(), "DIB ", 3, 100); }), 0);
    EXPECT_TRUE(StreamOf(Probe(path), "audio").isEmpty());
}

// Refused before anything is made: the earlier file of the name stays as it was.
TEST(Soundtrack, ASoundFileThatGivesNoSoundIsRefusedBeforeTheFileIsTouched) {
    const QString junk = QDir(testenv::Sandbox()).filePath("junk.mp3");
    {
        QFile file(junk);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(3000, '\x55'));
    }
    const QString path = Scratch("kept.avi");
    {
        QFile earlier(path);
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier");
    }
    QString description;
    EXPECT_EQ(ErrorOf([&] { WriteWithSound(path, junk, "DIB ", 3, 100); }, &description),
              cAVICreator::ErrorOpeningSoundtrack.number);
    EXPECT_TRUE(description.startsWith("Failed to open the soundtrack (")) << description.toStdString();
    EXPECT_TRUE(description.contains(junk)) << description.toStdString();
    QFile earlier(path);
    ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
    EXPECT_EQ(earlier.readAll(), QByteArray("earlier"));
    EXPECT_EQ(QDir(QFileInfo(path).path()).entryList(QDir::Files).size(), 1);
}

}  // namespace
