// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/core/LargeBlocks.h"

#if __has_include(<malloc.h>)
#include <malloc.h>
#endif

namespace platform {

void ReturnLargeBlocksToTheSystem() {
#ifdef M_MMAP_THRESHOLD
    ::mallopt(M_MMAP_THRESHOLD, 4 << 20);
#endif
}

}  // namespace platform
