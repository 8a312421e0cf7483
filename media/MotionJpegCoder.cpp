// SPDX-License-Identifier: GPL-3.0-or-later
#include "media/MotionJpegCoder.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

namespace media::mjpeg {

namespace {

// The usual order of a block's coefficients in the zig-zag order of the picture.
constexpr uint8_t kZigzag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                 12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// The block loops' index of a coefficient of the usual order (8 * down + across).
constexpr int32_t LoopIndex(int32_t usual) { return (usual % 8) * 8 + usual / 8; }

struct ZigzagTables {
    uint8_t loopOfZigzag[64];  // the block loops' index of each zig-zag position
    uint8_t zigzagOfLoop[64];  // and back
};
constexpr ZigzagTables MakeZigzagTables() {
    ZigzagTables tables{};
    for (int32_t k = 0; k < 64; ++k) {
        tables.loopOfZigzag[k] = uint8_t(LoopIndex(kZigzag[k]));
        tables.zigzagOfLoop[LoopIndex(kZigzag[k])] = uint8_t(k);
    }
    return tables;
}
constexpr ZigzagTables kOrders = MakeZigzagTables();

// What is added to a coefficient's magnitude, in steps, before it is rounded down: the DC
// coefficient is rounded to the nearest step, the others down from 5/8 of a step, which makes
// smaller pictures at the same quality than rounding them to the nearest.
constexpr float kDcRounding = 0.5f;
constexpr float kAcRounding = 0.375f;

// The picture's tables: luma DC and AC, chroma DC and AC, each a class and an identifier.
constexpr int32_t kTables = 4;
constexpr uint8_t kTableClassAndId[kTables] = {0x00, 0x10, 0x01, 0x11};
constexpr int32_t kComponents = 3;
constexpr int32_t kLargestSymbolsPerBlock = 64;  // DC, AC with their runs of 16, end of block
constexpr uint8_t kZeroRun = 0xF0;               // sixteen zero coefficients
constexpr uint8_t kEndOfBlock = 0x00;
// Bytes of the headers around the scan, at most.
constexpr size_t kLargestHeaders = 1024;

// A symbol as the coder keeps it: its table, the symbol, and the extra bits after its code.
inline uint32_t SymbolEntry(uint32_t table, uint32_t symbol, uint32_t size, uint32_t bits) {
    return table << 28 | symbol << 20 | size << 16 | bits;
}

// Writes the bits of the scan, a 0 byte after each byte 0xFF.
class ScanWriter {
public:
    explicit ScanWriter(uint8_t* out) : out_(out) {}
    // The low `count` bits of `bits`, at most 32.
    void Put(uint32_t bits, int32_t count) {
        pending_ = pending_ << count | bits;
        pendingCount_ += count;
        if (pendingCount_ >= 32) {
            pendingCount_ -= 32;
            Word(uint32_t(pending_ >> pendingCount_));
        }
    }
    // Fills the last byte with ones; returns the end of what was written.
    uint8_t* Finish() {
        const int32_t fill = (8 - pendingCount_ % 8) % 8;
        Put((1u << fill) - 1, fill);
        while (pendingCount_ >= 8) {
            pendingCount_ -= 8;
            Byte(uint8_t(pending_ >> pendingCount_));
        }
        return out_;
    }

private:
    void Word(uint32_t word) {
        const uint32_t inverse = ~word;
        if (((inverse - 0x01010101u) & word & 0x80808080u) == 0) {  // no byte 0xFF
            const uint32_t bigEndian = __builtin_bswap32(word);
            std::memcpy(out_, &bigEndian, 4);
            out_ += 4;
            return;
        }
        for (int32_t shift = 24; shift >= 0; shift -= 8)
            Byte(uint8_t(word >> shift));
    }
    void Byte(uint8_t byte) {
        *out_++ = byte;
        if (byte == 0xFF)
            *out_++ = 0;
    }

