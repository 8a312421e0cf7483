// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/core/EndingSignalHandlers.h"

#include <csignal>

namespace platform {

bool CatchUnlessIgnored(int signal, void (*handler)(int)) {
    struct sigaction current {};
    // With no new action given, this call only reads the present one, so an ignored signal is left
    // without having been changed even briefly.
    if (::sigaction(signal, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) return false;
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    return ::sigaction(signal, &action, nullptr) == 0;
}

}  // namespace platform
