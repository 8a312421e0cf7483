#include "platform/gdi/NearestColour.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <list>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace platform::gdi {

namespace {

constexpr uint32_t kCells = 32 * 32 * 32;
constexpr uint32_t kCellColours = 8 * 8 * 8;

inline uint32_t CellOf(uint32_t c) {
    return ((c >> 9) & 0x7C00) | ((c >> 6) & 0x3E0) | ((c >> 3) & 0x1F);
}
inline uint32_t PlaceInCell(uint32_t c) {
    return ((c >> 10) & 0x1C0) | ((c >> 5) & 0x38) | (c & 7);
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

// Nearest and farthest squared distance from value v to the range [lo, lo + 7].
inline int32_t NearAxis(int32_t v, int32_t lo) {
    return v < lo ? Square(lo - v) : v > lo + 7 ? Square(v - lo - 7) : 0;
}
inline int32_t FarAxis(int32_t v, int32_t lo) { return std::max(Square(v - lo), Square(v - lo - 7)); }

}  // namespace

uint32_t NearestIndexByScan(const PALETTEENTRY* entries, uint32_t count, COLORREF colour) {
    return Scan(entries, count, colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF,
                &PALETTEENTRY::peRed, &PALETTEENTRY::peGreen, &PALETTEENTRY::peBlue);
}

uint32_t NearestIndexByScan(const RGBQUAD* entries, uint32_t count, uint32_t colour) {
    return Scan(entries, count, (colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF,
                &RGBQUAD::rgbRed, &RGBQUAD::rgbGreen, &RGBQUAD::rgbBlue);
}

NearestColour::NearestColour(const RGBQUAD* table)
    // The vector look-ups read four bytes for each two-byte block number and for each answer,
    // and keep the first: hence the room past the ends. Blocks are written as they are filled,
    // so their memory is left as it comes.
    : answers_(new uint8_t[size_t(256 + kCells) * kCellColours + 4]),
      cellBlock_(kCells + 2, kUnfilled) {
    std::memcpy(table_, table, sizeof(table_));
    // A repeated colour can never beat its first occurrence.
    for (int i = 0; i < 256; ++i) {
        const bool repeated = std::any_of(distinct_.begin(), distinct_.end(), [&](uint8_t j) {
            return std::memcmp(&table_[j], &table_[i], 3) == 0;
        });
        if (!repeated) distinct_.push_back(uint8_t(i));
    }
}

void NearestColour::FillCell(uint32_t cell) {
    const int32_t rLo = int32_t(cell >> 10) * 8, gLo = int32_t((cell >> 5) & 31) * 8,
                  bLo = int32_t(cell & 31) * 8;
    int32_t bound = INT32_MAX;
    for (uint8_t e : distinct_) {
        const RGBQUAD& q = table_[e];
        bound = std::min(bound, FarAxis(q.rgbRed, rLo) + FarAxis(q.rgbGreen, gLo) + FarAxis(q.rgbBlue, bLo));
    }
    uint8_t candidates[256];
    int count = 0;
    for (uint8_t e : distinct_) {
        const RGBQUAD& q = table_[e];
        if (NearAxis(q.rgbRed, rLo) + NearAxis(q.rgbGreen, gLo) + NearAxis(q.rgbBlue, bLo) <= bound)
            candidates[count++] = e;
    }

    uint8_t* answers = answers_.get() + size_t(nextBlock_) * kCellColours;
    if (count == 1) {
        std::memset(answers, candidates[0], kCellColours);
    } else {
        for (uint32_t place = 0; place < kCellColours; ++place) {
            const int32_t r = rLo + int32_t(place >> 6), g = gLo + int32_t((place >> 3) & 7),
                          b = bLo + int32_t(place & 7);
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

namespace {

#if defined(__x86_64__)
// (c >> shift) & mask for eight colours.
__attribute__((target("avx2"))) inline __m256i Bits(__m256i c, int shift, int mask) {
    return _mm256_and_si256(_mm256_srli_epi32(c, shift), _mm256_set1_epi32(mask));
}

// How a group of eight colours is mapped. Branch: the answers are gathered only for groups that
// meet a cell of its own block (elsewhere the block number is the answer); that pays where such
// groups are rare and costs a mispredicted branch where they are common. Always: the answers are
// gathered for every group. SameCell: as Branch, but a group whose colours all lie in one cell
// of a shared block takes its answer from one plain look-up; that pays in smooth pictures.
enum class GroupLoop : uint8_t { Branch, Always, SameCell };  // in the order of kMappers

// Eight colours at a time with AVX2 gathers: the cells' block numbers, then the answers. Stops
// before the first group that meets a cell not yet filled; returns how many colours it mapped,
// and counts the groups that needed the second look-up and those within one cell.
template <GroupLoop Loop>
__attribute__((target("avx2"))) int32_t MapGroupsAvx2(const uint16_t* cellBlock,
                                                     const uint8_t* answers,
                                                     const uint32_t* colours, uint8_t* indices,
                                                     int32_t count, int32_t* ownGroups,
                                                     int32_t* oneCellGroups) {
    const __m256i lowWord = _mm256_set1_epi32(0xFFFF), lastShared = _mm256_set1_epi32(255);
    int32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(colours + i));
        // CellOf, eight at a time.
        const __m256i cell =
            _mm256_or_si256(_mm256_or_si256(Bits(c, 9, 0x7C00), Bits(c, 6, 0x3E0)), Bits(c, 3, 0x1F));
        const __m256i firstCell = _mm256_permutevar8x32_epi32(cell, _mm256_setzero_si256());
        const bool oneCell = _mm256_movemask_epi8(_mm256_cmpeq_epi32(cell, firstCell)) == -1;
        *oneCellGroups += oneCell;
        if (Loop == GroupLoop::SameCell && oneCell) {
            const uint32_t block = cellBlock[uint32_t(_mm256_cvtsi256_si32(cell))];
            if (block < 256) {
                std::memset(indices + i, int(block), 8);
                continue;
            }
        }
        __m256i answer = _mm256_and_si256(
            _mm256_i32gather_epi32(reinterpret_cast<const int*>(cellBlock), cell, 2), lowWord);
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(answer, lowWord)) != 0) break;  // unfilled
        const bool own = _mm256_movemask_epi8(_mm256_cmpgt_epi32(answer, lastShared)) != 0;
        *ownGroups += own;
        if (Loop == GroupLoop::Always || own) {
            // PlaceInCell, eight at a time, within each cell's block.
            const __m256i place =
                _mm256_or_si256(_mm256_or_si256(Bits(c, 10, 0x1C0), Bits(c, 5, 0x38)), Bits(c, 0, 7));
            const __m256i at = _mm256_add_epi32(_mm256_slli_epi32(answer, 9), place);
            answer = _mm256_and_si256(
                _mm256_i32gather_epi32(reinterpret_cast<const int*>(answers), at, 1),
                _mm256_set1_epi32(0xFF));
        }
        const __m256i words = _mm256_packus_epi32(answer, answer);  // within each 128-bit half
        const __m256i bytes = _mm256_packus_epi16(words, words);
        const auto low = uint32_t(_mm256_extract_epi32(bytes, 0));
        const auto high = uint32_t(_mm256_extract_epi32(bytes, 4));
        std::memcpy(indices + i, &low, 4);
        std::memcpy(indices + i + 4, &high, 4);
    }
    return i;
}

const bool kHasAvx2 = __builtin_cpu_supports("avx2");
#endif

}  // namespace

void NearestColour::MapRow(const uint32_t* colours, uint8_t* indices, int32_t count) {
    const uint8_t* answers = answers_.get();
    const uint16_t* cellBlock = cellBlock_.data();
    for (int32_t i = 0; i < count; ++i) {
#if defined(__x86_64__)
        if (kHasAvx2) {
            // Neighbouring rows are alike: the last row's mix of groups chooses the loop for this
            // one. Over three quarters within one cell: SameCell; else over a quarter needing the
            // second look-up: Always; else Branch.
            using GroupMapper = int32_t (*)(const uint16_t*, const uint8_t*, const uint32_t*,
                                            uint8_t*, int32_t, int32_t*, int32_t*);
            static constexpr GroupMapper kMappers[] = {MapGroupsAvx2<GroupLoop::Branch>,
                                                       MapGroupsAvx2<GroupLoop::Always>,
                                                       MapGroupsAvx2<GroupLoop::SameCell>};
            int32_t own = 0, oneCell = 0;
            const int32_t done = kMappers[groupLoop_](cellBlock, answers, colours + i, indices + i,
                                                      count - i, &own, &oneCell);
            const int32_t groups = done / 8;
            if (groups >= 8) {
                groupLoop_ = uint8_t(oneCell * 4 > groups * 3 ? GroupLoop::SameCell
                                     : own * 4 > groups   ? GroupLoop::Always
                                                          : GroupLoop::Branch);
            }
            i += done;
            if (i == count) break;
        }
#endif
        // One colour at a time: the row's tail, and a colour whose cell is not yet filled.
        const uint32_t c = colours[i];
        const uint32_t cell = CellOf(c);
        if (cellBlock[cell] == kUnfilled) FillCell(cell);
        indices[i] = answers[size_t(cellBlock[cell]) * kCellColours + PlaceInCell(c)];
    }
}

}  // namespace platform::gdi
