// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The start-up module's routines for the window's small actions.

#include <QString>

#include <cstdint>

namespace mMain {

// Opens `target` (a file, a folder, or an http, https, mailto or file address) with the
// desktop's default action. Reelkin has no home page, so an empty target opens nothing and
// gives SE_ERR_FNF. The result is above 32 when the desktop took the target, as the shell's is.
int32_t ShellOpen(const QString& target);
// True when the machine reports a connection to the internet.
bool IsOnline();

constexpr int32_t SE_ERR_FNF = 2;
constexpr int32_t SE_ERR_NOASSOC = 31;
constexpr int32_t kShellOpened = 33;

}  // namespace mMain