    uint8_t* out_;
    uint64_t pending_ = 0;
    int32_t pendingCount_ = 0;
};

uint8_t* PutWord(uint8_t* out, uint32_t value) {
    *out++ = uint8_t(value >> 8);
    *out++ = uint8_t(value);
    return out;
}

uint8_t* PutMarker(uint8_t* out, uint8_t marker) {
    *out++ = 0xFF;
    *out++ = marker;
    return out;
}

}  // namespace

void QuantiserSteps(int32_t qscale, uint8_t steps[64]) {
    // MPEG-1's default intra matrix, in the usual order.
    constexpr uint8_t kIntraMatrix[64] = {
        8,  16, 19, 22, 26, 27, 29, 34, 16, 16, 22, 24, 27, 29, 34, 37, 19, 22, 26, 27, 29, 34,
        34, 38, 22, 22, 26, 27, 29, 34, 37, 40, 22, 26, 27, 29, 32, 35, 40, 48, 26, 27, 29, 32,
        35, 40, 48, 58, 26, 27, 29, 34, 38, 46, 56, 69, 27, 29, 35, 38, 46, 56, 69, 83};
    constexpr uint8_t kDcStep = 8;
    qscale = std::clamp(qscale, 1, 31);
    steps[0] = kDcStep;
    for (int32_t k = 1; k < 64; ++k)
        steps[k] = uint8_t(std::clamp(kIntraMatrix[k] * qscale >> 3, 1, 255));
}

Quantiser QuantiserFor(const uint8_t steps[64]) {
    Quantiser quantiser;
    for (int32_t k = 0; k < 64; ++k) {
        const int32_t down = k / 8, across = k % 8;
        const int32_t index = LoopIndex(k);
        quantiser.reciprocal[index] =
            float(1.0 / (steps[k] * 8.0 * TransformScale(down) * TransformScale(across)));
        quantiser.rounding[index] = k == 0 ? kDcRounding : kAcRounding;
    }
    return quantiser;
}

const BlockLoops& BlockLoopsFor(platform::simd::InstructionSet widest) {
    return platform::simd::Choose(widest,
                                  platform::simd::PathTables<BlockLoops>{&kPlainBlocks, &kAvx2Blocks});
}

MotionJpegCoder::MotionJpegCoder(int32_t width, int32_t height, const uint8_t steps[64],
                                 platform::simd::InstructionSet widest)
    : width_(width), height_(height), mcusAcross_((width + 15) / 16), mcuRows_((height + 7) / 8) {
    const int32_t chromaWidth = (width + 1) / 2;
    components_[0] = {width, height, 2 * mcusAcross_};
    components_[1] = components_[2] = {chromaWidth, height, mcusAcross_};
    blockRow_ = BlockLoopsFor(widest).blockRow;
    quantiser_ = QuantiserFor(steps);
    for (int32_t k = 0; k < 64; ++k)
        zigzagSteps_[k] = steps[kZigzag[k]];
}

bool MotionJpegCoder::Compress(const YuvPlanes& frame, ByteBuffer* picture) {
    try {
        CompressBlocks(frame);
        WritePicture(picture);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

void MotionJpegCoder::CompressBlocks(const YuvPlanes& frame) {
    size_t blocksInMcuRow = 0;
    for (int32_t c = 0; c < kComponents; ++c) {
        coefficients_[c].resize(size_t(components_[c].blocksAcross) * kBlockCoefficients);
        nonzero_[c].resize(size_t(components_[c].blocksAcross));
        blocksInMcuRow += size_t(components_[c].blocksAcross);
    }
    symbols_.SetSize(0);
    extraBits_ = 0;
    std::memset(frequencies_, 0, sizeof frequencies_);
    int32_t previousDc[kComponents] = {};
    for (int32_t mcuRow = 0; mcuRow < mcuRows_; ++mcuRow) {
        symbols_.Reserve(symbols_.Size() + blocksInMcuRow * kLargestSymbolsPerBlock);
        for (int32_t c = 0; c < kComponents; ++c)
            QuantiseBand(frame, c, mcuRow);
        // An MCU: two luma blocks side by side, then one block of each chroma component.
        for (int32_t mcu = 0; mcu < mcusAcross_; ++mcu) {
            for (int32_t block = 2 * mcu; block < 2 * mcu + 2; ++block)
                AddBlockSymbols(&coefficients_[0][size_t(block) * kBlockCoefficients],
                                nonzero_[0][size_t(block)], 0, &previousDc[0]);
            for (int32_t c = 1; c < kComponents; ++c)
                AddBlockSymbols(&coefficients_[c][size_t(mcu) * kBlockCoefficients],
                                nonzero_[c][size_t(mcu)], 1, &previousDc[c]);
        }
    }
}

void MotionJpegCoder::QuantiseBand(const YuvPlanes& frame, int32_t c, int32_t mcuRow) {
    const Component& component = components_[c];
    const int32_t top = mcuRow * 8;
    const int32_t span = component.blocksAcross * 8;
    const uint8_t* samples = frame.plane[c] + top * frame.stride[c];
    ptrdiff_t stride = frame.stride[c];
    if (top + 8 > component.height || span != component.width) {
        // The blocks reach past the plane: its last column and row are repeated into them.
        band_.resize(size_t(span) * 8);
        for (int32_t row = 0; row < 8; ++row) {
            const int32_t y = std::min(top + row, component.height - 1);
            uint8_t* line = &band_[size_t(row) * size_t(span)];
            std::memcpy(line, frame.plane[c] + y * frame.stride[c], size_t(component.width));
            std::fill(line + component.width, line + span, line[component.width - 1]);
        }
        samples = band_.data();
        stride = span;
    }
    blockRow_(samples, stride, component.blocksAcross, quantiser_, coefficients_[c].data(),
              nonzero_[c].data());
}

void MotionJpegCoder::AddBlockSymbols(const int16_t* coefficients, uint64_t nonzero,
                                      int32_t tableClass, int32_t* previousDc) {
    const uint32_t dcTable = uint32_t(2 * tableClass), acTable = dcTable + 1;
    uint32_t* dcCounts = frequencies_[dcTable];
    uint32_t* acCounts = frequencies_[acTable];
    uint32_t* out = symbols_.Data() + symbols_.Size();
    uint64_t extraBits = 0;
    const auto put = [&](uint32_t table, uint32_t* counts, uint32_t symbol, uint32_t size,
                         uint32_t bits) {
        ++counts[symbol];
        extraBits += size;
        *out++ = SymbolEntry(table, symbol, size, bits);
    };
    // A value's symbol: its size in bits after the run of zeros before it; then the bits.
    const auto add = [&](uint32_t table, uint32_t* counts, int32_t run, int32_t value) {
        const uint32_t magnitude = uint32_t(value < 0 ? -value : value);
        const uint32_t size = uint32_t(std::bit_width(magnitude));
        const uint32_t bits = uint32_t(value < 0 ? value - 1 : value) & ((1u << size) - 1);
        put(table, counts, uint32_t(run) << 4 | size, size, bits);
    };

    const int32_t dc = coefficients[0];
    add(dcTable, dcCounts, 0, dc - *previousDc);
    *previousDc = dc;

    uint64_t zigzag = 0;
    for (uint64_t loop = nonzero & ~uint64_t(1); loop; loop &= loop - 1)
        zigzag |= uint64_t(1) << kOrders.zigzagOfLoop[std::countr_zero(loop)];
    int32_t last = 0;
    for (; zigzag; zigzag &= zigzag - 1) {
        const int32_t k = std::countr_zero(zigzag);
        int32_t run = k - last - 1;
        for (; run >= 16; run -= 16)
            put(acTable, acCounts, kZeroRun, 0, 0);
        add(acTable, acCounts, run, coefficients[kOrders.loopOfZigzag[k]]);
        last = k;
    }
    if (last != 63)
        put(acTable, acCounts, kEndOfBlock, 0, 0);
    symbols_.SetSize(size_t(out - symbols_.Data()));
    extraBits_ += extraBits;
}

void MotionJpegCoder::WritePicture(ByteBuffer* picture) {
    HuffmanTable tables[kTables];
    uint64_t scanBits = extraBits_;
    // Each symbol's code and its length (above bit 24), by table.
    uint32_t codes[kTables][kHuffmanSymbols];
    for (int32_t t = 0; t < kTables; ++t) {
        tables[t] = OptimalHuffmanTable(frequencies_[t]);
        for (int32_t symbol = 0; symbol < kHuffmanSymbols; ++symbol) {
            scanBits += uint64_t(frequencies_[t][symbol]) * tables[t].length[symbol];
            codes[t][symbol] = uint32_t(tables[t].length[symbol]) << 24 | tables[t].code[symbol];
        }
    }
    // Every byte of the scan may need a 0 byte after it.
    picture->SetSize(0);
    uint8_t* const start = picture->Reserve(kLargestHeaders + 2 * ((scanBits + 7) / 8));
    uint8_t* out = start;

    out = PutMarker(out, 0xD8);  // start of image
    out = PutMarker(out, 0xDB);  // the quantisation table, 8-bit steps, table 0
    out = PutWord(out, 2 + 1 + 64);
    *out++ = 0x00;
    out = std::copy(std::begin(zigzagSteps_), std::end(zigzagSteps_), out);

    out = PutMarker(out, 0xC0);  // baseline frame: 8-bit samples, three components
    out = PutWord(out, 2 + 6 + 3 * kComponents);
    *out++ = 8;
    out = PutWord(out, uint32_t(height_));
    out = PutWord(out, uint32_t(width_));
    *out++ = kComponents;
    // Identifier, sampling factors (across, down), quantisation table: luma two blocks across.
    constexpr uint8_t kSampling[kComponents] = {0x21, 0x11, 0x11};
    for (int32_t c = 0; c < kComponents; ++c) {
        *out++ = uint8_t(c + 1);
        *out++ = kSampling[c];
        *out++ = 0;
    }

    out = PutMarker(out, 0xC4);  // the Huffman tables
    uint8_t* const tablesLength = out;
    out += 2;
    for (int32_t t = 0; t < kTables; ++t) {
        *out++ = kTableClassAndId[t];
        out = std::copy(std::begin(tables[t].counts), std::end(tables[t].counts), out);
        out = std::copy(tables[t].symbols, tables[t].symbols + tables[t].symbolCount, out);
    }
    PutWord(tablesLength, uint32_t(out - tablesLength));

    out = PutMarker(out, 0xDA);  // start of scan: every component, luma's tables 0, chroma's 1
    out = PutWord(out, 2 + 1 + 2 * kComponents + 3);
    *out++ = kComponents;
    for (int32_t c = 0; c < kComponents; ++c) {
        *out++ = uint8_t(c + 1);
        *out++ = c == 0 ? 0x00 : 0x11;
    }
    *out++ = 0;   // spectral selection 0 to 63
    *out++ = 63;
    *out++ = 0;   // no successive approximation

    ScanWriter scan(out);
    const uint32_t* symbols = symbols_.Data();
    for (size_t i = 0; i < symbols_.Size(); ++i) {
        const uint32_t entry = symbols[i];
        const uint32_t code = codes[entry >> 28][(entry >> 20) & 0xFF];
        const int32_t size = int32_t((entry >> 16) & 0xF);
        scan.Put((code & 0xFFFF) << size | (entry & 0xFFFF), int32_t(code >> 24) + size);
    }
    out = scan.Finish();
    out = PutMarker(out, 0xD9);  // end of image
    picture->SetSize(size_t(out - start));
}

}  // namespace media::mjpeg
