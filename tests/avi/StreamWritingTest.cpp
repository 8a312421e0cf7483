// SPDX-License-Identifier: GPL-3.0-or-later
#include "avi/cAVICreator.h"

#include "palette/cPalette.h"
#include "platform/gdi/Gdi.h"
#include "tests/avi/AviTestSupport.h"
#include "tests/avi/Pictures.h"
#include "tests/support/ThroughLinks.h"
#include "tests/platform/vfw/support/AviProbe.h"

#include <QFile>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <numeric>
#include <string>

using avitest::Configure;
using avitest::ErrorOf;
using avitest::Scratch;
namespace gdi = platform::gdi;

namespace {

// Writes `count` test cards through the writer and returns them.
std::vector<std::shared_ptr<cBmp>> WriteCards(cAVICreator& writer, int32_t width,
                                              int32_t height, int32_t count) {
    // The first card opens the stream and is also its frame 0, so `count` cards give `count`
    // frames. `count` must be at least 1, because cards[0] is read without a check. The cards are
    // returned so that a test can compare the decoded frames with their sources.
    std::vector<std::shared_ptr<cBmp>> cards;
    for (int32_t i = 0; i < count; ++i)
        cards.push_back(pictures::TestCard(width, height, i));
    writer.StreamCreate(*cards[0]);
    for (int32_t i = 1; i < count; ++i)
        writer.StreamAdd(*cards[size_t(i)]);
    writer.StreamClose();
    return cards;
}

void PutFile(const QString& path, const QByteArray& content) {
    // ASSERT_TRUE leaves only this helper when it fails, so the calling test records the failure
    // but goes on. The QFile closes, and so flushes, when it goes out of scope; the content is on
    // disk before the caller's next step.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

QByteArray FileContent(const QString& path) {
    // A file that cannot be opened gives the same empty array as an empty file. Callers compare
    // with a non-empty text, so a file that has vanished fails the comparison too.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The colour of a decoded frame of one colour as "rrggbb", or "mixed".
std::string FrameColour(const QByteArray& bgr) {
    // Fewer than three bytes do not make one pixel; an empty frame ends here, before bgr[0] to
    // bgr[2] are read.
    if (bgr.size() < 3)
        return "none";
    // Each byte is compared with the same channel of the first pixel: byte 7, the green of the
    // third pixel, with byte 1. One differing byte is enough for "mixed".
    for (qsizetype i = 3; i < bgr.size(); ++i)
        if (bgr[i] != bgr[i % 3])
            return "mixed";
    // Six hex digits and the terminating zero. The bytes are printed in reverse, since the frame
    // holds blue first, and go through uint8_t because a signed char of 0xFF would be widened to
    // ffffffff and overflow the six digits.
    char text[7];
    std::snprintf(text, sizeof text, "%02x%02x%02x", uint8_t(bgr[2]), uint8_t(bgr[1]),
                  uint8_t(bgr[0]));
    return text;
}

TEST(StreamWriting, LosslessFramesDecodeToTheSourcePicturesTopRowFirst) {
    for (const char* handler : {"DIB ", "FFV1", "HFYU", "ULRG", "MAGY"}) {
        // A compressor that this machine lacks is passed over without failing or skipping the
        // test, so a run covers just the installed ones.
        if (!avitest::Installed(handler))
            continue;
        // The two sizes differ in row padding: 101 pixels take 303 bytes at 24 bits and are padded
        // to 304, while 64 pixels take 192 bytes, already a multiple of 4. A mistake in the row
        // stride shows as a slant at the first size and is invisible at the second.
        for (auto [width, height] : {std::pair{101, 75}, std::pair{64, 48}}) {
            const QString path = Scratch("lossless.avi");
            cAVICreator writer;
            Configure(writer, path, handler);
            const auto cards = WriteCards(writer, width, height, 3);
            const std::vector<QByteArray> frames = aviprobe::DecodeFrames(path, width, height);
            // This has to stop the test, not just record a failure, because the loop below indexes
            // three frames.
            ASSERT_EQ(frames.size(), 3u) << handler;
            for (size_t i = 0; i < 3; ++i)
                EXPECT_EQ(frames[i], pictures::ExpectedFrame(*cards[i], width, height))
                    << handler << " frame " << i << " at " << width << "x" << height;
        }
    }
}

// The encoders take frames from the pictures' own pixels while the caller goes on: a picture
// handed over by reference may be drawn into again at once, and each frame is the picture as it
// was when it was added; a picture handed over shared may be let go of at once, and the stream
// holds it until its frame is compressed. Large enough for the encoders' threads.
TEST(StreamWriting, FramesAreThePicturesAsTheyWereWhenAdded) {
    constexpr int32_t kWidth = 320, kHeight = 256, kFrames = 8;
    for (const char* handler : {"FFV1", "HFYU", "FFVH"}) {
        if (!avitest::Installed(handler))
            continue;
        // The two passes use the two ways of handing over a picture: by reference, with one canvas
        // redrawn for every frame, and as a shared pointer that the test gives up at once.
        for (const bool shared : {false, true}) {
            const QString path = Scratch("drawn.avi");
            cAVICreator writer;
            Configure(writer, path, handler);
            const std::shared_ptr<cBmp> canvas = pictures::TestCard(kWidth, kHeight, 0);
            std::vector<QByteArray> expected;
            for (int32_t i = 0; i < kFrames; ++i) {
                std::shared_ptr<cBmp> card = pictures::TestCard(kWidth, kHeight, i);
                // The expected frame is taken before the card is handed over, because in the
                // shared pass `card` is null after the move.
                expected.push_back(pictures::ExpectedFrame(*card, kWidth, kHeight));
                if (shared) {
                    // Moving the pointer leaves the test without a reference to the card. If the
                    // stream did not hold the picture itself, its pixels would be gone while an
                    // encoder might still be reading them.
                    if (i == 0)
                        writer.StreamCreate(std::shared_ptr<const cBmp>(std::move(card)));
                    else
                        writer.StreamAdd(std::shared_ptr<const cBmp>(std::move(card)));
                    continue;
                }
                // The two bitmaps report their row strides separately, counted in 32-bit pixels as
                // the pointers are, so the copy goes row by row and does not assume that the
                // strides are equal to each other or to kWidth.
                int32_t from = 0, to = 0;
                const uint32_t* pixels = gdi::BitmapPixels32(card->hBmp(), &from);
                uint32_t* drawn = gdi::BitmapPixels32(canvas->hBmp(), &to);
                for (int32_t y = 0; y < kHeight; ++y)
                    std::copy_n(pixels + size_t(y) * size_t(from), kWidth,
                                drawn + size_t(y) * size_t(to));
                // The same canvas is passed every time and overwritten on the next turn of the
                // loop. If the writer read it after returning, frame i would show some or all of
                // card i + 1.
                if (i == 0)
                    writer.StreamCreate(*canvas);
                else
                    writer.StreamAdd(*canvas);
            }
            writer.StreamClose();
            const std::vector<QByteArray> frames = aviprobe::DecodeFrames(path, kWidth, kHeight);
            ASSERT_EQ(frames.size(), size_t(kFrames)) << handler;
            for (size_t i = 0; i < frames.size(); ++i)
                EXPECT_EQ(frames[i], expected[i])
                    << handler << (shared ? " shared" : " drawn into") << ", frame " << i;
        }
    }
}

TEST(StreamWriting, LossyFramesStayCloseToTheSourcePictures) {
    // These formats do not give back exact pixels, so the frames are held to a mean difference
    // below 3.0 from the source instead of being compared byte for byte.
    for (const char* handler : {"MJPG", "FMP4", "H264"}) {
        if (!avitest::Installed(handler))
            continue;
        const QString path = Scratch("lossy.avi");
        cAVICreator writer;
        Configure(writer, path, handler);
        const auto cards = WriteCards(writer, 160, 120, 4);
        const std::vector<QByteArray> frames = aviprobe::DecodeFrames(path, 160, 120);
        ASSERT_EQ(frames.size(), 4u) << handler;
        for (size_t i = 0; i < 4; ++i) {
            const QByteArray expected = pictures::ExpectedFrame(*cards[i], 160, 120);
            EXPECT_LT(aviprobe::MeanDifference(frames[i], expected), 3.0) << handler;
        }
        // The handler is read back from the finished file, so this checks what was stored in the
        // header and not just what the writer was told.
        EXPECT_EQ(aviprobe::ReadChunks(path).fccHandler,
                  uint32_t(cAVICreator::FourCCFromString(handler)));
    }
}

TEST(StreamWriting, MediaInfoAgreesOnTheContainer) {
    const QString path = Scratch("container.avi");
    cAVICreator writer;
    Configure(writer, path, "MJPG");
    WriteCards(writer, 90, 60, 5);
    EXPECT_EQ(aviprobe::MediaInfo(path, "Video;%FrameCount% %Width% %Height% %CodecID%"),
              "5 90 60 MJPG");
    // 20 frames per second is one frame every 50 ms, which is the duration in force here since the
    // test passes none to Configure.
    EXPECT_EQ(aviprobe::MediaInfo(path, "Video;%FrameRate%"), "20.000");
}

TEST(StreamWriting, TheRateIsExactlyTheFrameDuration) {
    // With the scale fixed at 100000, the rate is 100,000,000 divided by the duration in
    // milliseconds: 50 gives 2000000. The uneven cases pin down the rounding: 3 gives 33333333.33
    // and is stored as 33333333, while 512 gives 195312.5 and 2560 gives 39062.5, both stored as
    // the lower whole number, so rounding halves up would fail.
    struct Case {
        int32_t duration;
        uint32_t rate;
    } cases[] = {{50, 2000000}, {40, 2500000}, {3, 33333333},
                 {7, 14285714}, {512, 195312}, {2560, 39062}};
    for (const Case& c : cases) {
        const QString path = Scratch("rate.avi");
        cAVICreator writer;
        Configure(writer, path, "DIB ", 24, c.duration);
        WriteCards(writer, 8, 8, 2);
        EXPECT_EQ(writer.StreamHeader().dwScale, 100000u);
        EXPECT_EQ(writer.StreamHeader().dwRate, c.rate) << c.duration;
        const aviprobe::Chunks chunks = aviprobe::ReadChunks(path);
        EXPECT_EQ(chunks.dwScale, 100000u);
        EXPECT_EQ(chunks.dwRate, c.rate);
        // The probe reports the rate as a reduced fraction, so the expected text is reduced as
        // well: 2000000/100000 becomes 20/1, and 195312/100000, with a common divisor of 16,
        // becomes 12207/6250.
        const uint32_t divisor = std::gcd(c.rate, 100000u);
        const QString rate = QStringLiteral("%1/%2").arg(c.rate / divisor).arg(100000u / divisor);
        const QJsonObject stream = aviprobe::ProbeVideoStream(path);
        EXPECT_EQ(stream.value("r_frame_rate").toString(), rate) << c.duration;
        EXPECT_EQ(stream.value("avg_frame_rate").toString(), rate) << c.duration;
        EXPECT_EQ(stream.value("nb_read_frames").toString(), "2");
    }
}

TEST(StreamWriting, RecordsFollowTheFirstPicture) {
    const QString path = Scratch("records.avi");
    cAVICreator writer;
    Configure(writer, path, "DIB ");
    writer.SetName("clip");
    WriteCards(writer, 101, 33, 1);
    EXPECT_EQ(writer.Width(), 101);
    EXPECT_EQ(writer.Height(), 33);
    // A row of 101 pixels takes 303 bytes and is padded to 304, the next multiple of 4; 33 such
    // rows make 10032 bytes.
    EXPECT_EQ(writer.FrameFormat().biSizeImage, 304u * 33u);
    EXPECT_EQ(writer.FrameFormat().biBitCount, 24);
    EXPECT_EQ(writer.StreamHeader().rcFrame.right, 101);
    EXPECT_EQ(writer.StreamHeader().rcFrame.bottom, 33);
    EXPECT_EQ(writer.StreamHeader().fccType, 0x73646976);
    EXPECT_EQ(writer.CompressOptions().fccHandler, cAVICreator::FourCCFromString("DIB "));
    EXPECT_EQ(QByteArray(writer.StreamHeader().szName), "clip");
    // The same facts are read again from the file with an independent tool, so the writer's
    // records and the stored headers cannot drift apart unnoticed.
    const QJsonObject stream = aviprobe::ProbeVideoStream(path);
    EXPECT_EQ(stream.value("width").toInt(), 101);
    EXPECT_EQ(stream.value("height").toInt(), 33);
    EXPECT_EQ(stream.value("tags").toObject().value("title").toString(), "clip");
}

TEST(StreamWriting, LongStreamNamesAreCutAtACharacterBoundary) {
    // The limit is 64 bytes of UTF-8, not 64 characters. In the third case 63 letters and a
    // two-byte "é" make 65 bytes; keeping byte 64 would leave half a character, so the whole "é"
    // goes and 63 bytes remain. "Été" takes 5 bytes and is kept whole.
    struct Case {
        QString name;
        QByteArray stored;
    } cases[] = {
        {QString(64, 'a'), QByteArray(64, 'a')},
        {QString(65, 'a'), QByteArray(64, 'a')},
        {QString(63, 'a') + QString::fromUtf8("é"), QByteArray(63, 'a')},
        {QString::fromUtf8("Été"), QString::fromUtf8("Été").toUtf8()},
    };
    for (const Case& c : cases) {
        const QString path = Scratch("name.avi");
        cAVICreator writer;
        Configure(writer, path, "DIB ");
        writer.SetName(c.name);
        WriteCards(writer, 8, 8, 1);
        // The length is given explicitly because a name of exactly 64 bytes fills the field and
        // leaves no terminating zero to stop at. This compares just the leading bytes; the check
        // of the file's own name below also catches a name that is too long.
        EXPECT_EQ(QByteArray(writer.StreamHeader().szName, 64).left(c.stored.size()), c.stored);
        EXPECT_EQ(aviprobe::ReadChunks(path).name, c.stored) << c.name.toStdString();
    }
}

TEST(StreamWriting, PicturesOfAnotherSizeGiveTheirTopLeftPartOnBlack) {
    const QString path = Scratch("sizes.avi");
    cAVICreator writer;
    Configure(writer, path, "DIB ");
    // The first picture fixes the stream at 40 x 30. The second is larger both ways and must be
    // cropped; the third is smaller both ways and must be padded.
    auto first = pictures::TestCard(40, 30, 0);
    auto larger = pictures::TestCard(60, 50, 1);
    auto smaller = pictures::TestCard(25, 12, 2);
    writer.StreamCreate(*first);
    writer.StreamAdd(*larger);
    writer.StreamAdd(*smaller);
    writer.StreamClose();
    // 40 pixels take 120 bytes a row, which needs no padding. The value is checked after the other
    // sizes have been added, so they must not have altered the format.
    EXPECT_EQ(writer.FrameFormat().biSizeImage, 120u * 30u);
    const std::vector<QByteArray> frames = aviprobe::DecodeFrames(path, 40, 30);
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[1], pictures::ExpectedFrame(*larger, 40, 30));
    EXPECT_EQ(frames[2], pictures::ExpectedFrame(*smaller, 40, 30));
}

// What a picture does not cover is black at both depths, whatever an earlier frame left in the
// buffers the stream reuses: all of a picture that keeps its size but holds no bitmap, and the
// rest of a smaller one.
TEST(StreamWriting, WhatAPictureDoesNotCoverIsBlack) {
    // Two ways for a picture to lose its bitmap. ExtracthBmp hands the bitmap to the caller, so
    // the lambda deletes it; Dispose leaves nothing for the caller to free.
    struct Emptied {
        const char* how;
        std::function<void(cBmp&)> empty;
    } emptied[] = {
        {"Dispose", [](cBmp& picture) { picture.Dispose(); }},
        {"ExtracthBmp", [](cBmp& picture) { platform::gdi::DeleteObject(picture.ExtracthBmp()); }},
    };
    // White comes first, so that a frame left at colour 0 does not pass for black.
    auto palette = std::make_shared<cPalette>();
    // Black is at index 3 and white at index 0, so at 8 bits a buffer merely filled with zero
    // bytes decodes to white and fails the test.
    palette->Add(255, 255, 255);
    palette->Add(255, 0, 0);
    palette->Add(0, 255, 0);
    palette->Add(0, 0, 0);
    for (int32_t bits : {24, 8}) {
        for (const Emptied& e : emptied) {
            const QString path = Scratch("empty.avi");
            cAVICreator writer;
            Configure(writer, path, "DIB ", bits);
            writer.SetPalette(palette);
            auto red = pictures::Make(24, 16, [](int32_t, int32_t) { return 0xFF0000u; });
            auto green = pictures::Make(24, 16, [](int32_t, int32_t) { return 0x00FF00u; });
            // Blue is used for no other picture and is not in the palette, so blue in a decoded
            // frame would point to pixels of the emptied picture.
            auto gone = pictures::Make(24, 16, [](int32_t, int32_t) { return 0x0000FFu; });
            auto small = pictures::Make(10, 6, [](int32_t, int32_t) { return 0xFF0000u; });
            e.empty(*gone);
            // The emptied picture must still report its full width. If it shrank to 0, the frame
            // would be tested as a smaller picture and the case of a full-size picture without
            // pixels would go untested.
            ASSERT_EQ(gone->Width(), 24);
            writer.StreamCreate(*red);
            writer.StreamAdd(*green);
            // Adding the empty picture twice, after a red and a green frame, also covers a stream
            // that alternates between two buffers: without clearing, the first would show red and
            // the second green.
            writer.StreamAdd(*gone);
            writer.StreamAdd(*gone);
            writer.StreamAdd(*small);
            writer.StreamClose();
            const std::vector<QByteArray> frames = aviprobe::DecodeFrames(path, 24, 16);
            std::vector<std::string> colours;
            for (const QByteArray& frame : frames)
                colours.push_back(FrameColour(frame));
            // The colours are compared as one list before the frame count is asserted, so a
            // failure shows the whole sequence. The last frame is "mixed" because its 10 x 6 red
            // corner lies on black; the pixel comparison below checks where the corner is.
            EXPECT_EQ(colours, (std::vector<std::string>{"ff0000", "00ff00", "000000", "000000",
                                                         "mixed"}))
                << bits << " bits, " << e.how;
            ASSERT_EQ(frames.size(), 5u);
            EXPECT_TRUE(frames[4] == pictures::ExpectedFrame(*small, 24, 16)) << bits << " bits";
        }
    }
}

// Settings changed while a stream is open apply to the next stream: the frames of the open one
// keep the depth and size fixed when it was created, and are never read or written past their
// buffers (the sanitizer build checks that).
TEST(StreamWriting, SettingsChangedWhileAStreamIsOpenWaitForTheNextStream) {
    // The pictures are 42 x 30, so a frame takes 44 x 30 = 1320 bytes at 8 bits and 128 x 30 =
    // 3840 at 24. A change of depth or size taken up in mid-stream would make the writer work with
    // another frame size than the one its buffers were made for.
    struct Case {
        const char* what;
        int32_t bits;
        std::function<void(cAVICreator&)> change;
    } cases[] = {
        {"24 to 8 bits", 24, [](cAVICreator& w) { w.SetBitsPerPixel(8); }},
        {"8 to 24 bits", 8, [](cAVICreator& w) { w.SetBitsPerPixel(24); }},
        {"24 to 16 bits", 24, [](cAVICreator& w) { w.SetBitsPerPixel(16); }},
        {"narrower at 8 bits", 8, [](cAVICreator& w) { w.SetWidth(5); }},
        {"shorter at 8 bits", 8, [](cAVICreator& w) { w.SetHeight(3); }},
        {"narrower at 24 bits", 24, [](cAVICreator& w) { w.SetWidth(5); }},
        {"larger at 8 bits", 8, [](cAVICreator& w) { w.SetWidth(300); w.SetHeight(200); }},
        {"larger at 24 bits", 24, [](cAVICreator& w) { w.SetWidth(300); w.SetHeight(200); }},
        {"no size", 24, [](cAVICreator& w) { w.SetWidth(0); w.SetHeight(0); }},
    };
    // The pictures use just the colours of this palette, so the 8-bit frames lose nothing and both
    // depths can be held to exact equality.
    auto palette = std::make_shared<cPalette>();
    palette->Create16Colour();
    std::vector<std::shared_ptr<cBmp>> cards;
    for (int32_t seed = 0; seed < 3; ++seed)
        cards.push_back(pictures::Make(42, 30, [&](int32_t x, int32_t y) {
            // Blocks of 5 x 4 pixels step through the 16 colours, and the seed shifts the pattern
            // so that the three frames differ. At x = 12, y = 9 and seed 1 the index is 2 + 2 + 1
            // = 5; the largest sum, 8 + 7 + 2 = 17, wraps to 1.
            const int32_t index = (x / 5 + y / 4 + seed) % 16;
            return (uint32_t(palette->Red(index)) << 16) | (uint32_t(palette->Green(index)) << 8) |
                   palette->Blue(index);
        }));
    for (const Case& c : cases) {
        const QString path = Scratch("changed.avi");
        cAVICreator writer;
        Configure(writer, path, "DIB ", c.bits);
        writer.SetPalette(palette);
        writer.StreamCreate(*cards[0]);
        // This is a copy taken before the change, so the later checks compare with the format as
        // it was when the stream was created.
        const gdi::BITMAPINFOHEADER format = writer.FrameFormat();
        c.change(writer);
        // The setter takes effect on the writer at once even though the open stream ignores it.
        // For the cases that change just the size, this equals c.bits.
        const int32_t changedBits = writer.bitsPerPixel();
        writer.StreamAdd(*cards[1]);
        writer.StreamAdd(*cards[2]);
        writer.StreamClose();
        EXPECT_EQ(writer.FrameFormat().biBitCount, format.biBitCount) << c.what;
        EXPECT_EQ(writer.FrameFormat().biSizeImage, format.biSizeImage) << c.what;
        const aviprobe::Chunks chunks = aviprobe::ReadChunks(path);
        EXPECT_EQ(chunks.biBitCount, c.bits) << c.what;
        const std::vector<QByteArray> frames = aviprobe::DecodeFrames(path, 42, 30);
        ASSERT_EQ(frames.size(), 3u) << c.what;
        // The first frame was written before the change and the other two after it; all three must
        // match at the original 42 x 30.
        for (size_t i = 0; i < 3; ++i)
            EXPECT_TRUE(frames[i] == pictures::ExpectedFrame(*cards[i], 42, 30))
                << c.what << ", frame " << i;

        // The next stream takes the changed depth.
        writer.SetFilename(Scratch("next.avi"));
        // The setter accepts 16 bits without complaint, and the refusal comes when the next stream
        // is created. The other depths must show up in the new stream's format.
        if (changedBits == 16) {
            EXPECT_EQ(ErrorOf([&] { writer.StreamCreate(*cards[0]); }),
                      cAVICreator::ErrorUnsupportedBitsPerPixel);
        } else {
            writer.StreamCreate(*cards[0]);
            EXPECT_EQ(writer.FrameFormat().biBitCount, changedBits) << c.what;
        }
        // This runs after a refused StreamCreate as well, so closing must raise nothing then; an
        // exception here would fail the test.
        writer.StreamClose();
    }
}

// Makes the files this process writes stop growing at `bytes`, as a full disk does: writes past
// it fail (the signal that would end the process is ignored meanwhile).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        // The old limit is saved and the signal ignored before the limit is lowered. In the other
        // order, a write between the two steps could end the process. With SIGXFSZ ignored, a
        // write past the limit returns an error that the writer can report.
        getrlimit(RLIMIT_FSIZE, &saved_);
        savedHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        // Just the soft limit is lowered. The hard limit stays as it was, so the destructor can
        // raise the soft one again without special rights.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        // The limit is lifted before the signal's old handling returns, so at no point is the low
        // limit in force with a signal that can end the process. Both settings belong to the whole
        // process and affect every file written during this object's lifetime.
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, savedHandler_);
    }
    // A copy would restore the saved limit when it is destroyed, while the original is still meant
    // to be in force.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_{};
    void (*savedHandler_)(int) = nullptr;
};

