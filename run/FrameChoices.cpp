// SPDX-License-Identifier: GPL-3.0-or-later
#include "run/FrameChoices.h"

#include "platform/picture/PictureFailures.h"

#include <QStringList>

#include <array>
#include <utility>

namespace {
// Both directions read this one table, so any name FitName gives is one that FitFromName reads
// back. The array length is written out and has to grow with a new entry.
constexpr std::array<std::pair<FrameFit::Mode, const char*>, 3> kFitNames{{
    {FrameFit::Mode::None, "none"},
    {FrameFit::Mode::Contain, "contain"},
    {FrameFit::Mode::Cover, "cover"},
}};
}  // namespace

std::optional<QSize> FrameSizeFromText(const QString& text, QString* error) {
    // "1920 X 1080" is lowered and split into "1920 " and " 1080", each trimmed before conversion.
    // "1920x1080x2" gives three parts, so neither flag is set and the text is refused.
    const QStringList sides = text.trimmed().toLower().split(QLatin1Char('x'));
    bool wide = false, high = false;
    const qlonglong width = sides.size() == 2 ? sides[0].trimmed().toLongLong(&wide) : 0;
    const qlonglong height = sides.size() == 2 ? sides[1].trimmed().toLongLong(&high) : 0;
    if (!wide || !high || width <= 0 || height <= 0) {
        *error = QStringLiteral("The frame size must be a width and a height in pixels, such as "
                                "1920x1080, not \"%1\".")
                     .arg(text);
        return std::nullopt;
    }
    // Checked on the 64-bit values, before they are narrowed to int for the QSize.
    if (!platform::picture::WithinPixelLimit(width, height)) {
        *error = QStringLiteral("The frame size %1 is too large: %2.")
                     .arg(text, platform::picture::OverPixelLimit(width, height));
        return std::nullopt;
    }
    return QSize(int(width), int(height));
}

QString FrameSizeToText(QSize size) {
    // QSize counts as empty when either side is zero or less, so 1920x0 gives no text either.
    if (size.isEmpty()) return QString();
    return QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
}

QString FitName(FrameFit::Mode mode) {
    for (const auto& [known, name] : kFitNames) {
        if (known == mode) return QLatin1String(name);
    }
    return QString();
}

std::optional<FrameFit::Mode> FitFromName(const QString& name) {
    const QString word = name.trimmed();
    for (const auto& [mode, known] : kFitNames) {
        // Case counts here, unlike for the 'x' of a size: "Cover" matches nothing.
        if (word == QLatin1String(known)) return mode;
    }
    return std::nullopt;
}
