// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/gdi/Gdi.h"

namespace forms {

// The blue of the stage title; the progress bar and the wizard's picture use it too.
constexpr platform::gdi::COLORREF kStageBlue = platform::gdi::RGB(128, 128, 255);

}  // namespace forms
