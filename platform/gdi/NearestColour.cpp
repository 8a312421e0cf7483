// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gdi/NearestColour.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <list>

namespace platform::gdi {

namespace {

// Finds nearest palette entries, either by scanning a whole table or through a matcher that
// remembers its answers. A matcher joins the cells for one table with the path picked for the
// processor, and MapRow feeds that path in bounded runs. For keeps recent matchers per thread,
// because mapping changes their cells.
template <class Entry>
uint32_t Scan(const Entry* entries, uint32_t count, int32_t r, int32_t g, int32_t b,
              uint8_t Entry::*red, uint8_t Entry::*green, uint8_t Entry::*blue) {
    using nearest::Square;
    uint32_t best = 0;
    int32_t bestDistance = INT32_MAX;
    for (uint32_t i = 0; i < count; ++i) {
        const int32_t d = Square(r - entries[i].*red) + Square(g - entries[i].*green) +
                          Square(b - entries[i].*blue);
        // Strictly less keeps the lowest index on a tie. The largest distance is 3 * 255 * 255 =
        // 195075, so the first entry always replaces INT32_MAX.
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
            if (d == 0) break;
        }
    }
    return best;
}

}  // namespace

nearest::Path* nearest::StartPath(Cells& cells, simd::InstructionSet widest) {
    const Paths& paths =
        simd::Choose(widest, simd::PathTables<Paths>{&kPlainPaths, &kAvx2Paths, &kAvx512Paths});
    return paths.start(cells, simd::Usable(widest));
}

nearest::Path::Path() = default;
nearest::Path::~Path() = default;

// A COLORREF has red in its low byte, so 0x0000FF is red here but blue in the RGBQUAD overload.
uint32_t NearestIndexByScan(const PALETTEENTRY* entries, uint32_t count, COLORREF colour) {
    return Scan(entries, count, colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF,
                &PALETTEENTRY::peRed, &PALETTEENTRY::peGreen, &PALETTEENTRY::peBlue);
}

uint32_t NearestIndexByScan(const RGBQUAD* entries, uint32_t count, uint32_t colour) {
    return Scan(entries, count, (colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF,
                &RGBQUAD::rgbRed, &RGBQUAD::rgbGreen, &RGBQUAD::rgbBlue);
}

// The path keeps a reference to cells_, so cells_ must be declared first, to be built before it
// and destroyed after it.
NearestColour::NearestColour(const RGBQUAD* table, simd::InstructionSet widest)
    : cells_(table), path_(nearest::StartPath(cells_, widest)) {}

NearestColour::~NearestColour() = default;

std::shared_ptr<NearestColour> NearestColour::For(const RGBQUAD* table) {
    thread_local std::list<std::shared_ptr<NearestColour>> recent;
    constexpr size_t kKept = 2;
    for (auto it = recent.begin(); it != recent.end(); ++it) {
        if (std::memcmp((*it)->cells_.Table(), table, 256 * sizeof(RGBQUAD)) == 0) {
            recent.splice(recent.begin(), recent, it);
            return recent.front();
        }
    }
    recent.push_front(std::make_shared<NearestColour>(table));
    // A third table drops the least recently used matcher; callers still holding its shared_ptr
    // keep it alive.
    if (recent.size() > kKept) recent.pop_back();
    return recent.front();
}

uint8_t NearestColour::Index(uint32_t colour) {
    uint8_t index;
    MapRow(&colour, &index, 1);
    return index;
}

void NearestColour::MapRow(const uint32_t* colours, uint8_t* indices, int32_t count) {
    for (int32_t at = 0; at < count; at += nearest::kRun) {
        const int32_t run = std::min(count - at, nearest::kRun);
        // Room is made before the run because the AVX2 path fetches its table pointers once and
        // keeps them while Lookup fills cells.
        cells_.MakeRoomFor(run);
        path_->MapRun(colours + at, indices + at, run);
    }
}

}  // namespace platform::gdi