// A loss is raised once: StreamClose, the clean-up after a failed StreamAdd, does not raise the
// failure that StreamAdd raised, but still raises a loss that only the close finds. Either way
// the file is not put in place, and the user's earlier file stays.
TEST(StreamWriting, StreamCloseRaisesOnlyLossesNotYetRaised) {
    // A frame of 64 x 64 pixels at 24 bits takes 12288 bytes, so 256 KiB holds 21 of them and the
    // limit is met well before the 200 attempts run out.
    auto picture = pictures::TestCard(64, 64);
    for (bool failAtAdd : {true, false}) {
        const QString path = Scratch("full.avi");
        PutFile(path, "the user's own file");
        cAVICreator writer;
        Configure(writer, path, "DIB ");
        writer.StreamCreate(*picture);
        int32_t addError = 0;
        int32_t closeError = 0;
        {
            // The limit is set after StreamCreate has succeeded and ends with this block, before
            // the results are checked. In the second case it is 1 byte and no picture is added, so
            // the close is the first to meet it.
            FileSizeLimit full(failAtAdd ? 256 * 1024 : 1);
            // The loop stops at the first error, because a further StreamAdd could replace the
            // value to be checked. With failAtAdd false it does not run at all.
            for (int32_t i = 0; i < 200 && addError == 0 && failAtAdd; ++i)
                addError = ErrorOf([&] { writer.StreamAdd(*picture); });
            closeError = ErrorOf([&] { writer.StreamClose(); });
        }
        EXPECT_EQ(addError, failAtAdd ? cAVICreator::ErrorAddingImage : 0);
        EXPECT_EQ(closeError, failAtAdd ? 0 : cAVICreator::ErrorCompletingFile)
            << "failing at add: " << failAtAdd;
        // A second close raises nothing in either case, since the loss has been reported and no
        // stream is left open.
        EXPECT_EQ(ErrorOf([&] { writer.StreamClose(); }), 0);
        EXPECT_EQ(ErrorOf([&] { writer.StreamAdd(*picture); }), cAVICreator::ErrorNoOpenStream);
        EXPECT_EQ(FileContent(path), "the user's own file");
    }
}

