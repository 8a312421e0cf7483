// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ui/CommonDialogParts.h"

namespace platform::dialogs {

namespace {
// One code per thread, so a dialog call leaves the codes of other threads alone.
thread_local uint32_t extendedError = 0;
}

uint32_t CommDlgExtendedError() { return extendedError; }

void SetExtendedError(uint32_t code) { extendedError = code; }

}  // namespace platform::dialogs
