// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/vfw/AviChunkMeasure.h"

#include "platform/vfw/AviHeaderRecords.h"

#include <algorithm>

namespace platform::vfw {

namespace {

constexpr int64_t kChunkHeader = int64_t(sizeof(avirecord::ChunkHeader));

// The bytes a chunk of `size` data bytes takes in the file: chunks start at even offsets.
int64_t ChunkBytes(int64_t size) {
    return kChunkHeader + size + (size & 1);
}

uint32_t Clamped(int64_t value) {
    return uint32_t(std::clamp<int64_t>(value, 0, UINT32_MAX));
}

}  // namespace

AviChunkMeasure::AviChunkMeasure(uint32_t scale, uint32_t rate)
    : scale_(std::max<int64_t>(scale, 1)), rate_(std::max<int64_t>(rate, 1)) {}

void AviChunkMeasure::Written(int64_t index, int64_t size, int64_t fileBytes) {
    const int64_t before = chunks_;
    const int64_t skipped = std::max<int64_t>(index - chunks_, 0);
    if (skipped > 0) {
        // A second that ends a second's worth of chunks into a run of empty ones holds nothing
        // but empty chunks: the seconds that end later within the run hold no more.
        const int64_t oneByOne = std::min(skipped, ChunksInASecond());
        for (int64_t i = 0; i < oneByOne; ++i)
            Add({chunks_ + i, 1, kChunkHeader});
        if (skipped > oneByOne)
            Add({chunks_ + oneByOne, skipped - oneByOne, kChunkHeader});
        chunks_ += skipped;
    }
    Add({chunks_, 1, ChunkBytes(size)});
    ++chunks_;
    largest_ = std::max(largest_, size);
    if (firstRiffChunks_ < 0 && fileBytes > skipped * kChunkHeader + ChunkBytes(size))
        firstRiffChunks_ = before;
}

void AviChunkMeasure::SoundWritten(int64_t size, int64_t fileBytes) {
    Add({std::max<int64_t>(chunks_ - 1, 0), 1, ChunkBytes(size)});
    largest_ = std::max(largest_, size);
    if (firstRiffChunks_ < 0 && fileBytes > ChunkBytes(size))
        firstRiffChunks_ = chunks_;
}

// Chunk i begins less than a second before chunk j when (j - i) * scale < rate.
int64_t AviChunkMeasure::ChunksInASecond() const {
    return (rate_ - 1) / scale_ + 1;
}

void AviChunkMeasure::Add(Run run) {
    second_.push_back(run);
    secondBytes_ += run.count * run.bytes;
    const int64_t last = run.first + run.count - 1;
    const int64_t from = last - (ChunksInASecond() - 1);
    while (second_.front().first < from) {
        Run& front = second_.front();
        const int64_t leaving = std::min(front.count, from - front.first);
        secondBytes_ -= leaving * front.bytes;
        front.first += leaving;
        front.count -= leaving;
        if (front.count == 0)
            second_.pop_front();
    }
    mostInASecond_ = std::max(mostInASecond_, secondBytes_);
}

uint32_t AviChunkMeasure::LargestChunk() const {
    return Clamped(largest_);
}

uint32_t AviChunkMeasure::MostBytesInASecond() const {
    return Clamped(mostInASecond_);
}

}  // namespace platform::vfw
