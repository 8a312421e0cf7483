// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/picture/PictureFailures.h"

#include "platform/gdi/Gdi.h"

#include <QDir>
#include <QLocale>

#include <cmath>

namespace platform::picture {

namespace {
// Digits grouped by commas, as the messages write numbers ("67,108,864").
QString Number(int64_t n) {
    QLocale locale = QLocale::c();
    // The C locale leaves out group separators by default; resetting the options brings the commas
    // back, so 67108864 becomes "67,108,864".
    locale.setNumberOptions(QLocale::DefaultNumberOptions);
    return locale.toString(qlonglong(n));
}
QString Size(int64_t width, int64_t height) {
    return QStringLiteral("%1 x %2").arg(Number(width), Number(height));
}
}  // namespace

QString CannotLoad(const QString& path, const QString& reason) {
    // Both arguments go in with one call, so a "%2" inside the path is not taken for the reason's
    // place.
    return QStringLiteral("The picture %1 cannot be loaded (%2).")
        .arg(QDir::toNativeSeparators(path), reason);
}

bool WithinPixelLimit(int64_t width, int64_t height) {
    // Dividing the limit avoids a product that could overflow, and testing width > 0 first keeps
    // the divisor from being zero. With a limit of 67,108,864 and a width of 10,000 the quotient
    // is 6,710, so a height of 6,710 passes and 6,711 does not.
    return width > 0 && height > 0 && width <= gdi::kMaxBitmapPixels &&
           height <= gdi::kMaxBitmapPixels / width;
}

QString OverPixelLimit(int64_t width, int64_t height) {
    // The side of the largest square within the limit, rounded down: 8,192 for 67,108,864.
    const auto side = int64_t(std::sqrt(double(gdi::kMaxBitmapPixels)));
    return QStringLiteral("it is %1 pixels, more than the %2 (%3) a picture may have")
        .arg(Size(width, height), Number(gdi::kMaxBitmapPixels), Size(side, side));
}

QString CutShort(int64_t at, int64_t needed) {
    return QStringLiteral("it is cut short at byte %1 of the %2 its picture needs")
        .arg(Number(at), Number(needed));
}

QString CutShort(int64_t at) { return QStringLiteral("it is cut short at byte %1").arg(Number(at)); }

QString FarMoreData(int64_t bytes, bool read) {
    // The count goes in as a plain number, without the commas that Number() gives.
    return QStringLiteral("it holds far more data than a picture of its size needs (%1 bytes%2)")
        .arg(bytes)
        .arg(read ? QStringLiteral(" read") : QString());
}

QString NoMemoryFor(int64_t width, int64_t height) {
    return QStringLiteral("there is not enough memory for its %1 pixels").arg(Size(width, height));
}

QString NoMemory() { return QStringLiteral("there is not enough memory for it"); }

QString Empty() { return QStringLiteral("it is empty"); }

QString Abandoned() { return QStringLiteral("its loading was stopped"); }

QString NotReadable(const QString& detail) {
    return QStringLiteral("it cannot be read (%1)").arg(detail);
}

}  // namespace platform::picture
