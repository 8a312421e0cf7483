// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// How the C library's allocator gives back the memory that a creation run takes and frees frame
// after frame (libavcodec's frames and packets among them). By default glibc raises its
// threshold for giving a block pages of its own each time such a block is freed, and with it
// its threshold for handing the free top of a heap back to the system; the pages of a run's
// freed buffers then stay with the process (about 3 MiB more at the peak of a 1080p run).
// Called once at the start, before any thread: fixing the first threshold at 4 MiB keeps both
// where they are, so blocks of 4 MiB or more get pages of their own and a heap's free top
// beyond 128 KiB goes back to the system. It costs about 0.15 s of system time on 200 frames.

#include <cstddef>

namespace platform {

void ReturnLargeBlocksToTheSystem();

// For blocks of `bytes` (below the 4 MiB threshold) that are freed and taken again frame after
// frame, such as an encoder's packets: raises the threshold for handing a heap's free top back to
// the system to twice their size (at most 8 MiB), where it is lower, so that each block takes
// the pages of the one before instead of fresh ones from the system. Any thread.
void KeepPagesForBlocksOf(size_t bytes);

}  // namespace platform
