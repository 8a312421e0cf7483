// SPDX-License-Identifier: GPL-3.0-or-later
#include "avi/cAVICreator.h"

#include "tests/avi/AviTestSupport.h"
#include "tests/avi/Pictures.h"
#include "tests/platform/vfw/support/AviProbe.h"

#include <QFile>

#include <gtest/gtest.h>

using avitest::Configure;
using avitest::ErrorOf;
using avitest::Scratch;

namespace {

// Checks the writer's collection of pictures, which can be reached by position or by key, and the
// files made from it. Positions count from 1 and keys match whatever their case. Cards gives each
// test its pictures; the lookup tests compare shared pointers, so the very object that was added
// must come back. The later tests write a file, from the collection or beside it, then read it
// back through aviprobe and compare it with what the collection held. After a run, StreamAdd
// serves as a probe: ErrorNoOpenStream shows that no stream was left open.
std::vector<std::shared_ptr<cBmp>> Cards(int32_t count) {
    std::vector<std::shared_ptr<cBmp>> cards;
    for (int32_t i = 0; i < count; ++i)
        cards.push_back(pictures::TestCard(24, 16, i));
    return cards;
}

TEST(FrameCollection, PositionsAndKeysNameFrames) {
    cAVICreator writer;
    const auto cards = Cards(5);
    writer.AddFrame(cards[0], "one");
    writer.AddFrame(cards[1]);
    writer.AddFrame(cards[2], "Three");
    // Inserting before position 1 moves the others up by one, so the order is now cards 3, 0, 1,
    // 2.
    writer.InsertFrameBefore(cards[3], 1);
    // The key finds cards[2], added as "Three" and now at position 4, so cards[4] goes to position
    // 5.
    writer.InsertFrameAfter(cards[4], QString("THREE"), "five");
    EXPECT_EQ(writer.FrameCount(), 5);
    const std::vector<std::shared_ptr<cBmp>> order = {cards[3], cards[0], cards[1], cards[2],
                                                      cards[4]};
    for (int32_t i = 1; i <= 5; ++i)
        EXPECT_EQ(writer.Frame(i), order[size_t(i - 1)]) << i;
    EXPECT_EQ(writer.Frame(QString("ONE")), cards[0]);
    EXPECT_EQ(writer.Frame(QString("three")), cards[2]);
    // The picture with this key stands at position 2. Those after it move down, which brings
    // cards[1] from position 3 to 2.
    writer.RemoveFrame(QString("one"));
    EXPECT_EQ(writer.FrameCount(), 4);
    EXPECT_EQ(writer.Frame(2), cards[1]);
    // Takes cards[3] from the front, so cards[1] moves down once more, to position 1.
    writer.RemoveFrame(1);
    EXPECT_EQ(writer.Frame(1), cards[1]);
}

// The cases share one writer and run in turn, so a call that changed the collection would fail its
// own checks and upset the cases after it. "A" and "B" clash with "a" and "b" because keys ignore
// case, and position 3 is the first one past the two pictures.
TEST(FrameCollection, FailingCallsLeaveTheCollectionAsItWas) {
    cAVICreator writer;
    const auto cards = Cards(3);
    writer.AddFrame(cards[0], "a");
    writer.AddFrame(cards[1], "b");
    constexpr int32_t kKeyInUse = RuntimeError::KeyAlreadyInUse;
    constexpr int32_t kOutOfRange = RuntimeError::SubscriptOutOfRange;
    struct Case {
        const char* what;
        std::function<void()> call;
        int32_t error;
    } cases[] = {
        {"key in use", [&] { writer.AddFrame(cards[2], "A"); }, kKeyInUse},
        {"key in use before", [&] { writer.InsertFrameBefore(cards[2], 1, "B"); }, kKeyInUse},
        {"position 0", [&] { writer.Frame(0); }, kOutOfRange},
        {"position past the end", [&] { writer.Frame(3); }, kOutOfRange},
        {"unknown key", [&] { writer.RemoveFrame(QString("c")); }, kOutOfRange},
        {"insert after nothing", [&] { writer.InsertFrameAfter(cards[2], 7); }, kOutOfRange},
        {"insert before unknown", [&] { writer.InsertFrameBefore(cards[2], QString("z")); },
         kOutOfRange},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ErrorOf(c.call), c.error) << c.what;
        EXPECT_EQ(writer.FrameCount(), 2) << c.what;
        EXPECT_EQ(writer.Frame(1), cards[0]);
        EXPECT_EQ(writer.Frame(2), cards[1]);
    }
}

TEST(FrameCollection, CreateFromCollectionWritesEveryFrameInOrder) {
    const QString path = Scratch("collection.avi");
    cAVICreator writer;
    Configure(writer, path, "DIB ");
    // CreateFromCollection takes the frame size from these two settings, not from the pictures;
    // left at 0 they make it fail with ErrorSettingFormat, as a later test shows.
    writer.SetWidth(24);
    writer.SetHeight(16);
    const auto cards = Cards(4);
    writer.AddFrame(cards[0]);
    writer.AddFrame(cards[1]);
    writer.AddFrame(cards[2]);
    // Puts the last card first, so the file must hold cards 3, 0, 1, 2. A run that followed the
    // order of adding would fail the checks on frames[0] and frames[3].
    writer.InsertFrameBefore(cards[3], 1);
    writer.CreateFromCollection();
    EXPECT_EQ(writer.StreamHeader().dwLength, 4u);
    const std::vector<QByteArray> frames = aviprobe::DecodeFrames(path, 24, 16);
    // An assertion that stops the test, because the lines below index the first and fourth frames.
    ASSERT_EQ(frames.size(), 4u);
    EXPECT_EQ(frames[0], pictures::ExpectedFrame(*cards[3], 24, 16));
    EXPECT_EQ(frames[3], pictures::ExpectedFrame(*cards[2], 24, 16));
    const QJsonObject stream = aviprobe::ProbeVideoStream(path);
    EXPECT_EQ(stream.value("nb_read_frames").toString(), "4");
    // 20 frames a second is 50 ms a frame. No duration is passed to Configure here, so this is the
    // rate of its default.
    EXPECT_EQ(stream.value("r_frame_rate").toString(), "20/1");
    // No stream stays open.
    EXPECT_EQ(ErrorOf([&] { writer.StreamAdd(*cards[0]); }), cAVICreator::ErrorNoOpenStream);
}

