// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Zeroed memory blocks for bitmap pixels, recycled between bitmaps of the same size. A creation
// run makes and deletes a bitmap of one size for every frame; a fresh block costs a page fault
// for every page it touches, a recycled one only a clearing pass.

#include <cstddef>

namespace platform::gdi::pixelblocks {

// A block of `bytes` zero bytes, or null when there is no memory for it.
void* TakeZeroed(size_t bytes);
// A block of `bytes` bytes whose contents are left as they come (for pixels that are all
// written at once), or null when there is no memory for it.
void* Take(size_t bytes);
// Hands a block from Take or TakeZeroed back; it is kept for reuse or freed.
void Give(void* block, size_t bytes);

}  // namespace platform::gdi::pixelblocks
