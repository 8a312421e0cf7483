// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/gdi/Gdi.h"
#include "platform/ui/Twips.h"

#include <QColor>
#include <QPalette>
#include <QString>
#include <QWidget>

// A GDI colour value (red in the low byte) as a Qt colour.
inline QColor ColourFromColorRef(platform::gdi::COLORREF colour) {
    return QColor(int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF));
}

// Fills `control`'s whole rectangle with `colour`.
inline void SetBackground(QWidget* control, platform::gdi::COLORREF colour) {
    QPalette palette = control->palette();
    palette.setColor(QPalette::Window, ColourFromColorRef(colour));
    control->setPalette(palette);
    control->setAutoFillBackground(true);
}

using platform::TwipsToPixels;

inline void PlaceInTwips(QWidget* control, int left, int top, int width, int height) {
    control->setGeometry(TwipsToPixels(left), TwipsToPixels(top), TwipsToPixels(width),
                         TwipsToPixels(height));
}

// Makes a control named `name` (its name in the window, array index included, "lblInfo(10)")
// inside `parent`, at a place given in twips.
template <typename Control>
Control* MakeControl(QWidget* parent, const QString& name, int left, int top, int width,
                     int height) {
    auto* control = new Control(parent);
    control->setObjectName(name);
    PlaceInTwips(control, left, top, width, height);
    return control;
}

#include <QComboBox>
#include <QSignalBlocker>
#include <QStringList>
#include <QVariant>

// Fills a drop-down list as the forms runtime does: the lines in order, none selected, and no
// selection handler run while filling. `itemData`, when given, holds one value per line.
inline void FillList(QComboBox* list, const QStringList& lines,
                     const QList<QVariant>& itemData = {}) {
    const QSignalBlocker quiet(list);
    list->clear();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        list->addItem(lines[i], i < itemData.size() ? itemData[i] : QVariant());
    }
    list->setCurrentIndex(-1);
}
