// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the chunks of a video stream, and of a sound stream beside it, come to, measured while
// they are written: the figures by which readers size their buffers and their reading rate,
// which the main header holds. The clock of both is the frames': a sound chunk counts at the
// time of the frame chunk it follows in the file, as a reader meets it.

#include <cstdint>
#include <deque>

namespace platform::vfw {

class AviChunkMeasure {
public:
    AviChunkMeasure() = default;
    // Frames shown at `rate` / `scale` a second (both above zero).
    AviChunkMeasure(uint32_t scale, uint32_t rate);

    // Frame chunk number `index` (from 0) has just been written with `size` bytes of data, after
    // an empty chunk for each index skipped since the last one; the file grew by `fileBytes`
    // meanwhile. A file that grew by more than these chunks began a new RIFF before this one.
    void Written(int64_t index, int64_t size, int64_t fileBytes);

    // A sound chunk of `size` data bytes has just been written after the frame chunks so far;
    // the file grew by `fileBytes` meanwhile.
    void SoundWritten(int64_t size, int64_t fileBytes);

    // The most data bytes in one chunk, of either stream.
    uint32_t LargestChunk() const;
    // The most bytes of chunks (header, data and padding) that begin within one second of the
    // stream's time, over every second.
    uint32_t MostBytesInASecond() const;
    // The frame chunks of the file's first RIFF, when it went on into a second one; -1 when it
    // did not.
    int64_t FirstRiffChunks() const { return firstRiffChunks_; }

private:
    // `count` chunks of `bytes` each, at the times of frame chunks `first` on.
    struct Run {
        int64_t first;
        int64_t count;
        int64_t bytes;
    };
    // Adds the chunks of `run` to the second that ends with its last one.
    void Add(Run run);
    // How many chunks begin within one second.
    int64_t ChunksInASecond() const;

    int64_t scale_ = 1;
    int64_t rate_ = 1;
    int64_t chunks_ = 0;  // frame chunks written, the empty ones included
    int64_t largest_ = 0;
    std::deque<Run> second_;  // the chunks of the second that ends with the last one
    int64_t secondBytes_ = 0;
    int64_t mostInASecond_ = 0;
    int64_t firstRiffChunks_ = -1;
};

}  // namespace platform::vfw
