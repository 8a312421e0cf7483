// SPDX-License-Identifier: GPL-3.0-or-later
#include "run/JpgFrameNames.h"

#include <QSet>

namespace {
// "name.jpg" -> "name", "a.b.jpg" -> "a.b": the name up to its last dot.
QString StemOf(const QString& name) {
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A name without a dot is kept whole, since lastIndexOf gives -1 for it.
    return dot < 0 ? name : name.left(dot);
}
}  // namespace

QStringList JpgFrameNames(const QStringList& folderEntries, const QStringList& jpgNames) {
    if (jpgNames.isEmpty()) return {};
    QSet<QString> taken;
    for (const QString& entry : folderEntries) taken.insert(entry.toCaseFolded());
    QStringList names;
    names.reserve(jpgNames.size());
    for (const QString& name : jpgNames) {
        const QString stem = StemOf(name);
        QString frameName = stem + QStringLiteral(".bmp");
        // With "a.BMP" and "a.jpg" in the folder, "a.bmp" is taken once case is folded, so a.jpg
        // becomes "a (2).bmp".
        for (int copy = 2; taken.contains(frameName.toCaseFolded()); ++copy)
            frameName = stem + QStringLiteral(" (%1).bmp").arg(copy);
        // Each name given out counts as taken for the next pictures: "a.jpg" then "a.png" give
        // "a.bmp" and "a (2).bmp".
        taken.insert(frameName.toCaseFolded());
        names << frameName;
    }
    return names;
}
