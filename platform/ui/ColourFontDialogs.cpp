// SPDX-License-Identifier: GPL-3.0-or-later
// The colour dialog over QColorDialog and the font dialog over QFontDialog.

#include "platform/ui/CommonDialogParts.h"
#include "platform/ui/Twips.h"
#include "platform/ui/UserInterface.h"

#include <QColorDialog>
#include <QFontDialog>

#include <algorithm>
#include <cstring>

namespace platform::dialogs {

// Both dialog calls follow one course: clear the extended error, check the record's size, seed a
// Qt dialog from the record, run it through Ui().RunModal and, once the user accepts, write the
// answer back. A cancel returns 0 with the extended error still 0, which is how a caller tells it
// from a refused record. For fonts, FontOf turns the record into the starting QFont, and
// ChooseFontA makes the reverse conversion with SetFaceName.
int32_t ChooseColorA(CHOOSECOLORA& record) {
    SetExtendedError(0);
    if (record.lStructSize != kChooseColorSize) {
        SetExtendedError(CDERR_STRUCTSIZE);
        return 0;
    }
    // Qt keeps one set of custom colours for the whole program; the record's own set is put in
    // for the dialog and taken back afterwards, whatever the answer.
    if (record.lpCustColors != nullptr)
        for (int i = 0; i < kCustomColourCount; ++i)
            QColorDialog::setCustomColor(i, ColourOf(record.lpCustColors[i]));
    QColorDialog dialog(record.hwndOwner);
    if (record.Flags & CC_RGBINIT) dialog.setCurrentColor(ColourOf(record.rgbResult));
    const bool confirmed = Ui().RunModal(dialog) == QDialog::Accepted;
    if (record.lpCustColors != nullptr)
        for (int i = 0; i < kCustomColourCount; ++i)
            record.lpCustColors[i] = ColorRefOf(QColorDialog::customColor(i));
    if (!confirmed) return 0;
    record.rgbResult = ColorRefOf(dialog.currentColor());
    return 1;
}

namespace {

QFont FontOf(const CHOOSEFONTA& record) {
    QFont font;
    const LOGFONTA* log = record.lpLogFont;
    if (log == nullptr || !(record.Flags & CF_INITTOLOGFONTSTRUCT)) return font;
    const QString face = FaceName(*log);
    if (!face.isEmpty()) font.setFamily(face);
    // A positive iPointSize wins over lfHeight. Otherwise the height counts whatever its sign: at
    // 15 twips per pixel, -16 gives 16 * 15 / 20 = 12 points.
    const double points = record.iPointSize > 0
                              ? record.iPointSize / 10.0
                              : double(std::abs(log->lfHeight)) * kTwipsPerPixel / 20.0;
    // Qt accepts only positive sizes, so a record without one keeps the default font's size.
    if (points > 0) font.setPointSizeF(points);
    if (log->lfWeight > 0) font.setWeight(QFont::Weight(std::clamp(log->lfWeight, 1, 1000)));
    font.setItalic(log->lfItalic != 0);
    font.setUnderline(log->lfUnderline != 0);
    font.setStrikeOut(log->lfStrikeOut != 0);
    return font;
}

}  // namespace

void SetFaceName(LOGFONTA& font, const QString& name) {
    std::memset(font.lfFaceName, 0, sizeof font.lfFaceName);
    const QByteArray bytes = name.toUtf8();
    qsizetype length = std::min<qsizetype>(bytes.size(), kFaceNameBytes - 1);
    // Steps back while the first byte left out is a UTF-8 continuation byte. Thirty ASCII letters
    // and a two-byte character make 32 bytes: the cut at 31 would split the character, so 30 are
    // kept.
    while (length > 0 && length < bytes.size() && (uint8_t(bytes[length]) & 0xC0) == 0x80)
        --length;
    std::memcpy(font.lfFaceName, bytes.constData(), size_t(length));
}

// The length is bounded by the array, so a name that fills it without a zero byte is still read
// correctly.
QString FaceName(const LOGFONTA& font) {
    return QString::fromUtf8(font.lfFaceName,
                             qsizetype(strnlen(font.lfFaceName, kFaceNameBytes)));
}

int32_t ChooseFontA(CHOOSEFONTA& record) {
    SetExtendedError(0);
    if (record.lStructSize != kChooseFontSize) {
        SetExtendedError(CDERR_STRUCTSIZE);
        return 0;
    }
    const bool limited = record.Flags & CF_LIMITSIZE;
    // This check also upholds std::clamp's precondition below, that the minimum does not exceed
    // the maximum.
    if (limited && record.nSizeMin > record.nSizeMax) {
        SetExtendedError(CFERR_MAXLESSTHANMIN);
        return 0;
    }
    QFontDialog dialog(FontOf(record), record.hwndOwner);
    dialog.setOption(QFontDialog::ScalableFonts, record.Flags & CF_SCALABLEONLY);
    dialog.setOption(QFontDialog::MonospacedFonts, record.Flags & CF_FIXEDPITCHONLY);
    if (Ui().RunModal(dialog) != QDialog::Accepted) return 0;

    const QFont font = dialog.currentFont();
    // pointSizeF is -1 for a font sized in pixels; 12 points stand in for it.
    double points = font.pointSizeF() > 0 ? font.pointSizeF() : 12.0;
    // The dialog is not told of the limits, so a size outside them is pulled to the nearer one
    // after the user confirms.
    if (limited) points = std::clamp(points, double(record.nSizeMin), double(record.nSizeMax));
    record.iPointSize = PointSizeTenths(points);
    record.nFontType = uint16_t((font.bold() ? BOLD_FONTTYPE : REGULAR_FONTTYPE) |
                                (font.italic() ? ITALIC_FONTTYPE : 0) | SCREEN_FONTTYPE);
    if (LOGFONTA* log = record.lpLogFont) {
        // Uses the limited size, so that lfHeight agrees with iPointSize.
        log->lfHeight = LogFontHeight(points, kTwipsPerPixel);
        log->lfWeight = int32_t(font.weight());
        log->lfItalic = font.italic() ? 1 : 0;
        log->lfUnderline = font.underline() ? 1 : 0;
        log->lfStrikeOut = font.strikeOut() ? 1 : 0;
        SetFaceName(*log, font.family());
    }
    return 1;
}

}  // namespace platform::dialogs
