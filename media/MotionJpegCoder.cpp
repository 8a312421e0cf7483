// SPDX-License-Identifier: GPL-3.0-or-later
#include "media/MotionJpegCoder.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

namespace media::mjpeg {

namespace {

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

// A symbol as the coder keeps it: its index in the counts of every table (its table's, then
// the symbol) above bit 16, the extra bits after its code below. The symbol's low four bits are
// the size of those bits.
constexpr int32_t kSymbolShift = 16;
constexpr uint32_t SymbolEntry(uint32_t table, uint32_t symbol) {
    return (table * kHuffmanSymbols + symbol) << kSymbolShift;
}
constexpr uint32_t SizeOfSymbol(uint32_t symbol) { return symbol & 0xF; }

// Writes the bits of the scan, a 0 byte after each byte 0xFF. Each Put stores the next eight
// bytes whether or not they are all complete, and moves on by those that are, so that the room
// written needs eight bytes more than the scan.
class ScanWriter {
public:
    explicit ScanWriter(uint8_t* out) : out_(out) {}
    // The low `count` bits of `bits`, 1 to 56.
    void Put(uint64_t bits, int32_t count) {
        pending_ = pending_ << count | bits;
        pendingCount_ += count;  // 1 to 63
        const uint64_t first = pending_ << (64 - pendingCount_);  // the pending bits, from the top
        const int32_t whole = pendingCount_ >> 3;                  // the complete bytes of them
        const uint64_t bigEndian = __builtin_bswap64(first);
        std::memcpy(out_, &bigEndian, 8);
        // A byte 0xFF in `first` (or, seldom, a byte above one) gives its top bit here. Only
        // complete bytes can be 0xFF: the bits below the pending ones are zero.
        const uint64_t ones = (~first - 0x0101010101010101u) & first & 0x8080808080808080u;
        if (ones != 0) {
            for (int32_t b = 0; b < whole; ++b)
                Byte(uint8_t(first >> (56 - 8 * b)));
        } else {
            out_ += whole;
        }
        pendingCount_ &= 7;
    }
    // Fills the last byte with ones; returns the end of what was written.
    uint8_t* Finish() {
        if (pendingCount_ > 0)
            Put((1u << (8 - pendingCount_)) - 1, 8 - pendingCount_);
        return out_;
    }

private:
    void Byte(uint8_t byte) {
        *out_++ = byte;
        if (byte == 0xFF)
            *out_++ = 0;
    }

    uint8_t* out_;
    uint64_t pending_ = 0;
    int32_t pendingCount_ = 0;  // 0 to 7 between calls
};

// The symbols of one block at `out` (its words and nonzero mask from the block loop), of the
// tables of `tableClass`, its DC coefficient coded against `*previousDc`; returns their end.
inline uint32_t* BlockSymbols(const uint32_t* words, uint64_t nonzero, uint32_t tableClass,
                              int32_t* previousDc, uint32_t* out) {
    const uint32_t dcTable = 2 * tableClass, acTable = dcTable + 1;
    // A value's symbol is its size after the run of zeros before it (none for DC), so its
    // entry is its word with the table and the run added above the size.
    const int32_t dc = int32_t(words[0]);
    *out++ = SymbolEntry(dcTable, 0) + ValueWord(dc - *previousDc);
    *previousDc = dc;

    const uint32_t acEntry = SymbolEntry(acTable, 0);
    int32_t last = 0;
    for (uint64_t zigzag = nonzero & ~uint64_t(1); zigzag; zigzag &= zigzag - 1) {
        const int32_t k = std::countr_zero(zigzag);
        uint32_t run = uint32_t(k - last - 1);
        for (; run >= 16; run -= 16)
            *out++ = SymbolEntry(acTable, kZeroRun);
        *out++ = acEntry + (run << (kSymbolShift + 4)) + words[kZigzagTables.loopOfZigzag[k]];
        last = k;
    }
    if (last != 63)
        *out++ = SymbolEntry(acTable, kEndOfBlock);
    return out;
}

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
        words_[c].resize(size_t(components_[c].blocksAcross) * kBlockCoefficients);
        nonzero_[c].resize(size_t(components_[c].blocksAcross));
        blocksInMcuRow += size_t(components_[c].blocksAcross);
    }
    symbols_.SetSize(0);
    std::memset(tallies_, 0, sizeof tallies_);
    int32_t previousDc[kComponents] = {};
    for (int32_t mcuRow = 0; mcuRow < mcuRows_; ++mcuRow) {
        uint32_t* const symbols =
            symbols_.Reserve(symbols_.Size() + blocksInMcuRow * kLargestSymbolsPerBlock);
        for (int32_t c = 0; c < kComponents; ++c)
            QuantiseBand(frame, c, mcuRow);
        // An MCU: two luma blocks side by side, then one block of each chroma component.
        uint32_t* out = symbols + symbols_.Size();
        for (int32_t mcu = 0; mcu < mcusAcross_; ++mcu) {
            for (int32_t block = 2 * mcu; block < 2 * mcu + 2; ++block)
                out = BlockSymbols(&words_[0][size_t(block) * kBlockCoefficients],
                                   nonzero_[0][size_t(block)], 0, &previousDc[0], out);
            for (int32_t c = 1; c < kComponents; ++c)
                out = BlockSymbols(&words_[c][size_t(mcu) * kBlockCoefficients],
                                   nonzero_[c][size_t(mcu)], 1, &previousDc[c], out);
        }
        // Counted while they are still at hand.
        CountSymbols(symbols + symbols_.Size(), size_t(out - symbols) - symbols_.Size());
        symbols_.SetSize(size_t(out - symbols));
    }
    for (int32_t index = 0; index < kTables * kHuffmanSymbols; ++index) {
        uint32_t sum = 0;
        for (const auto& tally : tallies_)
            sum += tally[index];
        frequencies_[index] = sum;
    }
}

