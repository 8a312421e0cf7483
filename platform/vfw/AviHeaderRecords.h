// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The records of an AVI file's headers as they lie in the file (packed, little-endian), so that a
// field written by the muxer can be found by its name: the field's offset in the file is the
// offset of its chunk, plus sizeof(ChunkHeader), plus offsetof(record, field).

#include "platform/gdi/Gdi.h"

#include <cstddef>
#include <cstdint>

namespace platform::vfw::avirecord {

#pragma pack(push, 1)
// The start of every chunk: its four-character code and the size of the data that follow.
struct ChunkHeader {
    char id[4];
    uint32_t size;
};

// A "RIFF" or "LIST" chunk holds its kind, then chunks.
struct ListHeader {
    ChunkHeader chunk;
    char type[4];
};

// The data of the "avih" chunk: the main header.
struct MainHeader {
    uint32_t dwMicroSecPerFrame;
    uint32_t dwMaxBytesPerSec;
    uint32_t dwPaddingGranularity;
    uint32_t dwFlags;
    uint32_t dwTotalFrames;  // of the first RIFF, when the file goes on in further ones
    uint32_t dwInitialFrames;
    uint32_t dwStreams;
    uint32_t dwSuggestedBufferSize;
    uint32_t dwWidth;
    uint32_t dwHeight;
    uint32_t dwReserved[4];
};

// The data of the "strh" chunk: the stream header.
struct StreamHeader {
    uint32_t fccType;
    uint32_t fccHandler;
    uint32_t dwFlags;
    uint16_t wPriority;
    uint16_t wLanguage;
    uint32_t dwInitialFrames;
    uint32_t dwScale;
    uint32_t dwRate;
    uint32_t dwStart;
    uint32_t dwLength;
    uint32_t dwSuggestedBufferSize;
    uint32_t dwQuality;
    uint32_t dwSampleSize;
    int16_t rcFrame[4];  // left, top, right, bottom
};
#pragma pack(pop)
static_assert(sizeof(ChunkHeader) == 8);
static_assert(sizeof(ListHeader) == 12);
static_assert(sizeof(MainHeader) == 56);
static_assert(sizeof(StreamHeader) == 56);

// The data of a video stream's "strf" chunk: the frame format, then its colour table.
using VideoFormat = gdi::BITMAPINFOHEADER;
constexpr size_t kColourTableOffset = sizeof(VideoFormat);

}  // namespace platform::vfw::avirecord
