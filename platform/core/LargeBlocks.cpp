// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/core/LargeBlocks.h"

#if __has_include(<malloc.h>)
#include <malloc.h>
#endif

#include <algorithm>
#include <atomic>

namespace platform {

namespace {

// Adjusts two thresholds of glibc's allocator through mallopt; where the macros for them are not
// defined, both functions do nothing. keptTop is shared by all threads and remembers the largest
// trim threshold asked for so far.
constexpr size_t kOwnPagesFrom = size_t(4) << 20;  // blocks this large get pages of their own
constexpr size_t kMostKeptTop = size_t(8) << 20;
constexpr size_t kDefaultKeptTop = size_t(128) << 10;  // the C library's own threshold

std::atomic<size_t> keptTop{kDefaultKeptTop};

}  // namespace

void ReturnLargeBlocksToTheSystem() {
#ifdef M_MMAP_THRESHOLD
    ::mallopt(M_MMAP_THRESHOLD, int(kOwnPagesFrom));
#endif
}

void KeepPagesForBlocksOf(size_t bytes) {
#ifdef M_TRIM_THRESHOLD
    if (bytes >= kOwnPagesFrom)
        return;
    // Blocks of 3 MiB ask for 6 MiB. The test above also keeps the doubling from overflowing.
    const size_t wanted = std::min(2 * bytes, kMostKeptTop);
    size_t now = keptTop.load();
    // A failed exchange loads the current value into `now`, so the loop ends once another thread
    // has recorded at least as much.
    while (wanted > now) {
        if (keptTop.compare_exchange_weak(now, wanted)) {
            ::mallopt(M_TRIM_THRESHOLD, int(wanted));
            return;
        }
    }
#else
    (void)bytes;
#endif
}

}  // namespace platform
