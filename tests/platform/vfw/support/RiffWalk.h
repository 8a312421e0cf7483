// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A walk through the chunks of an AVI file of one video stream, of our own and written from the
// file format alone: the header fields that readers size buffers and rates by, and every frame
// chunk of every RIFF. Chunk data is skipped, not read, so files of many GiB walk quickly.

#include <QString>

#include <cstdint>
#include <vector>

namespace riffwalk {

struct AviFileChunks {
    bool walked = false;  // the file is a RIFF AVI whose chunks fit inside one another
    // "avih"
    uint32_t maxBytesPerSec = 0;
    uint32_t totalFrames = 0;
    uint32_t suggestedBufferSize = 0;
    // the video stream's "strh"
    uint32_t scale = 0;
    uint32_t rate = 0;
    uint32_t length = 0;
    uint32_t streamBufferSize = 0;
    // its "strf"
    int32_t width = 0;
    int32_t height = 0;
    uint16_t bitCount = 0;
    uint32_t compression = 0;
    uint32_t sizeImage = 0;
    // "dmlh": the frames of the whole file, in an OpenDML file (0 when there is none)
    uint32_t extendedFrames = 0;
    // The data sizes of the video stream's frame chunks ("00dc", "00db"), in file order.
    std::vector<int64_t> frameChunks;
    // ... and where in the file the data of each begins.
    std::vector<int64_t> frameOffsets;
    // How many of them each RIFF ("AVI ", then "AVIX") holds.
    std::vector<int64_t> framesPerRiff;
};

AviFileChunks Walk(const QString& path);

// The most bytes of frame chunks (header, data and padding) that begin within one second of the
// stream, with chunk i beginning at i * scale / rate seconds.
int64_t MostBytesInASecond(const AviFileChunks& chunks);

// The data size of the largest frame chunk.
int64_t LargestFrameChunk(const AviFileChunks& chunks);

}  // namespace riffwalk