// A file that another program made under the name meanwhile is kept: the end fails, with the
// end's own error, and says why.
TEST(StreamWriting, AFileMadeMeanwhileUnderTheNameFailsTheEnd) {
    const QString path = Scratch("meanwhile.avi");
    auto picture = pictures::TestCard(16, 16);
    cAVICreator writer;
    Configure(writer, path, "DIB ");
    // With replacing turned off, a file already under the name is an error and not something to
    // overwrite.
    writer.SetReplaceExisting(false);
    writer.StreamCreate(*picture);
    writer.StreamAdd(*picture);
    // The name is free when the stream is created and taken only after the last frame, so the
    // close is the one step left that can notice it.
    PutFile(path, "another program's file");
    QString description;
    EXPECT_EQ(ErrorOf([&] { writer.StreamClose(); }, &description),
              cAVICreator::ErrorCompletingFile);
    // The description begins with the error's fixed text and then gives the particular reason, so
    // both parts are checked.
    EXPECT_TRUE(description.startsWith(QString::fromUtf8(cAVICreator::ErrorCompletingFile.text)))
        << description.toStdString();
    EXPECT_TRUE(description.contains(QStringLiteral("exists by now"))) << description.toStdString();
    EXPECT_EQ(FileContent(path), "another program's file");
}

