// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What tells one build of the running program from another, for files it keeps for its next
// starts: the build identifier the linker gave the executable, else its size and time.

#include <QByteArray>

namespace platform {

QByteArray ProgramBuild();

}  // namespace platform
