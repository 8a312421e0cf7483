// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// One budget of memory for every picture being decoded or converted in the process at a time.
// Conversions run on as many threads as the machine has; without a common bound, sixteen
// threads each decoding a large picture would hold sixteen large frames at once. A reader asks
// for the bytes its picture needs (from the picture's header, before it takes any of them) and
// waits while the pictures under way hold too much of the budget; a picture larger than the
// whole budget waits until it is alone. Requests are served in the order they came.

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace platform::picture {

class PictureMemoryBudget {
public:
    // Bytes that may be held at once: a few frames of the largest picture the program takes.
    static int64_t Limit();

    // Holds bytes of the budget for its life. Whatever the bytes were for is to be freed before
    // the share ends: a large share, ending, hands freed memory back to the system.
    class Share {
    public:
        Share() = default;  // holds nothing yet
        // Holds `bytes`, waiting first until they fit.
        explicit Share(int64_t bytes) { Hold(bytes); }
        ~Share() { Release(); }
        Share(const Share&) = delete;
        Share& operator=(const Share&) = delete;

        // Gives back what the share holds, then holds `bytes`, waiting until they fit.
        void Hold(int64_t bytes);
        void Release();

    private:
        int64_t bytes_ = 0;
    };

    // The most bytes held at once since the process started (for tests and benchmarks).
    static int64_t PeakHeld();
    // Sets the limit (tests); returns the one before.
    static int64_t SetLimit(int64_t bytes);
};

}  // namespace platform::picture