TEST(StreamWriting, ANewRunStartsAtFrameZeroAgain) {
    cAVICreator writer;
    const QString firstPath = Scratch("first.avi");
    Configure(writer, firstPath, "DIB ");
    WriteCards(writer, 8, 8, 3);
    const QString secondPath = Scratch("second.avi");
    // The same writer is used again with just a new name. The second run is shorter than the
    // first, 2 frames after 3, so a frame count carried over would give a wrong number of frames
    // or leave a gap at the start.
    writer.SetFilename(secondPath);
    const auto cards = WriteCards(writer, 8, 8, 2);
    const std::vector<QByteArray> frames = aviprobe::DecodeFrames(secondPath, 8, 8);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0], pictures::ExpectedFrame(*cards[0], 8, 8));
    // The first file is probed after the second run, to show that the later stream did not touch
    // it.
    EXPECT_EQ(aviprobe::ProbeVideoStream(firstPath).value("nb_read_frames").toString(), "3");
}

// Each failure of the set-up, what it raises, and what it leaves: the stream is usable only
// when it was made; the user's existing file is never replaced by a failed run.
TEST(StreamWriting, FailuresRaiseTheirErrorAndKeepTheUsersFile) {
    // Most cases leave no stream, so a later StreamAdd finds none open. The last two raise another
    // error from StreamAdd: at 16 bits the frame itself is refused, and at 8 bits the missing
    // palette is reported again.
    struct Case {
        const char* what;
        std::function<void(cAVICreator&)> setUp;
        int32_t error;
        int32_t addError;  // what a StreamAdd raises afterwards
    } cases[] = {
        {"missing folder",
         [](cAVICreator& w) { w.SetFilename(avitest::Scratch("") + "missing/x.avi"); },
         cAVICreator::ErrorOpeningFile, cAVICreator::ErrorNoOpenStream},
        {"duration 0", [](cAVICreator& w) { w.SetFrameDuration(0); },
         RuntimeError::DivisionByZero, cAVICreator::ErrorNoOpenStream},
        {"negative duration", [](cAVICreator& w) { w.SetFrameDuration(-40); },
         cAVICreator::ErrorCreatingStream, cAVICreator::ErrorNoOpenStream},
        {"stream type", [](cAVICreator& w) { w.SetVideoTypeFourCC(
                                               cAVICreator::FourCCFromString("auds")); },
         cAVICreator::ErrorCreatingStream, cAVICreator::ErrorNoOpenStream},
        {"no compressor", [](cAVICreator& w) { w.SetVideoHandlerFourCC(
                                                  cAVICreator::FourCCFromString("ZZZZ")); },
         cAVICreator::ErrorCreatingCompressedStream, cAVICreator::ErrorNoOpenStream},
        {"16 bits", [](cAVICreator& w) { w.SetBitsPerPixel(16); },
         cAVICreator::ErrorUnsupportedBitsPerPixel, cAVICreator::ErrorAddingImage},
        {"8 bits without a palette", [](cAVICreator& w) { w.SetBitsPerPixel(8); },
         RuntimeError::ObjectNotSet, RuntimeError::ObjectNotSet},
    };
    for (const Case& c : cases) {
        const QString path = Scratch("kept.avi");
        PutFile(path, "the user's own file");
        cAVICreator writer;
        Configure(writer, path, "DIB ");
        // The change comes after Configure, so each case spoils one setting of an otherwise
        // working writer.
        c.setUp(writer);
        auto picture = pictures::TestCard(16, 16);
        QString description;
        EXPECT_EQ(ErrorOf([&] { writer.StreamCreate(*picture); }, &description), c.error)
            << c.what << ": " << description.toStdString();
        EXPECT_EQ(ErrorOf([&] { writer.StreamAdd(*picture); }), c.addError) << c.what;
        // Closing twice after a failure must raise nothing. The StreamAdd that follows then
        // reports that no stream is open, even in the cases where the one above got as far as a
        // stream.
        writer.StreamClose();
        writer.StreamClose();
        EXPECT_EQ(ErrorOf([&] { writer.StreamAdd(*picture); }), cAVICreator::ErrorNoOpenStream)
            << c.what;
        // The missing-folder case is left out because it gives the writer another name, so the
        // file at `path` says nothing about it.
        if (c.error != cAVICreator::ErrorOpeningFile) {
            EXPECT_EQ(FileContent(path), "the user's own file") << c.what;
        }
    }
}

