// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Compresses frames of 4:2:2 planar YUV (full range, BT.601) into baseline JPEG pictures, as a
// Motion JPEG stream holds them: quantised at fixed steps, with Huffman tables made for each
// picture from its own symbols. One coder compresses one frame at a time; it keeps what it needs
// between frames (a band of coefficients, the picture's symbols) so that a stream of frames
// allocates nothing more.

#include "media/MotionJpegBlockPaths.h"
#include "media/MotionJpegHuffman.h"
#include "media/YuvPlanes.h"
#include "platform/simd/CpuFeatures.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace media::mjpeg {

// Room for values that grows, keeping the first Size() of them, without clearing the rest.
template <class Value>
class GrowingBuffer {
public:
    // Room for at least `count` values; throws std::bad_alloc.
    Value* Reserve(size_t count) {
        if (count > capacity_) {
            const size_t capacity = std::max(count, 2 * capacity_);
            std::unique_ptr<Value[]> values(new Value[capacity]);
            std::copy(values_.get(), values_.get() + size_, values.get());
            values_ = std::move(values);
            capacity_ = capacity;
        }
        return values_.get();
    }
    const Value* Data() const { return values_.get(); }
    Value* Data() { return values_.get(); }
    size_t Size() const { return size_; }
    void SetSize(size_t size) { size_ = size; }

private:
    std::unique_ptr<Value[]> values_;
    size_t capacity_ = 0;
    size_t size_ = 0;
};
using ByteBuffer = GrowingBuffer<uint8_t>;

// The steps of libavcodec's Motion JPEG encoder at the fixed quantiser `qscale` (1 to 31), in
// the usual order: MPEG-1's intra matrix times qscale / 8, and 8 for DC.
void QuantiserSteps(int32_t qscale, uint8_t steps[64]);

// `steps` (in the usual order) as the block loops apply them, with the coder's rounding: DC to
// the nearest step, the others down from 5/8 of a step.
Quantiser QuantiserFor(const uint8_t steps[64]);

class MotionJpegCoder {
public:
    // For frames of `width` x `height` (at most 65535 each), every component quantised at
    // `steps` (in the usual order: by row, then column). Its block loop is that of `widest`, or
    // of the widest set below it that the processor has.
    MotionJpegCoder(int32_t width, int32_t height, const uint8_t steps[64],
                    platform::simd::InstructionSet widest = platform::simd::Preferred());

    // The JPEG picture of `frame` (4:2:2: each chroma plane half the width of the luma plane,
    // rounded up, all of the frame's height), in `*picture`; false when there is no memory for
    // it.
    bool Compress(const YuvPlanes& frame, ByteBuffer* picture);

private:
    // One component's geometry.
    struct Component {
        int32_t width, height;  // of its plane
        int32_t blocksAcross;   // in a row of blocks, whole MCUs
    };
    // The picture's symbols.
    void CompressBlocks(const YuvPlanes& frame);
    // Transforms and quantises the blocks of component `c` in MCU row `mcuRow`.
    void QuantiseBand(const YuvPlanes& frame, int32_t c, int32_t mcuRow);
    // Adds the `count` symbols at `symbols` to the tallies.
    void CountSymbols(const uint32_t* symbols, size_t count);
    // The headers and the scan of the picture, from the symbols.
    void WritePicture(ByteBuffer* picture);

    int32_t width_, height_;
    int32_t mcusAcross_, mcuRows_;
    Component components_[3];
    BlockRowLoop blockRow_;
    uint8_t zigzagSteps_[64];
    Quantiser quantiser_;
    // The coefficients' words and nonzero masks of one MCU row, a component after the other.
    std::vector<uint32_t> words_[3];
    std::vector<uint64_t> nonzero_[3];
    std::vector<uint8_t> band_;  // 8 rows of a plane, widened or lengthened to whole blocks
    // The picture's symbols as they come, each its table and symbol (the symbol's index in
    // `frequencies_`) above bit 16 and its extra bits below; and their counts, a table after
    // the other.
    GrowingBuffer<uint32_t> symbols_;
    uint32_t frequencies_[4 * kHuffmanSymbols];
    // Counts taken in turns by CountSymbols (each a cache line longer than needed, so that the
    // same count of two is not 4 KiB apart, which the processor takes for the same place).
    static constexpr int32_t kTallies = 4;
    uint32_t tallies_[kTallies][4 * kHuffmanSymbols + 16];
};

}  // namespace media::mjpeg
