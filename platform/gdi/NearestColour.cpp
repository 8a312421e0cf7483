#include "platform/gdi/NearestColour.h"

#include <algorithm>
#include <cstring>
#include <list>
#include <mutex>

namespace platform::gdi {

namespace {

constexpr int kCellBits = 5;
constexpr int kCellsPerAxis = 1 << kCellBits;
constexpr int kCellSize = 256 / kCellsPerAxis;

inline uint32_t CellOf(uint32_t c) {
    return ((c >> 9) & 0x7C00) | ((c >> 6) & 0x3E0) | ((c >> 3) & 0x1F);
}

inline int32_t Square(int32_t v) { return v * v; }

template <class Entry>
uint32_t Scan(const Entry* entries, uint32_t count, int32_t r, int32_t g, int32_t b,
              uint8_t Entry::*red, uint8_t Entry::*green, uint8_t Entry::*blue) {
    uint32_t best = 0;
    int32_t bestDistance = INT32_MAX;
    for (uint32_t i = 0; i < count; ++i) {
        const int32_t d = Square(r - entries[i].*red) + Square(g - entries[i].*green) +
                          Square(b - entries[i].*blue);
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
            if (d == 0) break;
        }
    }
    return best;
}

}  // namespace

uint32_t NearestIndexByScan(const PALETTEENTRY* entries, uint32_t count, COLORREF colour) {
    return Scan(entries, count, colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF,
                &PALETTEENTRY::peRed, &PALETTEENTRY::peGreen, &PALETTEENTRY::peBlue);
}

uint32_t NearestIndexByScan(const RGBQUAD* entries, uint32_t count, uint32_t colour) {
    return Scan(entries, count, (colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF,
                &RGBQUAD::rgbRed, &RGBQUAD::rgbGreen, &RGBQUAD::rgbBlue);
}

NearestColour::NearestColour(const RGBQUAD* table) : cells_(size_t(1) << (3 * kCellBits)) {
    std::memcpy(table_, table, sizeof(table_));

    // A repeated colour can never beat its first occurrence.
    std::vector<uint8_t> distinct;
    for (int i = 0; i < 256; ++i) {
        bool repeated = false;
        for (uint8_t j : distinct) {
            if (std::memcmp(&table_[j], &table_[i], 3) == 0) {
                repeated = true;
                break;
            }
        }
        if (!repeated) distinct.push_back(uint8_t(i));
    }
    const size_t n = distinct.size();

    // Per axis and cell: each entry's nearest and farthest squared distance along that axis.
    std::vector<int32_t> nearAxis[3], farAxis[3];
    for (int axis = 0; axis < 3; ++axis) {
        nearAxis[axis].resize(kCellsPerAxis * n);
        farAxis[axis].resize(kCellsPerAxis * n);
        for (int c = 0; c < kCellsPerAxis; ++c) {
            const int32_t lo = c * kCellSize, hi = lo + kCellSize - 1;
            for (size_t e = 0; e < n; ++e) {
                const RGBQUAD& q = table_[distinct[e]];
                const int32_t v = axis == 0 ? q.rgbRed : axis == 1 ? q.rgbGreen : q.rgbBlue;
                nearAxis[axis][c * n + e] = v < lo ? Square(lo - v) : v > hi ? Square(v - hi) : 0;
                farAxis[axis][c * n + e] = std::max(Square(v - lo), Square(v - hi));
            }
        }
    }

    std::vector<int32_t> nearest(n);
    for (int rc = 0; rc < kCellsPerAxis; ++rc) {
        for (int gc = 0; gc < kCellsPerAxis; ++gc) {
            for (int bc = 0; bc < kCellsPerAxis; ++bc) {
                const int32_t* nr = &nearAxis[0][rc * n];
                const int32_t* ng = &nearAxis[1][gc * n];
                const int32_t* nb = &nearAxis[2][bc * n];
                const int32_t* fr = &farAxis[0][rc * n];
                const int32_t* fg = &farAxis[1][gc * n];
                const int32_t* fb = &farAxis[2][bc * n];
                int32_t bound = INT32_MAX;
                for (size_t e = 0; e < n; ++e) {
                    nearest[e] = nr[e] + ng[e] + nb[e];
                    bound = std::min(bound, fr[e] + fg[e] + fb[e]);
                }
                const uint32_t first = uint32_t(candidates_.size());
                for (size_t e = 0; e < n; ++e) {
                    if (nearest[e] <= bound) candidates_.push_back(distinct[e]);
                }
                const uint32_t count = uint32_t(candidates_.size()) - first;
                cells_[(rc << (2 * kCellBits)) | (gc << kCellBits) | bc] =
                    (first << 8) | (count - 1);
            }
        }
    }
}

std::shared_ptr<const NearestColour> NearestColour::For(const RGBQUAD* table) {
    struct Cache {
        std::mutex mutex;
        std::list<std::shared_ptr<const NearestColour>> recent;
    };
    static Cache cache;
    constexpr size_t kKept = 4;

    std::lock_guard lock(cache.mutex);
    for (auto it = cache.recent.begin(); it != cache.recent.end(); ++it) {
        if (std::memcmp((*it)->table_, table, sizeof((*it)->table_)) == 0) {
            cache.recent.splice(cache.recent.begin(), cache.recent, it);
            return cache.recent.front();
        }
    }
    cache.recent.push_front(std::make_shared<const NearestColour>(table));
    if (cache.recent.size() > kKept) cache.recent.pop_back();
    return cache.recent.front();
}

uint8_t NearestColour::Search(uint32_t colour, uint32_t cell) const {
    const uint32_t first = cell >> 8, count = (cell & 0xFF) + 1;
    const int32_t r = (colour >> 16) & 0xFF, g = (colour >> 8) & 0xFF, b = colour & 0xFF;
    uint8_t best = candidates_[first];
    int32_t bestDistance = INT32_MAX;
    for (uint32_t i = first; i < first + count; ++i) {
        const RGBQUAD& q = table_[candidates_[i]];
        const int32_t d = Square(r - q.rgbRed) + Square(g - q.rgbGreen) + Square(b - q.rgbBlue);
        if (d < bestDistance) {
            bestDistance = d;
            best = candidates_[i];
        }
    }
    return best;
}

uint8_t NearestColour::Index(uint32_t colour) const {
    const uint32_t cell = cells_[CellOf(colour)];
    return (cell & 0xFF) == 0 ? candidates_[cell >> 8] : Search(colour, cell);
}

void NearestColour::MapRow(const uint32_t* colours, uint8_t* indices, int32_t count) const {
    uint32_t lastColour = 0;
    uint8_t lastIndex = Index(0);
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t c = colours[i] & 0xFFFFFF;
        if (c != lastColour) {
            lastColour = c;
            const uint32_t cell = cells_[CellOf(c)];
            lastIndex = (cell & 0xFF) == 0 ? candidates_[cell >> 8] : Search(c, cell);
        }
        indices[i] = lastIndex;
    }
}

}  // namespace platform::gdi