TEST(StreamWriting, ASizeTheCompressorCannotTakeFailsTheFormatWithAReason) {
    // Without this compressor StreamCreate would fail earlier and with a different error, so the
    // test is skipped.
    if (!avitest::Installed("H261"))
        GTEST_SKIP() << "no H.261 compressor";
    const QString path = Scratch("h261.avi");
    cAVICreator writer;
    Configure(writer, path, "H261");
    auto picture = pictures::TestCard(100, 100);
    QString description;
    EXPECT_EQ(ErrorOf([&] { writer.StreamCreate(*picture); }, &description),
              cAVICreator::ErrorSettingFormat);
    EXPECT_TRUE(description.startsWith("Failed to set compressed AVI stream format ("))
        << description.toStdString();
    EXPECT_NE(description.indexOf("100 x 100"), -1) << description.toStdString();
    writer.StreamClose();
    // The refusal comes when the stream is created, and after the close no file may stand under
    // the name.
    EXPECT_FALSE(QFile::exists(path));
}

// A compressor that refuses a picture says what its format needs: the size multiple or least
// size that it takes, the longest side, the frame durations near the one asked for that it can
// store, or, where nothing else tells, what the encoder itself said.
TEST(StreamWriting, ARefusalNamesWhatTheFormatNeeds) {
    struct Case {
        const char* handler;
        int32_t width;
        int32_t height;
        int32_t duration;
        // Just a part of the message, looked for anywhere in it, so most cases name the need and
        // leave out the sentence around it.
        const char* reason;
    };
    // The suggested size is each side rounded up to the multiple: 101 x 75 gives 104 x 76 in fours
    // and 104 x 80 in eights, and 321 x 241 gives 336 x 256 in sixteens. A side that already fits
    // is kept, as 76 is. The rates are 1000 divided by the duration: 33 ms is 30.303 frames per
    // second.
    const Case cases[] = {
        {"H263", 101, 75, 40, "H.263+ cannot compress pictures of 101 x 75 pixels; it needs a "
                              "width and height in multiples of 4 (such as 104 x 76)"},
        {"H263", 102, 76, 40, "in multiples of 4 (such as 104 x 76)"},
        {"CLJR", 102, 76, 40, "in multiples of 4 (such as 104 x 76)"},
        {"Y41P", 101, 75, 40, "in multiples of 4 (such as 104 x 76)"},
        {"AMVF", 101, 75, 40, "in multiples of 8 (such as 104 x 80)"},
        // Large enough for the encoder's threads, which the trial does without.
        {"AMVF", 321, 241, 40, "in multiples of 16 (such as 336 x 256)"},
        {"H263", 642, 482, 40, "in multiples of 4 (such as 644 x 484)"},
        {"AV01", 176, 48, 40, "it needs pictures of at least 64 x 64 pixels"},
        {"MJPG", 1, 65535, 40, "it takes at most 65,500 pixels on a side"},
        {"H261", 100, 100, 40, "H.261 cannot compress pictures of 100 x 100 pixels: The "
                               "specified picture size of 100x100 is not valid for the H.261 "
                               "codec. Valid sizes are 176x144, 352x288"},
        {"mpg1", 176, 144, 33, "MPEG-1 cannot store a frame rate of 30.303 frames per second (a "
                               "frame every 33 ms); the nearest frame durations it stores are "
                               "20 and 40 ms"},
        {"mpg2", 176, 144, 3000, "MPEG-2 cannot store a frame rate of 0.333 frames per second "
                                 "(a frame every 3000 ms); it stores 25 frames per second (a "
                                 "frame every 40 ms), but no frame duration within 50 ms of "
                                 "this one"},
    };
    for (const Case& c : cases) {
        // The label names the handler, size and duration, because several cases share a handler
        // and would look alike in a failure message.
        const std::string where = std::string(c.handler) + " " + std::to_string(c.width) + "x" +
                                  std::to_string(c.height) + " at " + std::to_string(c.duration);
        if (!avitest::Installed(c.handler))
            continue;
        const QString path = Scratch("refused.avi");
        cAVICreator writer;
        Configure(writer, path, c.handler, 24, c.duration);
        auto picture = pictures::TestCard(c.width, c.height);
        QString description;
        EXPECT_EQ(ErrorOf([&] { writer.StreamCreate(*picture); }, &description),
                  cAVICreator::ErrorSettingFormat)
            << where;
        EXPECT_TRUE(description.contains(QLatin1String(c.reason)))
            << where << ": " << description.toStdString();
        writer.StreamClose();
        EXPECT_FALSE(QFile::exists(path)) << where;
    }
}

