// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/picture/PictureMemoryBudget.h"

#include "platform/gdi/Gdi.h"

#include <algorithm>
#include <utility>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace platform::picture {

namespace {

// Four frames of the largest picture at 4 bytes per pixel (1 GiB).
constexpr int64_t kDefaultLimit = 4 * gdi::kMaxBitmapPixels * 4;
// After a share this large ends, the memory freed is handed back to the system at once.
constexpr int64_t kReturnedFrom = int64_t(8) << 20;

struct Budget {
    std::mutex mutex;
    std::condition_variable changed;
    int64_t limit = kDefaultLimit;
    int64_t held = 0;
    int64_t peak = 0;
    uint64_t nextTicket = 0;  // the next request's place in the queue
    uint64_t serving = 0;     // the place of the request that may be served next
};

// Never destroyed: threads may still hold shares while static objects go at exit.
Budget& TheBudget() {
    static auto* budget = new Budget;
    return *budget;
}

}  // namespace

int64_t PictureMemoryBudget::Limit() {
    Budget& b = TheBudget();
    const std::lock_guard lock(b.mutex);
    return b.limit;
}

int64_t PictureMemoryBudget::SetLimit(int64_t bytes) {
    Budget& b = TheBudget();
    int64_t before = 0;
    {
        const std::lock_guard lock(b.mutex);
        before = std::exchange(b.limit, bytes);
    }
    b.changed.notify_all();
    return before;
}

int64_t PictureMemoryBudget::PeakHeld() {
    Budget& b = TheBudget();
    const std::lock_guard lock(b.mutex);
    return b.peak;
}

void PictureMemoryBudget::Share::Hold(int64_t bytes) {
    Release();
    Budget& b = TheBudget();
    std::unique_lock lock(b.mutex);
    const uint64_t ticket = b.nextTicket++;
    bytes = std::max<int64_t>(bytes, 0);
    b.changed.wait(lock, [&] {
        return ticket == b.serving && (b.held == 0 || b.held + bytes <= b.limit);
    });
    ++b.serving;
    b.held += bytes;
    bytes_ = bytes;
    b.peak = std::max(b.peak, b.held);
    lock.unlock();
    b.changed.notify_all();  // the next in the queue may fit as well
}

void PictureMemoryBudget::Share::Release() {
    if (bytes_ == 0) return;
    const int64_t bytes = std::exchange(bytes_, 0);
#ifdef __GLIBC__
    // glibc keeps freed blocks of a few megabytes in the freeing thread's arena for reuse; with
    // a conversion on every processor, each arena would keep a picture. Holders free their
    // buffers before their share ends.
    if (bytes >= kReturnedFrom) malloc_trim(0);
#endif
    Budget& b = TheBudget();
    {
        const std::lock_guard lock(b.mutex);
        b.held -= bytes;
    }
    b.changed.notify_all();
}

}  // namespace platform::picture