TEST(FrameCollection, AnEmptyCollectionGivesAFileWithoutFrames) {
    const QString path = Scratch("empty.avi");
    cAVICreator writer;
    Configure(writer, path, "MJPG");
    // With no picture to measure, the size in the stream's header can come from nowhere but these
    // settings.
    writer.SetWidth(32);
    writer.SetHeight(32);
    writer.CreateFromCollection();
    const QJsonObject stream = aviprobe::ProbeVideoStream(path);
    EXPECT_EQ(stream.value("codec_name").toString(), "mjpeg");
    EXPECT_EQ(stream.value("width").toInt(), 32);
    // The file can be read and names its codec and width, yet decoding it gives an empty list.
    EXPECT_TRUE(aviprobe::DecodeFrames(path, 32, 32).empty());
}

TEST(FrameCollection, AFailureReleasesWhatWasMadeBeforeItIsRaised) {
    const QString path = Scratch("nosize.avi");
    cAVICreator writer;
    Configure(writer, path, "DIB ");  // Width and Height left at 0
    const auto cards = Cards(1);
    writer.AddFrame(cards[0]);
    EXPECT_EQ(ErrorOf([&] { writer.CreateFromCollection(); }),
              cAVICreator::ErrorSettingFormat);
    EXPECT_EQ(ErrorOf([&] { writer.StreamAdd(*cards[0]); }), cAVICreator::ErrorNoOpenStream);
    // The format is refused before any frame is written, and no file may stay behind under the
    // name.
    EXPECT_FALSE(QFile::exists(path));
    // The failed run does not empty the collection.
    EXPECT_EQ(writer.FrameCount(), 1);
}

// A place without a picture ends CreateFromCollection with error 91 once what it made is
// released: the frames before it make a complete file, and no stream stays open.
TEST(FrameCollection, AMissingPictureEndsTheRunWithErrorObjectNotSet) {
    struct Case {
        const char* what;
        std::function<void(cAVICreator&)> addNothing;
        // How many pictures stand ahead of the null one, and so how many frames the file must
        // hold. Two cards are in place when addNothing runs: AddFrame puts the null third, giving
        // 2, an insert before position 1 gives 0, and one after position 1 gives 1.
        int32_t framesBefore;
    } cases[] = {
        {"AddFrame", [](cAVICreator& w) { w.AddFrame(nullptr); }, 2},
        {"InsertFrameBefore 1", [](cAVICreator& w) { w.InsertFrameBefore(nullptr, 1); }, 0},
        {"InsertFrameAfter 1", [](cAVICreator& w) { w.InsertFrameAfter(nullptr, 1, "none"); }, 1},
    };
    const auto cards = Cards(3);
    for (const Case& c : cases) {
        const QString path = Scratch("missing.avi");
        cAVICreator writer;
        Configure(writer, path, "DIB ");
        writer.SetWidth(24);
        writer.SetHeight(16);
        writer.AddFrame(cards[0]);
        writer.AddFrame(cards[1]);
        c.addNothing(writer);
        // This card comes after the null picture in each case, so it must never reach the file.
        writer.AddFrame(cards[2]);
        EXPECT_EQ(ErrorOf([&] { writer.CreateFromCollection(); }), RuntimeError::ObjectNotSet)
            << c.what;
        EXPECT_EQ(ErrorOf([&] { writer.StreamAdd(*cards[0]); }), cAVICreator::ErrorNoOpenStream)
            << c.what;
        // The null picture takes a place of its own and is counted: three cards and one null make
        // 4.
        EXPECT_EQ(writer.FrameCount(), 4) << c.what;
        const std::vector<QByteArray> frames = aviprobe::DecodeFrames(path, 24, 16);
        ASSERT_EQ(int32_t(frames.size()), c.framesBefore) << c.what;
        // cards[0] and cards[1] keep their order ahead of the null, so frame i is card i.
        for (size_t i = 0; i < frames.size(); ++i)
            EXPECT_TRUE(frames[i] == pictures::ExpectedFrame(*cards[i], 24, 16)) << c.what;
        // Holds for the case with 0 frames too, as the stream's format is in the file even when no
        // picture is.
        EXPECT_EQ(aviprobe::ProbeVideoStream(path).value("codec_name").toString(), "rawvideo")
            << c.what;
    }
}

TEST(FrameCollection, StreamCreateCountsTheCollectionInTheHeader) {
    const QString path = Scratch("length.avi");
    cAVICreator writer;
    Configure(writer, path, "DIB ");
    const auto cards = Cards(3);
    writer.AddFrame(cards[0]);
    writer.AddFrame(cards[1]);
    // The picture streamed here is not in the collection, so the header's length of 2 can come
    // only from the collection's count, while the file gets one frame.
    writer.StreamCreate(*cards[2]);
    EXPECT_EQ(writer.StreamHeader().dwLength, 2u);
    writer.StreamClose();
    // The file itself counts the frames it holds.
    EXPECT_EQ(aviprobe::ProbeVideoStream(path).value("nb_read_frames").toString(), "1");
}

}  // namespace