// Where an encoder takes an odd size in a format without shared chroma samples, it is used.
TEST(StreamWriting, OddSizesGoThroughAFormatThatHoldsThem) {
    if (!avitest::Installed("H264"))
        GTEST_SKIP() << "no H.264 compressor";
    const QString path = Scratch("odd.avi");
    cAVICreator writer;
    Configure(writer, path, "H264");
    auto picture = pictures::TestCard(101, 75);
    // Creating the stream writes the picture as frame 0, so one decoded frame is expected without
    // any StreamAdd.
    writer.StreamCreate(*picture);
    writer.StreamClose();
    const QJsonObject stream = aviprobe::ProbeVideoStream(path);
    EXPECT_EQ(stream.value("width").toInt(), 101);
    EXPECT_EQ(stream.value("height").toInt(), 75);
    // In yuv444p every pixel has its own chroma samples. In 4:2:0 a block of 2 x 2 pixels shares
    // them, which does not divide evenly into 101 x 75.
    EXPECT_EQ(stream.value("pix_fmt").toString(), "yuv444p");
    const std::vector<QByteArray> decoded = aviprobe::DecodeFrames(path, 101, 75);
    ASSERT_EQ(decoded.size(), 1u);
    EXPECT_LT(aviprobe::MeanDifference(decoded[0], pictures::ExpectedFrame(*picture, 101, 75)),
              6.0);
}

