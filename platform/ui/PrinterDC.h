// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A printer's device context: our blits and fills draw on its page, and deleting it (DeleteDC)
// prints the page through Qt, unless nothing was drawn.

#include "platform/gdi/Gdi.h"

#include <cstdint>
#include <memory>

class QPrinter;

namespace platform::dialogs {

// Pages are drawn at this many dots per inch, or fewer where the paper is too large for the
// picture limit at this resolution.
constexpr int kPrinterDotsPerInch = 300;

// A device context over one whole page of `printer` (from the paper's corner, pixels at the
// printer's resolution, which this sets). Null when the page cannot be made.
gdi::HDC CreatePrinterDC(std::shared_ptr<QPrinter> printer);

}  // namespace platform::dialogs
