// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/WindowFonts.h"

#include <QFontDatabase>
#include <QStringList>

namespace {
const char* const kWindowFamily = "Tahoma";
const char* const kSansFamilies[] = {"DejaVu Sans", "Sans Serif"};
const char* const kStageFamily = "Verdana";

// Puts the shared fallbacks after `first`: Verdana gives Verdana, DejaVu Sans, Sans Serif; an
// empty list gives the fallbacks alone.
QStringList Families(std::initializer_list<const char*> first) {
    QStringList families;
    for (const char* family : first) families << QString::fromLatin1(family);
    for (const char* family : kSansFamilies) families << QString::fromLatin1(family);
    return families;
}

std::vector<std::string> FaceFamilies(const QStringList& families) {
    std::vector<std::string> names;
    for (const QString& family : families) names.push_back(family.toStdString());
    return names;
}
}  // namespace

QFont WindowFont() {
    QFont font;
    // Asked outright, because Qt would quietly substitute another family, and only the wider
    // substitutes are to be condensed.
    if (QFontDatabase::hasFamily(QString::fromLatin1(kWindowFamily))) {
        font.setFamily(QString::fromLatin1(kWindowFamily));
    } else {
        font.setFamilies(Families({}));
        font.setStretch(QFont::Condensed);
    }
    // At 96 dots per inch this is 8.25 * 96 / 72 = 11 pixels; the stage title's 9.75 points make
    // 13.
    font.setPointSizeF(8.25);
    return font;
}

QFont StageFont() {
    QFont font;
    font.setFamilies(Families({kStageFamily}));
    font.setPointSizeF(9.75);
    font.setBold(true);
    return font;
}

// The first two entries use the same family constants as WindowFont and StageFont, so a changed
// name reaches both.
std::vector<platform::FontFace> FirstPageFaces() {
    // Where Tahoma is missing (the fonts are then condensed), its name leads to the sans-serif
    // families all the same.
    return {{FaceFamilies(Families({kWindowFamily})), false, true},
            {FaceFamilies(Families({kStageFamily})), true, true},
            {{"Sans Serif"}, false, false}};
}
