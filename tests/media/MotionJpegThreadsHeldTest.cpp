// SPDX-License-Identifier: GPL-3.0-or-later
// However the frames' pictures finish (noisy frames take longer than smooth ones), our coder's
// threads hold no more frames than the threads and, where the caller lets them, the frames that
// wait for them: a picture made before an older one waits for its turn without its frame. The
// pictures still come in the order the frames came.
#include "media/MotionJpegCoder.h"
#include "media/MotionJpegThreads.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

using media::mjpeg::ByteBuffer;
using media::mjpeg::MotionJpegThreads;

namespace {

constexpr int32_t kWidth = 256, kHeight = 64;

// A 4:2:2 frame, noisy (slow to compress) or one plain grey (quick).
struct Frame {
    std::vector<uint8_t> luma, blue, red;
    explicit Frame(bool noisy) : luma(size_t(kWidth) * kHeight), blue(luma.size() / 2), red(blue.size()) {
        std::mt19937 random(7);
        for (auto* plane : {&luma, &blue, &red})
            for (uint8_t& sample : *plane) sample = noisy ? uint8_t(random()) : 128;
    }
    media::YuvPlanes Planes() const {
        return {{luma.data(), blue.data(), red.data()}, {kWidth, kWidth / 2, kWidth / 2}};
    }
};

TEST(MotionJpegThreadsHeld, NoMoreFramesThanTheThreadsAndThoseWaiting) {
    uint8_t steps[64];
    media::mjpeg::QuantiserSteps(2, steps);
    const Frame noisy(true), smooth(false);
    for (const bool mayWait : {false, true})
        for (const int32_t threads : {2, 4, 16}) {
            std::atomic<int32_t> held{0};
            int32_t mostHeld = 0, handed = 0;
            {
                MotionJpegThreads coder(kWidth, kHeight, steps, threads);
                const MotionJpegThreads::Sink sink = [&](const ByteBuffer&, int64_t position) {
                    EXPECT_EQ(position, handed++);
                    return true;
                };
                for (int32_t i = 0; i < 60; ++i) {
                    const Frame& source = i % 5 == 0 ? noisy : smooth;
                    mostHeld = std::max(mostHeld, ++held);
                    std::shared_ptr<const void> owner(&source, [&held](const void*) { --held; });
                    ASSERT_TRUE(coder.Send(source.Planes(), std::move(owner), i, sink, mayWait));
                }
                ASSERT_TRUE(coder.Flush(sink));
            }
            EXPECT_EQ(handed, 60);
            EXPECT_EQ(held.load(), 0);
            // The frame being given counts too, until Send takes it.
            EXPECT_LE(mostHeld, threads + (mayWait ? MotionJpegThreads::kMostWaiting : 0) + 1)
                << threads << " threads" << (mayWait ? ", frames may wait" : "");
        }
}

}  // namespace
