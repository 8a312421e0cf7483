#pragma once

// Exact nearest-colour matching against a 256-entry colour table: the entry with the smallest
// squared distance in red, green and blue, the lowest index on a tie.
//
// The colour cube is cut into 64 x 64 x 64 cells of 4 x 4 x 4 colours. The first time a colour
// of a cell is asked for, the cell's 64 answers are worked out at once and kept: only the
// entries that can be nearest to some colour of the cell are compared. Every cell names a block
// of 64 answers: block i < 256 holds i throughout and is shared by every cell whose answers are
// all i, which is most cells; the other cells get blocks of their own. A colour costs two table
// look-ups with no branch that depends on it. When the blocks run out (only tables of many
// colours, met by many colours, get there), the cells are emptied and filled again.
//
// With AVX-512, a row is first mapped through two grids of 8 x 8 x 8 coarse cells of about
// 32 x 32 x 32 colours, one shifted by half a cell, whose answers (one entry nearest throughout,
// or "mixed") sit in sixteen registers; only the colours in mixed coarse cells of both grids go
// on to the cells, and only those of cells with their own blocks on to the blocks. Each step
// gathers the colours that need the next one, and the answers are spread back into place. For
// tables of at most 16 distinct colours the colours that the coarse cells leave are not looked
// up but worked out directly, with dot products of bytes.

#include "platform/gdi/Gdi.h"
#include "platform/gdi/NearestColourVectors.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace platform::gdi {

class NearestColour {
public:
    // The widest vector instructions the matcher may use (it uses no more than the processor
    // has). Every width gives the same answers.
    enum class Vectors : uint8_t { None, Avx2, Avx512 };

    explicit NearestColour(const RGBQUAD* table, Vectors widest = Vectors::Avx512);
    NearestColour(const NearestColour&) = delete;
    NearestColour& operator=(const NearestColour&) = delete;

    // The matcher for a 256-entry table. Matchers fill their cells as they are used, so each
    // thread gets its own; the few most recent tables of a thread share one matcher.
    static std::shared_ptr<NearestColour> For(const RGBQUAD* table);

    // `colour` is 0x??RRGGBB (the top byte is ignored).
    uint8_t Index(uint32_t colour);
    void MapRow(const uint32_t* colours, uint8_t* indices, int32_t count);

    static constexpr uint32_t kCells = 64 * 64 * 64;
    static constexpr uint32_t kCellColours = 4 * 4 * 4;
    static constexpr uint16_t kUnfilled = 0xFFFF;
    static constexpr uint32_t kBlocks = kUnfilled;  // block numbers below kUnfilled
    static constexpr uint32_t kCoarseCells = 8 * 8 * 8;
    static constexpr int32_t kCoarseRun = 2048;  // colours mapped through coarse cells at a time

private:
    void FillCoarse();
    void FillCell(uint32_t cell);
    // Forgets every cell, so that their blocks can be used again.
    void EmptyCells();
    // Fills the cells of `count` colours that are not yet filled.
    void FillCellsOf(const uint32_t* colours, int32_t count);
    // Maps colours through the cells and their blocks, filling cells on the way.
    void MapByCells(const uint32_t* colours, uint8_t* indices, int32_t count);
    void MapRunAvx512(const uint32_t* colours, uint8_t* indices, int32_t count);

    Vectors vectors_;
    RGBQUAD table_[256];
    std::vector<uint8_t> distinct_;  // the first entry of each colour, in index order
    // Blocks of 64 answers: the 256 shared ones, then one for each cell that needs its own, in
    // the order the cells were filled. (A matcher that works its colours out directly has none.)
    std::unique_ptr<uint8_t[]> answers_;
    bool sharedFilled_[256] = {};
    uint32_t nextBlock_ = 256;
    std::vector<uint16_t> cellBlock_;  // per cell: its block, or kUnfilled
    uint8_t groupLoop_ = 0;            // how the last row's groups of eight were best mapped

    // Two grids of coarse cells, the second shifted by half a cell (so that on each axis its
    // first cell is half as wide, and its last one half as wide again): for each cell, the entry
    // nearest throughout, or coarseMixed_.
    uint8_t coarse_[2][kCoarseCells];
    uint8_t coarseMixed_ = 0;

    // A run of colours on its way through the coarse cells, the cells and the blocks: the
    // colours of mixed coarse cells and their answers; the places in the blocks of those whose
    // cells have their own, and the answers found there; and, for each, where in the step
    // before they belong (a bit for each place, 64 places to a word). Room is left for whole
    // vectors read or written past the end.
    struct Run {
        uint32_t pending[kCoarseRun + 16];
        uint8_t pendingIndices[kCoarseRun + 64];
        uint64_t pendingPlaces[kCoarseRun / 64];
        uint32_t blockPlaces[kCoarseRun + 16];
        uint8_t blockAnswers[kCoarseRun + 64];
        uint64_t ownPlaces[kCoarseRun / 64];
    };
    std::unique_ptr<Run> run_;
    std::unique_ptr<nearest::FewEntries> few_;  // set when the colours are few enough
};

// The reference answer by scanning every entry; used for palettes of any length.
uint32_t NearestIndexByScan(const PALETTEENTRY* entries, uint32_t count, COLORREF colour);
uint32_t NearestIndexByScan(const RGBQUAD* entries, uint32_t count, uint32_t colour0RGB);

}  // namespace platform::gdi
