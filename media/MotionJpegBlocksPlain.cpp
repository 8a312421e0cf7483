// SPDX-License-Identifier: GPL-3.0-or-later
// The plain C++ block loop of the Motion JPEG encoder, which every processor can run.

#include "media/MotionJpegBlockLoops.h"

namespace media::mjpeg {

namespace {

// Runs the transform down each column, then along each row of the results, and quantises each
// row's outputs as they come.
void BlockRow(const uint8_t* samples, ptrdiff_t stride, int32_t blocks, const Quantiser& quantiser,
              uint32_t* words, uint64_t* nonzero) {
    for (int32_t block = 0; block < blocks; ++block, samples += 8, words += kBlockCoefficients) {
        uint64_t mask = 0;
        float values[8][8];  // [row][column], then [vertical frequency][column]
        for (int32_t column = 0; column < 8; ++column) {
            float line[8];
            for (int32_t row = 0; row < 8; ++row)
                line[row] = float(samples[row * stride + column]) - kSampleCentre;
            ForwardDct8(line);
            for (int32_t down = 0; down < 8; ++down)
                values[down][column] = line[down];
        }
        for (int32_t down = 0; down < 8; ++down) {
            float line[8];
            for (int32_t column = 0; column < 8; ++column)
                line[column] = values[down][column];
            ForwardDct8(line);
            for (int32_t across = 0; across < 8; ++across) {
                // The transposed index that the quantiser and the words share: across 1, down 0 is
                // k = 8, which zigzagOfLoop maps to bit 1 of the mask.
                const int32_t k = across * 8 + down;
                const int32_t level =
                    Quantise(line[across] * quantiser.reciprocal[k], quantiser.rounding[k]);
                // DC stays a plain signed value because BlockSymbols codes its difference from the
                // previous block's, which is not known here.
                words[k] = k == 0 ? uint32_t(level) : ValueWord(level);
                mask |= uint64_t(level != 0) << kZigzagTables.zigzagOfLoop[k];
            }
        }
        nonzero[block] = mask;
    }
}

}  // namespace

// BlockRow has internal linkage, so each path file can define its own under that name and expose
// it through its table.
const BlockLoops kPlainBlocks = {BlockRow};

}  // namespace media::mjpeg
