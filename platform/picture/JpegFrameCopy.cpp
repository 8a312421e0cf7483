// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/picture/JpegFrameCopy.h"

#include "platform/gdi/Gdi.h"
#include "platform/picture/PictureSource.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace platform::picture {

namespace {

constexpr uint8_t kSoi = 0xD8, kEoi = 0xD9, kSos = 0xDA, kDqt = 0xDB, kDri = 0xDD, kDht = 0xC4,
                  kSof0 = 0xC0, kFirstRst = 0xD0, kLastRst = 0xD7, kAdobe = 0xEE, kComment = 0xFE;
constexpr bool IsApplication(uint8_t marker) { return marker >= 0xE0 && marker <= 0xEF; }

uint32_t Be16(const uint8_t* p) { return uint32_t(p[0]) << 8 | p[1]; }

// What the headers before the scan declared, as far as the checks need it.
struct Headers {
    bool frame = false;  // SOF0 seen
    int32_t width = 0, height = 0;
    std::array<uint8_t, 3> ids{}, quantTables{};
    // The most blocks across and down of any component in a unit of the scan (an MCU), and the
    // blocks the unit holds.
    uint32_t mostAcross = 1, mostDown = 1, blocksPerUnit = 3;
    std::array<bool, 4> quant{};        // quantisation tables defined
    std::array<bool, 2> dc{}, ac{};     // Huffman tables defined (baseline: two of each)
    uint32_t restartInterval = 0;
};

bool ReadQuantisation(const uint8_t* p, size_t size, Headers& h) {
    while (size > 0) {
        // Baseline: 8-bit steps only.
        if ((p[0] >> 4) != 0 || (p[0] & 15) > 3 || size < 65) return false;
        h.quant[p[0] & 15] = true;
        p += 65;
        size -= 65;
    }
    return true;
}

// Each table's code lengths must make a code that a decoder can build: no length holds more
// codes than are left for it, and the code of all ones stays free.
bool ReadHuffman(const uint8_t* p, size_t size, Headers& h) {
    while (size > 0) {
        if (size < 17) return false;
        const uint8_t kind = p[0] >> 4, slot = p[0] & 15;
        if (kind > 1 || slot > 1) return false;
        uint32_t symbols = 0, code = 0;
        for (int length = 1; length <= 16; ++length) {
            code += p[length];
            symbols += p[length];
            if (code >= (1u << length)) return false;
            code <<= 1;
        }
        if (symbols == 0 || symbols > 256 || size < 17 + symbols) return false;
        // The size categories of DC differences of 8-bit samples go to 11.
        for (uint32_t k = 0; kind == 0 && k < symbols; ++k)
            if (p[17 + k] > 11) return false;
        (kind == 0 ? h.dc : h.ac)[slot] = true;
        p += 17 + symbols;
        size -= 17 + symbols;
    }
    return true;
}

// The chroma is sampled as often as the luma, or half as often across, or across and down
// (4:4:4, 4:2:2, 4:2:0), in the factors of any scale that encoders write (ffmpeg writes 4:4:4 as
// 1 x 2 for every component): both chroma components alike, each factor 1 to 4.
bool SampledAsMotionJpeg(const uint8_t luma[2], const uint8_t chroma[2]) {
    for (int side = 0; side < 2; ++side)
        if (luma[side] < 1 || luma[side] > 4 || chroma[side] < 1 || chroma[side] > 4) return false;
    const bool sameAcross = luma[0] == chroma[0], halfAcross = luma[0] == 2 * chroma[0];
    const bool sameDown = luma[1] == chroma[1], halfDown = luma[1] == 2 * chroma[1];
    return (sameAcross && sameDown) || (halfAcross && sameDown) || (halfAcross && halfDown);
}

bool ReadFrameHeader(const uint8_t* p, size_t size, Headers& h) {
    if (h.frame || size != 6 + 3 * 3 || p[0] != 8 || p[5] != 3) return false;
    h.height = int32_t(Be16(p + 1));
    h.width = int32_t(Be16(p + 3));
    // A height to come later (DNL) is refused, and so is a picture over the picture limit.
    if (h.width == 0 || h.height == 0 || int64_t(h.width) * h.height > gdi::kMaxBitmapPixels)
        return false;
    uint8_t factors[3][2];
    for (int c = 0; c < 3; ++c) {
        const uint8_t* component = p + 6 + 3 * c;
        h.ids[c] = component[0];
        factors[c][0] = component[1] >> 4;
        factors[c][1] = component[1] & 15;
        h.quantTables[c] = component[2];
        if (h.quantTables[c] > 3) return false;
    }
    if (factors[1][0] != factors[2][0] || factors[1][1] != factors[2][1] ||
        !SampledAsMotionJpeg(factors[0], factors[1]))
        return false;
    h.mostAcross = std::max(factors[0][0], factors[1][0]);
    h.mostDown = std::max(factors[0][1], factors[1][1]);
    h.blocksPerUnit = factors[0][0] * factors[0][1] + 2 * factors[1][0] * factors[1][1];
    if (h.ids[0] == h.ids[1] || h.ids[0] == h.ids[2] || h.ids[1] == h.ids[2]) return false;
    // Components named R, G and B hold RGB, not YCbCr.
    if (h.ids[0] == 'R' && h.ids[1] == 'G' && h.ids[2] == 'B') return false;
    h.frame = true;
    return true;
}

// One scan of the frame's three components in order, over tables that are all defined.
bool ReadScanHeader(const uint8_t* p, size_t size, const Headers& h) {
    if (!h.frame || size != 1 + 3 * 2 + 3 || p[0] != 3) return false;
    for (int c = 0; c < 3; ++c) {
        const uint8_t id = p[1 + 2 * c], dc = p[2 + 2 * c] >> 4, ac = p[2 + 2 * c] & 15;
        if (id != h.ids[c] || dc > 1 || ac > 1 || !h.dc[dc] || !h.ac[ac] ||
            !h.quant[h.quantTables[c]])
            return false;
    }
    return p[7] == 0 && p[8] == 63 && p[9] == 0;  // the whole spectrum, no successive steps
}

// The entropy-coded data from `from` on: its end (the position of its EOI marker), or 0 when
// it holds another marker, its restart markers are out of turn or not as many as the interval
// gives, or the data ends first.
size_t ScanEnd(const uint8_t* data, size_t size, size_t from, const Headers& h) {
    uint32_t restarts = 0;
    for (size_t pos = from; pos + 1 < size; ++pos) {
        const auto* marker = static_cast<const uint8_t*>(std::memchr(data + pos, 0xFF, size - 1 - pos));
        if (marker == nullptr) return 0;
        pos = size_t(marker - data);
        const uint8_t next = data[pos + 1];
        if (next == 0x00 || next == 0xFF) continue;  // a stuffed byte, or fill before a marker
        if (next >= kFirstRst && next <= kLastRst) {
            if (h.restartInterval == 0 || next != kFirstRst + restarts % 8) return 0;
            ++restarts;
            ++pos;
            continue;
        }
        if (next != kEoi) return 0;
        const uint64_t across = (uint64_t(h.width) + 8 * h.mostAcross - 1) / (8 * h.mostAcross);
        const uint64_t down = (uint64_t(h.height) + 8 * h.mostDown - 1) / (8 * h.mostDown);
        const uint64_t units = across * down;
        if (h.restartInterval > 0 && restarts != (units - 1) / h.restartInterval) return 0;
        // Every block takes two bits at least (its DC code and its end-of-block code): data
        // too short for the frame's blocks was cut.
        if ((pos - from) * 8 < units * h.blocksPerUnit * 2) return 0;
        return pos;
    }
    return 0;
}

// Takes the frame of the JPEG data in `data`, in place: the segments kept and the scan are
// moved down over the segments left out (every byte is read before it can be written over).
bool TakeFrame(std::vector<uint8_t> data, JpegFrame* frame) {
    const size_t size = data.size();
    uint8_t* const bytes = data.data();
    if (size < 4 || bytes[0] != 0xFF || bytes[1] != kSoi) return false;
    Headers h;
    size_t kept = 2;  // what the frame holds so far, at the start of `data`
    const auto keep = [&](size_t from, size_t count) {
        std::memmove(bytes + kept, bytes + from, count);
        kept += count;
    };
    size_t pos = 2;
    for (;;) {
        if (pos >= size || bytes[pos] != 0xFF) return false;
        while (pos < size && bytes[pos] == 0xFF) ++pos;  // fill bytes before a marker
        if (pos + 2 >= size) return false;
        const uint8_t marker = bytes[pos];
        const size_t segment = pos - 1;  // its 0xFF
        const size_t length = Be16(bytes + pos + 1);
        if (length < 2 || length > size - pos - 1) return false;
        const uint8_t* payload = bytes + pos + 3;
        const size_t payloadSize = length - 2;
        bool valid = true;
        switch (marker) {
        case kDqt: valid = ReadQuantisation(payload, payloadSize, h); break;
        case kDht: valid = ReadHuffman(payload, payloadSize, h); break;
        case kSof0: valid = ReadFrameHeader(payload, payloadSize, h); break;
        case kDri:
            if (payloadSize != 2) return false;
            h.restartInterval = Be16(payload);
            break;
        case kSos: {
            if (!ReadScanHeader(payload, payloadSize, h)) return false;
            const size_t end = ScanEnd(bytes, size, pos + 1 + length, h);
            if (end == 0) return false;
            keep(segment, end + 2 - segment);  // the scan's header, its data and EOI
            data.resize(kept);
            frame->width = h.width;
            frame->height = h.height;
            frame->bytes = std::move(data);
            return true;
        }
        case kAdobe:
            // Its colour transform may say RGB or YCCK: such a picture is decoded.
            if (payloadSize >= 5 && std::memcmp(payload, "Adobe", 5) == 0) return false;
            [[fallthrough]];
        default:
            if (!IsApplication(marker) && marker != kComment) return false;
            pos += 1 + length;
            continue;
        }
        if (!valid) return false;
        keep(segment, 2 + length);
        pos += 1 + length;
    }
}

}  // namespace

bool JpegFrameOf(const uint8_t* data, size_t size, JpegFrame* frame) {
    return TakeFrame(std::vector<uint8_t>(data, data + size), frame);
}

bool ReadJpegFrame(const QString& path, JpegFrame* frame) {
    QString reason;
    const std::unique_ptr<PictureSource> source = PictureSource::OpenFile(path, &reason);
    if (!source) return false;
    const int64_t size = source->Size();
    if (size <= 0 || size > PictureSource::MostBytesFor(gdi::kMaxBitmapPixels)) return false;
    std::vector<uint8_t> data(static_cast<size_t>(size));
    if (source->ReadAt(0, data.data(), size) != size) return false;
    return TakeFrame(std::move(data), frame);
}

}  // namespace platform::picture
