// SPDX-License-Identifier: GPL-3.0-or-later
#include "run/MainPageRules.h"

#include "forms/PathHelpers.h"

#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
// Rounds to the nearest whole number, an exact half to the even one.
std::optional<int32_t> RoundToInt32(double value) {
    // NaN compares false with both limits below and would reach the cast, whose result is then
    // undefined.
    if (!std::isfinite(value)) return std::nullopt;
    const double rounded = std::nearbyint(value);  // the default mode rounds halves to even
    // The range is checked after rounding: 2147483647.4 becomes the largest int32_t and is
    // accepted, 2147483647.5 goes up to 2147483648 and is not.
    if (rounded < double(std::numeric_limits<int32_t>::min()) ||
        rounded > double(std::numeric_limits<int32_t>::max())) {
        return std::nullopt;
    }
    return int32_t(rounded);
}
}  // namespace

std::optional<int32_t> WholeNumberFromText(const QString& text) {
    bool ok = false;
    // The C locale makes the decimal sign a point, whatever the user's own settings are.
    const double value = QLocale::c().toDouble(text.trimmed(), &ok);
    if (!ok) return std::nullopt;
    return RoundToInt32(value);
}

std::optional<int32_t> FrameDurationFromText(const QString& text) {
    const std::optional<int32_t> duration = WholeNumberFromText(text);
    // The limits apply to the rounded value: "10070.5" goes to the even 10070 and passes, "0.5"
    // goes to 0 and is refused.
    if (!duration || *duration < kShortestFrameDuration || *duration > kLongestFrameDuration)
        return std::nullopt;
    return duration;
}

int32_t FrameDurationToLast(int64_t milliseconds, int32_t pictures) {
    // No pictures, or a negative count, is taken as one, which avoids a division by zero. 1000 ms
    // over 3 pictures gives 333.
    const double each = std::nearbyint(double(milliseconds) / double(std::max(pictures, 1)));
    return int32_t(std::clamp<double>(each, kShortestFrameDuration, kLongestFrameDuration));
}

QString FrameDurationRange() {
    return QStringLiteral("from %1 to %2 milliseconds")
        .arg(kShortestFrameDuration)
        .arg(kLongestFrameDuration);
}

int32_t LeadingNumber(const QString& text) {
    // The exponent counts only when digits follow it: "1e3x" gives 1000, "1e" gives 1 and "12abc"
    // gives 12.
    static const QRegularExpression number(
        QStringLiteral(R"(^\s*[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?)"));
    const QRegularExpressionMatch match = number.match(text);
    if (!match.hasMatch()) return 0;
    const double value = QLocale::c().toDouble(match.captured(0).trimmed());
    // Values beyond the range are cut here because RoundToInt32 returns empty for them, which
    // value_or would turn into 0.
    if (value >= double(std::numeric_limits<int32_t>::max())) {
        return std::numeric_limits<int32_t>::max();
    }
    if (value <= double(std::numeric_limits<int32_t>::min())) {
        return std::numeric_limits<int32_t>::min();
    }
    return RoundToInt32(value).value_or(0);
}

QString CompleteAviFileName(const QString& text, const QString& defaultFolder) {
    QString path = text;
    if (ExtractPath(path).isEmpty()) path = defaultFolder + QLatin1Char('/') + path;
    QString name = ExtractFile(path);
    // ".avi" may stand anywhere in the name, so "clip.avi.bak" stays as it is.
    if (!name.toLower().contains(QStringLiteral(".avi"))) name += QStringLiteral(".avi");
    return ExtractPath(path) + name;
}

bool IsBlankFileName(const QString& text) {
    QString name = ExtractFile(text);
    if (name.endsWith(QStringLiteral(".avi"), Qt::CaseInsensitive)) name.chop(4);
    // " .avi" leaves one blank and is true; ".avi" alone leaves an empty name and is false.
    return !name.isEmpty() && name.trimmed().isEmpty();
}
