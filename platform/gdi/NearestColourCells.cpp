// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gdi/NearestColourCells.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace platform::gdi::nearest {

namespace {

// Nearest and farthest squared distance from value v to the range.
inline int32_t NearAxis(int32_t v, Range range) {
    return v < range.lo ? Square(range.lo - v) : v > range.hi ? Square(v - range.hi) : 0;
}
inline int32_t FarAxis(int32_t v, Range range) {
    return std::max(Square(v - range.lo), Square(v - range.hi));
}

}  // namespace

int CandidatesIn(const Box& box, const RGBQUAD* table, const uint8_t* distinct, int distinctCount,
                 uint8_t* candidates) {
    auto far = [&](const RGBQUAD& q) {
        return FarAxis(q.rgbRed, box.r) + FarAxis(q.rgbGreen, box.g) + FarAxis(q.rgbBlue, box.b);
    };
    auto near = [&](const RGBQUAD& q) {
        return NearAxis(q.rgbRed, box.r) + NearAxis(q.rgbGreen, box.g) + NearAxis(q.rgbBlue, box.b);
    };
    int32_t bound = INT32_MAX;
    for (int i = 0; i < distinctCount; ++i) bound = std::min(bound, far(table[distinct[i]]));
    int count = 0;
    for (int i = 0; i < distinctCount; ++i)
        if (near(table[distinct[i]]) <= bound) candidates[count++] = distinct[i];
    return count;
}

// The difference of the two squared distances is linear in the colour, so its largest value
// over the box lies at a corner, found axis by axis.
bool WinsThroughout(const RGBQUAD& a, const RGBQUAD& e, bool aIsEarlier, const Box& box) {
    auto largest = [](int32_t av, int32_t ev, Range range) {
        auto difference = [&](int32_t v) { return Square(v - av) - Square(v - ev); };
        return std::max(difference(range.lo), difference(range.hi));
    };
    const int32_t worst = largest(a.rgbRed, e.rgbRed, box.r) + largest(a.rgbGreen, e.rgbGreen, box.g) +
                          largest(a.rgbBlue, e.rgbBlue, box.b);
    return worst < 0 || (worst == 0 && aIsEarlier);
}

Cells::Cells(const RGBQUAD* table) {
    std::memcpy(table_, table, sizeof(table_));
    // A repeated colour can never beat its first occurrence.
    for (int i = 0; i < 256; ++i) {
        const bool repeated = std::any_of(distinct_.begin(), distinct_.end(), [&](uint8_t j) {
            return std::memcmp(&table_[j], &table_[i], 3) == 0;
        });
        if (!repeated) distinct_.push_back(uint8_t(i));
    }
}

const RGBQUAD* Cells::Table() const { return table_; }
const uint8_t* Cells::Distinct() const { return distinct_.data(); }
int Cells::DistinctCount() const { return int(distinct_.size()); }
const uint16_t* Cells::CellBlocks() const { return cellBlock_.data(); }
const uint8_t* Cells::Answers() const { return answers_.get(); }

void Cells::Allocate() {
    // Vector look-ups read four bytes for each answer and keep the first: hence the room past
    // the end. Blocks are written as they are filled, so their memory is left as it comes.
    answers_.reset(new uint8_t[size_t(kBlocks) * kCellColours + 4]);
    // Vector look-ups of block numbers also read two bytes past the last.
    cellBlock_.assign(kCells + 1, kUnfilled);
}

void Cells::MakeRoomFor(int32_t count) {
    if (nextBlock_ + uint32_t(count) <= kBlocks) return;
    std::fill(cellBlock_.begin(), cellBlock_.end(), kUnfilled);
    nextBlock_ = 256;
}

void Cells::Fill(uint32_t cell) {
    const int32_t rLo = int32_t(cell >> 12) * 4, gLo = int32_t((cell >> 6) & 63) * 4,
                  bLo = int32_t(cell & 63) * 4;
    uint8_t candidates[256];
    const int count = CandidatesIn(Box{{rLo, rLo + 3}, {gLo, gLo + 3}, {bLo, bLo + 3}}, table_, distinct_.data(),
                                   DistinctCount(), candidates);

    uint8_t* answers = answers_.get() + size_t(nextBlock_) * kCellColours;
    if (count == 1) {
        std::memset(answers, candidates[0], kCellColours);
    } else {
        for (uint32_t place = 0; place < kCellColours; ++place) {
            const int32_t r = rLo + int32_t(place >> 4), g = gLo + int32_t((place >> 2) & 3),
                          b = bLo + int32_t(place & 3);
            int32_t bestDistance = INT32_MAX;
            uint8_t best = candidates[0];
            for (int i = 0; i < count; ++i) {  // candidates are in index order: ties keep the first
                const RGBQUAD& q = table_[candidates[i]];
                const int32_t d = Square(r - q.rgbRed) + Square(g - q.rgbGreen) + Square(b - q.rgbBlue);
                if (d < bestDistance) {
                    bestDistance = d;
                    best = candidates[i];
                }
            }
            answers[place] = best;
        }
    }
    // A cell with one answer throughout shares that answer's block.
    if (std::all_of(answers, answers + kCellColours, [&](uint8_t a) { return a == answers[0]; })) {
        const uint8_t index = answers[0];
        if (!sharedFilled_[index]) {
            std::memset(answers_.get() + size_t(index) * kCellColours, index, kCellColours);
            sharedFilled_[index] = true;
        }
        cellBlock_[cell] = index;
        return;
    }
    cellBlock_[cell] = uint16_t(nextBlock_++);
}

void Cells::FillCellsOf(const uint32_t* colours, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t cell = CellOf(colours[i]);
        if (cellBlock_[cell] == kUnfilled) Fill(cell);
    }
}

uint8_t Cells::Lookup(uint32_t colour) {
    const uint32_t cell = CellOf(colour);
    if (cellBlock_[cell] == kUnfilled) Fill(cell);
    return answers_[size_t(cellBlock_[cell]) * kCellColours + PlaceInCell(colour)];
}

}  // namespace platform::gdi::nearest
