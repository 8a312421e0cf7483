// SPDX-License-Identifier: GPL-3.0-or-later
// The figures of a video stream's chunks as they are written, worked out by hand for small
// streams: the most bytes in a second (chunk headers and padding included), the largest chunk,
// and where the file's first RIFF ended.
#include "platform/vfw/AviChunkMeasure.h"

#include <gtest/gtest.h>

#include <vector>

using platform::vfw::AviChunkMeasure;

namespace {

struct Chunk {
    int64_t index;
    int64_t size;
    int64_t extra = 0;  // what the file grew by besides the chunks: a new RIFF begun
};

struct Case {
    const char* what;
    uint32_t scale;
    uint32_t rate;
    std::vector<Chunk> chunks;
    uint32_t mostInASecond;
    uint32_t largest;
    int64_t firstRiffChunks;
};

int64_t FileBytes(const Chunk& chunk, int64_t skipped) {
    return 8 * skipped + 8 + chunk.size + (chunk.size & 1) + chunk.extra;
}

TEST(AviChunkMeasure, MeasuresTheSecondsTheLargestChunkAndTheFirstRiff) {
    const Case cases[] = {
        {"2 a second: the two largest neighbours", 1, 2, {{0, 10}, {1, 100}, {2, 91}, {3, 10}},
         8 + 100 + 8 + 92, 100, -1},
        {"frames of 2 s: one chunk a second", 2, 1, {{0, 10}, {1, 300}, {2, 20}}, 308, 300, -1},
        {"frames of exactly 1 s", 1, 1, {{0, 40}, {1, 30}}, 48, 40, -1},
        {"3 a second, positions skipped", 1, 3, {{0, 50}, {1, 50}, {5, 50}, {6, 50}},
         8 + 50 + 8 + 50 + 8, 50, -1},
        {"a large chunk before a long gap", 1, 3, {{0, 500}, {100, 10}}, 8 + 500 + 8 + 8, 500, -1},
        {"a rounded rate: 33 ms", 100000, 3030303,
         std::vector<Chunk>(40, Chunk{-1, 1000}), 31 * 1008, 1000, -1},
        {"a new RIFF before the third chunk", 1, 20, {{0, 4}, {1, 4}, {2, 4, 4096}, {3, 4}},
         4 * 12, 4, 2},
        {"only the first new RIFF counts", 1, 20, {{0, 4}, {1, 4, 4096}, {2, 4, 4096}}, 3 * 12, 4,
         1},
    };
    for (const Case& c : cases) {
        AviChunkMeasure measure(c.scale, c.rate);
        int64_t next = 0;
        for (const Chunk& chunk : c.chunks) {
            const int64_t index = chunk.index < 0 ? next : chunk.index;
            measure.Written(index, chunk.size, FileBytes(chunk, std::max<int64_t>(index - next, 0)));
            next = index + 1;
        }
        EXPECT_EQ(measure.MostBytesInASecond(), c.mostInASecond) << c.what;
        EXPECT_EQ(measure.LargestChunk(), c.largest) << c.what;
        EXPECT_EQ(measure.FirstRiffChunks(), c.firstRiffChunks) << c.what;
    }
}

}  // namespace