TEST(StreamWriting, AddBeforeCreateAndCloseTwice) {
    // This writer has not been configured yet, so the first add and the two closes run on its
    // initial state: the add must report that no stream is open, and the closes must do nothing.
    cAVICreator writer;
    auto picture = pictures::TestCard(8, 8);
    EXPECT_EQ(ErrorOf([&] { writer.StreamAdd(*picture); }), cAVICreator::ErrorNoOpenStream);
    writer.StreamClose();
    writer.StreamClose();
    // The early calls must leave the writer usable, so a normal stream is created and closed
    // afterwards, and then the same calls are repeated on a writer that has had one.
    Configure(writer, Scratch("twice.avi"), "DIB ");
    writer.StreamCreate(*picture);
    writer.StreamClose();
    writer.StreamClose();
    EXPECT_EQ(ErrorOf([&] { writer.StreamAdd(*picture); }), cAVICreator::ErrorNoOpenStream);
}

}  // namespace

// The AVI is written through a link to the file it leads to; the link stays.
TEST(StreamWriting, WritesThroughASymbolicLink) {
    // The helper supplies the path to write to and judges the links; the function given to it
    // reports success. ErrorOf wraps the whole of WriteCards, so an error in creating, adding or
    // closing all counts as a failed write.
    testenv::ExpectWritesThroughLinks([](const QString& path) {
        cAVICreator writer;
        Configure(writer, path, "DIB ");
        return ErrorOf([&] { WriteCards(writer, 32, 24, 3); }) == 0;
    });
}
