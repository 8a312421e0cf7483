// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The folder preview's stack: every picture of the folder one under the other, at the left
// edge, as wide as the widest picture and as tall as all of them together. A stack that would
// take more memory than a fixed budget is built at the size in which it is shown instead (the
// preview box never shows more), so a folder of thousands of large pictures neither exhausts
// memory nor has to be read in full.

#include <QSize>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

// The most memory a stack may take (32-bit pixels).
constexpr int64_t kPreviewStackBudgetBytes = int64_t(64) << 20;

// The size at which a w x h picture is shown in a box of boxWidth x boxHeight pixels: shrunk,
// keeping its shape, until it fits; never enlarged. Halves round to even.
QSize FitPreview(int32_t w, int32_t h, double boxWidth, double boxHeight);

struct PreviewStackPlan {
    // Where one picture goes in the stack; a slot without area is neither loaded nor drawn.
    struct Slot {
        int32_t top = 0;
        int32_t width = 0;
        int32_t height = 0;
    };
    // The stack at full size.
    int32_t fullWidth = 0;
    int32_t fullHeight = 0;
    // The stack as built: the full size, or the size in which it is shown.
    int32_t width = 0;
    int32_t height = 0;
    std::vector<Slot> places;

    bool AtFullSize() const { return width == fullWidth && height == fullHeight; }
};

// Lays out pictures of the given sizes (0 x 0 for one that does not load) for a preview box of
// boxWidth x boxHeight pixels and a memory budget in bytes.
PreviewStackPlan PlanPreviewStack(const std::vector<QSize>& pictures, double boxWidth,
                                  double boxHeight, int64_t budgetBytes);

// The size of the bitmap file at `path`, read from its header where possible; 0 x 0 when the
// file does not load or is not a file.
QSize BitmapFileSize(const QString& path);
