// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Handlers for the signals that ask a program to end (SIGTERM, SIGINT, SIGHUP), put in place
// only where whoever started the program left the signal to it: a signal the program was
// started with ignored (as nohup starts it for SIGHUP, and a shell its background jobs for
// SIGINT) stays ignored.

namespace platform {

// Catches `signal` with `handler` (system calls it breaks into go on), unless it is ignored;
// true when the handler was put in place.
bool CatchUnlessIgnored(int signal, void (*handler)(int));

}  // namespace platform
