#pragma once

// How the C library's allocator treats the large blocks that a creation run takes and frees
// frame after frame (libavcodec's frames and packets among them). By default glibc raises its
// threshold for giving a block pages of its own each time such a block is freed; from then on
// those blocks come from the heap, whose pages stay with the process (about 3 MiB more at the
// peak of a 1080p run). Called once at the start, before any thread: blocks of 4 MiB or more
// then always get pages of their own, which go back to the system when the block is freed.

namespace platform {

void ReturnLargeBlocksToTheSystem();

}  // namespace platform
