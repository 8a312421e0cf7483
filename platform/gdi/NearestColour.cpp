#include "platform/gdi/NearestColour.h"

#include "platform/gdi/NearestColourVectors.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <list>

namespace platform::gdi {

namespace {

using nearest::CellOf;
using nearest::PlaceInCell;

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

// The values [lo, hi] of one axis, and a box of colours made of three of them.
struct Range {
    int32_t lo, hi;
};
struct Box {
    Range r, g, b;
};

// Nearest and farthest squared distance from value v to the range.
inline int32_t NearAxis(int32_t v, Range range) {
    return v < range.lo ? Square(range.lo - v) : v > range.hi ? Square(v - range.hi) : 0;
}
inline int32_t FarAxis(int32_t v, Range range) {
    return std::max(Square(v - range.lo), Square(v - range.hi));
}

// The entries among `distinct` that can be nearest to some colour of the box, in index order:
// an entry whose closest possible distance to the box exceeds another entry's farthest possible
// distance never wins there.
int CandidatesIn(const Box& box, const RGBQUAD* table, const std::vector<uint8_t>& distinct,
                 uint8_t* candidates) {
    auto far = [&](const RGBQUAD& q) {
        return FarAxis(q.rgbRed, box.r) + FarAxis(q.rgbGreen, box.g) + FarAxis(q.rgbBlue, box.b);
    };
    auto near = [&](const RGBQUAD& q) {
        return NearAxis(q.rgbRed, box.r) + NearAxis(q.rgbGreen, box.g) + NearAxis(q.rgbBlue, box.b);
    };
    int32_t bound = INT32_MAX;
    for (uint8_t e : distinct) bound = std::min(bound, far(table[e]));
    int count = 0;
    for (uint8_t e : distinct)
        if (near(table[e]) <= bound) candidates[count++] = e;
    return count;
}

// Whether entry a is nearer than entry e to every colour of the box, or as near and earlier.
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

NearestColour::Vectors Supported() {
    if (nearest::HasAvx512()) return NearestColour::Vectors::Avx512;
    if (nearest::HasAvx2()) return NearestColour::Vectors::Avx2;
    return NearestColour::Vectors::None;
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

NearestColour::NearestColour(const RGBQUAD* table, Vectors widest)
    : vectors_(std::min(widest, Supported())) {
    std::memcpy(table_, table, sizeof(table_));
    // A repeated colour can never beat its first occurrence.
    for (int i = 0; i < 256; ++i) {
        const bool repeated = std::any_of(distinct_.begin(), distinct_.end(), [&](uint8_t j) {
            return std::memcmp(&table_[j], &table_[i], 3) == 0;
        });
        if (!repeated) distinct_.push_back(uint8_t(i));
    }
    if (vectors_ == Vectors::Avx512) {
        FillCoarse();
        run_ = std::make_unique<Run>();
        if (nearest::HasAvx512Vnni() && distinct_.size() <= size_t(nearest::FewEntries::kMost)) {
            few_ = std::make_unique<nearest::FewEntries>();
            for (uint8_t e : distinct_) {
                const RGBQUAD& q = table_[e];
                auto weight = [](uint8_t v) { return uint32_t(uint8_t(v - 128)); };
                few_->weights[few_->count] = weight(q.rgbBlue) | weight(q.rgbGreen) << 8 | weight(q.rgbRed) << 16;
                few_->bias[few_->count] = -(Square(q.rgbRed) + Square(q.rgbGreen) + Square(q.rgbBlue));
                few_->index[few_->count] = e;
                ++few_->count;
            }
            return;  // no cells needed
        }
    }
    // Vector look-ups read four bytes for each answer and keep the first: hence the room past
    // the end. Blocks are written as they are filled, so their memory is left as it comes.
    answers_.reset(new uint8_t[size_t(kBlocks) * kCellColours + 4]);
    // Vector look-ups of block numbers also read two bytes past the last.
    cellBlock_.assign(kCells + 1, kUnfilled);
}

void NearestColour::FillCoarse() {
    int answers[2][kCoarseCells];
    uint32_t uses[256] = {};
    for (int grid = 0; grid < 2; ++grid) {
        // Cell k of an axis holds the values v with min((v + shift) >> 5, 7) == k.
        const int32_t shift = grid * 16;
        auto axis = [&](uint32_t k) {
            return Range{k == 0 ? 0 : int32_t(k) * 32 - shift, k == 7 ? 255 : int32_t(k) * 32 + 31 - shift};
        };
        for (uint32_t cell = 0; cell < kCoarseCells; ++cell) {
            const Box box{axis(cell >> 6), axis((cell >> 3) & 7), axis(cell & 7)};
            uint8_t candidates[256];
            const int count = CandidatesIn(box, table_, distinct_, candidates);
            // The only entry that could win throughout is the one nearest to any colour of the box.
            const auto first = uint8_t(NearestIndexByScan(table_, 256, uint32_t(box.r.lo << 16 | box.g.lo << 8 | box.b.lo)));
            const bool sole = std::all_of(candidates, candidates + count, [&](uint8_t e) {
                return e == first || WinsThroughout(table_[first], table_[e], first < e, box);
            });
            answers[grid][cell] = sole ? first : -1;
            if (sole) ++uses[first];
        }
    }
    // The least used entry marks the mixed cells; the cells it wins throughout go the long way.
    coarseMixed_ = uint8_t(std::min_element(uses, uses + 256) - uses);
    for (int grid = 0; grid < 2; ++grid)
        for (uint32_t cell = 0; cell < kCoarseCells; ++cell)
            coarse_[grid][cell] = answers[grid][cell] < 0 ? coarseMixed_ : uint8_t(answers[grid][cell]);
}

void NearestColour::FillCell(uint32_t cell) {
    const int32_t rLo = int32_t(cell >> 12) * 4, gLo = int32_t((cell >> 6) & 63) * 4,
                  bLo = int32_t(cell & 63) * 4;
    uint8_t candidates[256];
    const int count = CandidatesIn(Box{{rLo, rLo + 3}, {gLo, gLo + 3}, {bLo, bLo + 3}}, table_, distinct_, candidates);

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
    cellBlock_[cell] = nextBlock_++;
}

void NearestColour::EmptyCells() {
    std::fill(cellBlock_.begin(), cellBlock_.end(), kUnfilled);
    nextBlock_ = 256;
}

void NearestColour::FillCellsOf(const uint32_t* colours, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t cell = CellOf(colours[i]);
        if (cellBlock_[cell] == kUnfilled) FillCell(cell);
    }
}

std::shared_ptr<NearestColour> NearestColour::For(const RGBQUAD* table) {
    thread_local std::list<std::shared_ptr<NearestColour>> recent;
    constexpr size_t kKept = 2;
    for (auto it = recent.begin(); it != recent.end(); ++it) {
        if (std::memcmp((*it)->table_, table, sizeof((*it)->table_)) == 0) {
            recent.splice(recent.begin(), recent, it);
            return recent.front();
        }
    }
    recent.push_front(std::make_shared<NearestColour>(table));
    if (recent.size() > kKept) recent.pop_back();
    return recent.front();
}

uint8_t NearestColour::Index(uint32_t colour) {
    uint8_t index;
    MapRow(&colour, &index, 1);
    return index;
}

void NearestColour::MapRow(const uint32_t* colours, uint8_t* indices, int32_t count) {
    for (int32_t at = 0; at < count; at += kCoarseRun) {
        // A run fills at most one cell a colour, and its block numbers stay valid throughout.
        const int32_t run = std::min(count - at, kCoarseRun);
        if (nextBlock_ + uint32_t(run) > kBlocks) EmptyCells();
        if (vectors_ == Vectors::Avx512)
            MapRunAvx512(colours + at, indices + at, run);
        else
            MapByCells(colours + at, indices + at, run);
    }
}

void NearestColour::MapRunAvx512(const uint32_t* colours, uint8_t* indices, int32_t count) {
    Run& run = *run_;
    const int32_t pendingCount = nearest::MapCoarseAvx512(coarse_[0], coarseMixed_, colours, indices, count,
                                                          run.pending, run.pendingPlaces);
    if (pendingCount == 0) return;
    // The next steps take whole vectors of sixteen colours: the last one is repeated to fill them.
    const int32_t padded = (pendingCount + 15) & ~15;
    std::fill(run.pending + pendingCount, run.pending + padded, run.pending[pendingCount - 1]);
    if (few_ != nullptr) {
        nearest::NearestOfFewAvx512(*few_, run.pending, run.pendingIndices, padded);
        nearest::SpreadAvx512(run.pendingIndices, run.pendingPlaces, indices, count);
        return;
    }
    std::fill_n(run.ownPlaces, (padded + 63) / 64, 0);
    int32_t ownCount = 0;
    for (int32_t at = 0; (at = nearest::MapCellsAvx512(cellBlock_.data(), run.pending, run.pendingIndices, at,
                                                        padded, run.blockPlaces, run.ownPlaces, &ownCount)) < padded;)
        FillCellsOf(run.pending + at, 16);
    if (ownCount > 0) {
        nearest::GatherAnswersAvx512(answers_.get(), run.blockPlaces, ownCount, run.blockAnswers);
        nearest::SpreadAvx512(run.blockAnswers, run.ownPlaces, run.pendingIndices, padded);
    }
    nearest::SpreadAvx512(run.pendingIndices, run.pendingPlaces, indices, count);
}

void NearestColour::MapByCells(const uint32_t* colours, uint8_t* indices, int32_t count) {
    const uint8_t* answers = answers_.get();
    const uint16_t* cellBlock = cellBlock_.data();
    for (int32_t i = 0; i < count; ++i) {
        if (vectors_ == Vectors::Avx2) {
            // Neighbouring rows are alike: the last row's mix of groups chooses the loop for this
            // one. Over three quarters within one cell: SameCell; else over a quarter needing the
            // second look-up: Always; else Branch.
            nearest::GroupCounts counts;
            const int32_t done = nearest::MapGroupsAvx2(nearest::GroupLoop(groupLoop_), cellBlock, answers,
                                                        colours + i, indices + i, count - i, &counts);
            const int32_t groups = done / 8;
            if (groups >= 8) {
                groupLoop_ = uint8_t(counts.oneCell * 4 > groups * 3 ? nearest::GroupLoop::SameCell
                                     : counts.own * 4 > groups      ? nearest::GroupLoop::Always
                                                                    : nearest::GroupLoop::Branch);
            }
            i += done;
            if (i == count) break;
        }
        // One colour at a time: the row's tail, and a colour whose cell is not yet filled.
        const uint32_t c = colours[i];
        const uint32_t cell = CellOf(c);
        if (cellBlock[cell] == kUnfilled) FillCell(cell);
        indices[i] = answers[size_t(cellBlock[cell]) * kCellColours + PlaceInCell(c)];
    }
}

}  // namespace platform::gdi
