// SPDX-License-Identifier: GPL-3.0-or-later
#include "run/SoundtrackReading.h"

#include "avi/cAVICreator.h"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

bool ReadSoundtrackThrough(cAVICreator& writer, std::atomic<bool>& stop,
                           std::atomic<int>& percentRead, const KeepWaiting& keepWaiting) {
    // Both values are reset before the thread starts, so a stop or a percentage from an earlier
    // reading does not carry over.
    stop = false;
    percentRead = 0;
    std::mutex mutex;
    std::condition_variable changed;
    bool done = false;
    std::exception_ptr failure;
    // The writer is left to the reading thread until it is done.
    std::thread reading([&] {
        std::exception_ptr raised;
        try {
            writer.OpenSoundtrack(&stop, &percentRead);
        } catch (...) {
            // An exception that left the thread's function would end the program, so it is kept
            // and raised again on the calling thread.
            raised = std::current_exception();
        }
        {
            const std::lock_guard lock(mutex);
            failure = raised;
            done = true;
        }
        changed.notify_all();
    });
    std::unique_lock lock(mutex);
    const bool read = WaitPolled(lock, changed, [&] { return done; }, keepWaiting);
    if (!read) {
        stop = true;
        // The thread uses this function's locals by reference, so even a cancelled wait lasts
        // until the reading is done.
        changed.wait(lock, [&] { return done; });
    }
    lock.unlock();
    reading.join();
    // After a cancel, an error from the interrupted reading is dropped.
    if (!read) return false;
    if (failure) std::rethrow_exception(failure);
    return true;
}
