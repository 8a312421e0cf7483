// SPDX-License-Identifier: GPL-3.0-or-later
#include "pages/PreviewStack.h"

#include "imaging/cBmp.h"
#include "platform/core/FileNames.h"

#include <QFile>
#include <QImageReader>

#include <algorithm>
#include <cmath>

namespace {
// Rounds to the nearest whole number, halves to even (the default rounding mode).
int32_t RoundHalfEven(double value) {
    return int32_t(std::nearbyint(std::clamp(value, -2147483648.0, 2147483647.0)));
}
}  // namespace

QSize FitPreview(int32_t w, int32_t h, double boxWidth, double boxHeight) {
    if (w > boxWidth) {
        const double r = boxWidth / w;
        w = RoundHalfEven(boxWidth);
        h = RoundHalfEven(h * r);
    }
    if (h > boxHeight) {
        const double r = boxHeight / h;
        h = RoundHalfEven(boxHeight);
        w = RoundHalfEven(w * r);
    }
    return QSize(w, h);
}

PreviewStackPlan PlanPreviewStack(const std::vector<QSize>& pictures, double boxWidth,
                                  double boxHeight, int64_t budgetBytes) {
    PreviewStackPlan plan;
    int64_t fullHeight = 0;
    for (const QSize& picture : pictures) {
        if (picture.width() <= 0 || picture.height() <= 0) continue;
        plan.fullWidth = std::max(plan.fullWidth, picture.width());
        fullHeight += picture.height();
    }
    plan.fullHeight = int32_t(std::min<int64_t>(fullHeight, INT32_MAX));

    if (int64_t(plan.fullWidth) * fullHeight * 4 <= budgetBytes) {
        plan.width = plan.fullWidth;
        plan.height = plan.fullHeight;
    } else {
        const QSize shown = FitPreview(plan.fullWidth, plan.fullHeight, boxWidth, boxHeight);
        plan.width = std::max(0, shown.width());
        plan.height = std::max(0, shown.height());
    }

    // Each picture's rows [y, y + h) of the full stack become rows [round(y * sy),
    // round((y + h) * sy)) of the stack as built.
    const double sx = plan.fullWidth > 0 ? double(plan.width) / plan.fullWidth : 0.0;
    const double sy = fullHeight > 0 ? double(plan.height) / double(fullHeight) : 0.0;
    int64_t y = 0;
    plan.places.reserve(pictures.size());
    for (const QSize& picture : pictures) {
        PreviewStackPlan::Slot slot;
        if (picture.width() > 0 && picture.height() > 0) {
            slot.top = RoundHalfEven(double(y) * sy);
            slot.height = RoundHalfEven(double(y + picture.height()) * sy) - slot.top;
            slot.width = RoundHalfEven(picture.width() * sx);
            y += picture.height();
        }
        plan.places.push_back(slot);
    }
    return plan;
}

QSize BitmapFileSize(const QString& path) {
    // Only a file is opened: a named pipe would wait for a writer for ever.
    if (platform::KindOf(path) != platform::PathKind::File) return QSize(0, 0);
    QFile file;
    if (!platform::OpenFile(file, path, QIODevice::ReadOnly)) return QSize(0, 0);
    QImageReader reader(&file, "bmp");
    const QSize size = reader.size();
    if (size.isValid() && !size.isEmpty()) return size;
    // A header this reader does not know: load the picture to learn its size.
    cBmp picture;
    picture.Load(path);
    return QSize(picture.Width(), picture.Height());
}
