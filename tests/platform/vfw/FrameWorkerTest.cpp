// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/vfw/FrameWorker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>
#include <semaphore>
#include <thread>
#include <vector>

using platform::vfw::FrameWorker;

namespace {

// A job that records every frame it is given and can hold one position until the test lets it
// go, and fail another.
class RecordingJob {
public:
    struct Done {
        int64_t position;
        uint8_t firstByte;
        const uint8_t* buffer;
    };

    int64_t holdAt = -1;  // the job waits at this position until Release()
    int64_t failAt = -1;  // the job fails at this position

    FrameWorker::Job Job() {
        return [this](const std::vector<uint8_t>& bytes, int64_t position) {
            if (position == holdAt) {
                entered_.release();
                proceed_.acquire();
            }
            // A little work, so that a Wait that returns too early finds a frame still running.
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            const std::lock_guard<std::mutex> lock(mutex_);
            done_.push_back(Done{position, bytes.empty() ? uint8_t(0) : bytes[0], bytes.data()});
            return position != failAt;
        };
    }
    // Waits until the job holds its position.
    void WaitUntilHeld() { entered_.acquire(); }
    void Release() { proceed_.release(); }

    std::vector<Done> DoneSoFar() {
        const std::lock_guard<std::mutex> lock(mutex_);
        return done_;
    }
    std::vector<int64_t> Positions() {
        std::vector<int64_t> positions;
        for (const Done& done : DoneSoFar())
            positions.push_back(done.position);
        return positions;
    }

private:
    std::mutex mutex_;
    std::vector<Done> done_;
    std::binary_semaphore entered_{0};
    std::binary_semaphore proceed_{0};
};

std::vector<uint8_t> Frame(uint8_t fill, size_t size = 64) {
    return std::vector<uint8_t>(size, fill);
}

TEST(FrameWorker, FramesAreDoneInOrderAndAllOfThemBeforeWaitReturns) {
    RecordingJob job;
    FrameWorker worker(job.Job());
    EXPECT_TRUE(worker.Wait());  // nothing handed over yet
    const uint8_t copied[3] = {90, 91, 92};
    for (int64_t position = 0; position < 20; ++position) {
        if (position % 2 == 0)
            ASSERT_TRUE(worker.Submit(Frame(uint8_t(position)), position));
        else
            ASSERT_TRUE(worker.Submit(copied, sizeof copied, position));
    }
    EXPECT_TRUE(worker.Wait());
    const std::vector<RecordingJob::Done> done = job.DoneSoFar();
    ASSERT_EQ(done.size(), 20u);
    for (size_t i = 0; i < done.size(); ++i) {
        EXPECT_EQ(done[i].position, int64_t(i));
        EXPECT_EQ(done[i].firstByte, i % 2 == 0 ? uint8_t(i) : uint8_t(90));
    }
}

// A failed frame stops the frames after it: the one already waiting is not done, and the
// failure shows at the next Submit, which takes nothing, and at Wait.
TEST(FrameWorker, AFailureStopsLaterFramesAndShowsAtTheNextCall) {
    for (bool waitFirst : {false, true}) {
        RecordingJob job;
        job.holdAt = 2;
        job.failAt = 2;
        FrameWorker worker(job.Job());
        ASSERT_TRUE(worker.Submit(Frame(0), 0));
        ASSERT_TRUE(worker.Submit(Frame(1), 1));
        ASSERT_TRUE(worker.Submit(Frame(2), 2));
        job.WaitUntilHeld();
        ASSERT_TRUE(worker.Submit(Frame(3), 3));  // waits behind the failing frame
        job.Release();
        if (waitFirst) {
            EXPECT_FALSE(worker.Wait());
        }
        EXPECT_FALSE(worker.Submit(Frame(4), 4));
        EXPECT_FALSE(worker.Wait());
        EXPECT_FALSE(worker.Submit(Frame(5), 5));
        EXPECT_EQ(job.Positions(), (std::vector<int64_t>{0, 1, 2})) << "wait first: " << waitFirst;
    }
}

// A job run on the caller's thread comes after every frame handed over before it and before
// those handed over after it; it is not run after a failed frame, and its own failure stops the
// frames after it as a frame's would.
TEST(FrameWorker, JobsRunHereTakeTheirTurnAmongTheFrames) {
    struct Case {
        int64_t failAt;    // the worker's frame that fails, -1: none
        bool hereFails;    // the job run here fails
        bool hereRuns;     // whether it is run
        std::vector<int64_t> positions;  // the worker's frames done
    } cases[] = {
        {-1, false, true, {0, 1, 3}},
        {1, false, false, {0, 1}},
        {-1, true, true, {0, 1}},
    };
    for (const Case& c : cases) {
        RecordingJob job;
        job.failAt = c.failAt;
        FrameWorker worker(job.Job());
        ASSERT_TRUE(worker.Submit(Frame(0), 0));
        ASSERT_TRUE(worker.Submit(Frame(1), 1));
        std::vector<int64_t> doneBefore;
        bool ran = false;
        const bool done = worker.RunHere([&] {
            ran = true;
            doneBefore = job.Positions();
            return !c.hereFails;
        });
        const bool failed = c.failAt >= 0 || c.hereFails;
        EXPECT_EQ(done, !failed);
        EXPECT_EQ(ran, c.hereRuns);
        if (ran) {
            EXPECT_EQ(doneBefore, (std::vector<int64_t>{0, 1}));
        }
        EXPECT_EQ(worker.Submit(Frame(3), 3), !failed);
        EXPECT_EQ(worker.Wait(), !failed);
        EXPECT_EQ(job.Positions(), c.positions) << "fail at " << c.failAt << ", here fails "
                                                << c.hereFails;
    }
}

// A frame handed over is taken without a copy, and its buffer comes back through TakeBuffer
// once the frame is done, holding what that frame left in it.
TEST(FrameWorker, BuffersAreTakenOverAndReused) {
    RecordingJob job;
    FrameWorker worker(job.Job());
    std::vector<uint8_t> first = worker.TakeBuffer(64);
    EXPECT_EQ(first, Frame(0));  // a new buffer is zeros
    first.assign(64, 7);
    const uint8_t* firstBuffer = first.data();
    ASSERT_TRUE(worker.Submit(std::move(first), 0));
    ASSERT_TRUE(worker.Wait());
    EXPECT_EQ(job.DoneSoFar().at(0).buffer, firstBuffer);

    std::vector<uint8_t> again = worker.TakeBuffer(64);
    EXPECT_EQ(again.data(), firstBuffer);
    EXPECT_EQ(again, Frame(7));
    std::vector<uint8_t> fresh = worker.TakeBuffer(64);  // none left to reuse
    EXPECT_NE(fresh.data(), firstBuffer);
    EXPECT_EQ(fresh, Frame(0));

    // Copies of the caller's bytes reuse the buffers too: two of them serve any number of frames.
    ASSERT_TRUE(worker.Submit(std::move(again), 1));
    ASSERT_TRUE(worker.Submit(std::move(fresh), 2));
    const uint8_t bytes[64] = {};
    for (int64_t position = 3; position < 30; ++position)
        ASSERT_TRUE(worker.Submit(bytes, sizeof bytes, position));
    ASSERT_TRUE(worker.Wait());
    std::vector<const uint8_t*> buffers;
    for (const RecordingJob::Done& done : job.DoneSoFar())
        if (std::find(buffers.begin(), buffers.end(), done.buffer) == buffers.end())
            buffers.push_back(done.buffer);
    EXPECT_LE(buffers.size(), 3u);
}

// A frame that carries its own work is done in its turn among the frames of bytes, on the
// worker's thread; what it holds is let go there once it is done, and at once, on the caller's
// thread, when an earlier frame failed and it is not taken. A failing task stops the frames
// after it.
TEST(FrameWorker, FramesWithTheirOwnWorkTakeTheirTurn) {
    struct Case {
        int64_t failAt;      // the frame of bytes that fails, -1: none
        bool taskFails;      // the task at position 1 fails
        std::vector<int64_t> positions;  // the frames of bytes done
        bool taskRuns;
    } cases[] = {
        {-1, false, {0, 2}, true},
        {0, false, {0}, false},
        {-1, true, {0}, true},
    };
    for (const Case& c : cases) {
        RecordingJob job;
        job.failAt = c.failAt;
        job.holdAt = 0;
        FrameWorker worker(job.Job());
        ASSERT_TRUE(worker.Submit(Frame(0), 0));
        job.WaitUntilHeld();
        const auto held = std::make_shared<int>(1);
        std::weak_ptr<int> watched = held;
        std::thread::id ranOn, letGoOn;
        bool taskRan = false;
        struct LetGo {
            std::thread::id* on;
            ~LetGo() { *on = std::this_thread::get_id(); }
        };
        auto letGo = std::make_shared<LetGo>(LetGo{&letGoOn});
        std::vector<int64_t> doneBefore;
        ASSERT_TRUE(worker.Submit([&, held, letGo] {
            taskRan = true;
            ranOn = std::this_thread::get_id();
            doneBefore = job.Positions();
            return !c.taskFails;
        }));
        letGo.reset();
        job.Release();
        const bool failed = c.failAt >= 0 || c.taskFails;
        EXPECT_EQ(worker.Wait(), !failed);
        EXPECT_EQ(worker.Submit(Frame(2), 2), !failed);
        EXPECT_EQ(worker.Wait(), !failed);
        EXPECT_EQ(job.Positions(), c.positions);
        EXPECT_EQ(taskRan, c.taskRuns);
        if (taskRan) {
            EXPECT_EQ(doneBefore, (std::vector<int64_t>{0}));
            EXPECT_NE(ranOn, std::this_thread::get_id());
            EXPECT_EQ(letGoOn, ranOn);
        }
        EXPECT_EQ(watched.use_count(), 1) << "the task still holds what it was given";
        // A task handed over after the failure is not taken, and lets go before Submit returns.
        if (failed) {
            const auto later = std::make_shared<int>(2);
            std::weak_ptr<int> laterWatched = later;
            EXPECT_FALSE(worker.Submit([later] { return true; }));
            EXPECT_EQ(laterWatched.use_count(), 1);
        }
    }
}

// WaitForRoom does not wait for the frame being worked on, only for one waiting, and tells of a
// failure before it.
TEST(FrameWorker, WaitForRoomLetsTheCallerPrepareBesideTheFrameInWork) {
    RecordingJob job;
    job.holdAt = 0;
    job.failAt = 1;
    FrameWorker worker(job.Job());
    ASSERT_TRUE(worker.Submit(Frame(0), 0));
    job.WaitUntilHeld();
    EXPECT_TRUE(worker.WaitForRoom());  // frame 0 is still held
    ASSERT_TRUE(worker.Submit(Frame(1), 1));
    job.Release();
    EXPECT_FALSE(worker.Wait());
    EXPECT_FALSE(worker.WaitForRoom());
}

// A worker destroyed while it works on one frame and another waits finishes both, and then
// calls its job no more.
TEST(FrameWorker, DestructionFinishesTheFramesHandedOver) {
    RecordingJob job;
    job.holdAt = 0;
    auto worker = std::make_unique<FrameWorker>(job.Job());
    ASSERT_TRUE(worker->Submit(Frame(0), 0));
    job.WaitUntilHeld();
    ASSERT_TRUE(worker->Submit(Frame(1), 1));
    std::thread destroy([&worker] { worker.reset(); });
    job.Release();
    destroy.join();
    EXPECT_EQ(job.Positions(), (std::vector<int64_t>{0, 1}));
}

}  // namespace
