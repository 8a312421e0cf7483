// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Waiting on a condition variable while the thread that waits stays responsive: a run's own
// thread waits for pictures this way, so that a window can repaint and be closed, and a signal
// can end the run, however long one picture takes.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

// Asked now and then while a wait goes on, on the waiting thread and with the lock released;
// false ends the wait.
using KeepWaiting = std::function<bool()>;

// Waits under `lock` until `ready()` holds (true) or `keepWaiting` returns false (false). Without
// `keepWaiting`, simply waits.
template <typename Ready>
bool WaitPolled(std::unique_lock<std::mutex>& lock, std::condition_variable& changed,
                Ready ready, const KeepWaiting& keepWaiting) {
    // Short enough that a press or a signal is answered at once to the eye.
    constexpr std::chrono::milliseconds kAskEvery{50};
    if (!keepWaiting) {
        changed.wait(lock, ready);
        return true;
    }
    while (!changed.wait_for(lock, kAskEvery, ready)) {
        lock.unlock();
        const bool keep = keepWaiting();
        lock.lock();
        if (!keep) return ready();
    }
    return true;
}