void MotionJpegCoder::CountSymbols(const uint32_t* symbols, size_t count) {
    // Counted apart from making them, and in turns over several tallies: a count stored is
    // then seldom the one the next symbol loads.
    size_t i = 0;
    for (; i + kTallies <= count; i += kTallies)
        for (int32_t t = 0; t < kTallies; ++t)
            ++tallies_[t][symbols[i + size_t(t)] >> kSymbolShift];
    for (; i < count; ++i)
        ++tallies_[0][symbols[i] >> kSymbolShift];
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
    blockRow_(samples, stride, component.blocksAcross, quantiser_, words_[c].data(),
              nonzero_[c].data());
}

void MotionJpegCoder::WritePicture(ByteBuffer* picture) {
    HuffmanTable tables[kTables];
    uint64_t scanBits = 0;
    // For each entry's symbol: above bit 32 its code followed by room for its extra bits;
    // below, their length together above bit 27 (where entries have no bits), and which of the
    // entry's low bits are its extra bits.
    constexpr int32_t kLengthShift = 27, kCodeShift = 32;
    static_assert(SymbolEntry(kTables - 1, kHuffmanSymbols - 1) < 1u << kLengthShift);
    uint64_t codes[kTables * kHuffmanSymbols];
    for (int32_t t = 0; t < kTables; ++t) {
        const uint32_t* counts = frequencies_ + t * kHuffmanSymbols;
        tables[t] = OptimalHuffmanTable(counts);
        for (uint32_t symbol = 0; symbol < kHuffmanSymbols; ++symbol) {
            const uint32_t size = SizeOfSymbol(symbol), length = tables[t].length[symbol];
            scanBits += uint64_t(counts[symbol]) * (length + size);
            codes[t * kHuffmanSymbols + symbol] =
                uint64_t(uint32_t(tables[t].code[symbol]) << size) << kCodeShift |
                (length + size) << kLengthShift | ((1u << size) - 1);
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

    // Two symbols at a time, 54 bits at most.
    ScanWriter scan(out);
    const auto bits = [&codes](uint32_t entry, int32_t* length) {
        const uint64_t code = codes[entry >> kSymbolShift];
        *length = int32_t(uint32_t(code) >> kLengthShift);
        return uint32_t(code >> kCodeShift) | (entry & uint32_t(code));
    };
    const uint32_t* const symbols = symbols_.Data();
    const size_t count = symbols_.Size();
    size_t i = 0;
    for (; i + 2 <= count; i += 2) {
        int32_t firstLength, secondLength;
        const uint64_t first = bits(symbols[i], &firstLength);
        const uint64_t second = bits(symbols[i + 1], &secondLength);
        scan.Put(first << secondLength | second, firstLength + secondLength);
    }
    if (i < count) {
        int32_t length;
        const uint64_t last = bits(symbols[i], &length);
        scan.Put(last, length);
    }
    out = scan.Finish();
    out = PutMarker(out, 0xD9);  // end of image
    picture->SetSize(size_t(out - start));
}

}  // namespace media::mjpeg
