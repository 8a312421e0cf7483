// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Reading a run's soundtrack through before its first frame, on a thread of its own, so that
// the run's thread stays responsive meanwhile: a window repaints and can be cancelled or closed,
// a signal ends the program, however long the sound takes to decode.

#include "run/PolledWait.h"

#include <atomic>

class cAVICreator;

// Opens `writer`'s soundtrack (cAVICreator::OpenSoundtrack) on another thread while this one
// waits, asking `keepWaiting` every so often; `percentRead` follows the part of the file read
// through. True once it is read; false when `keepWaiting` ended the wait, after setting `stop`
// and waiting for the reading to give up. Raises the writer's error for a file that gives no
// sound. `stop` stays with the opened sound (its later reading fails once it is set), so it
// must outlive the writer's use of it.
bool ReadSoundtrackThrough(cAVICreator& writer, std::atomic<bool>& stop,
                           std::atomic<int>& percentRead, const KeepWaiting& keepWaiting);
