// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/AccessibleNames.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

#include <iterator>

namespace {
struct AccessibleName {
    const char* objectName;
    const char* name;
};

// Create and the labels are left out: their captions say what they are ("Create",
// "Cancel"; the summary, whole even where the window shows it cut).
const AccessibleName kAccessibleNames[] = {
    // The frame.
    {"picWizard", "Reelkin"},
    {"Command1", "About Reelkin"},
    {"cmdBack", "Back"},
    {"cmdNext", "Next"},
    {"cmdCancel", "Exit"},
    // Page 0.
    {"txtName", "AVI name"},
    {"txtAVIFile", "File name"},
    {"cmdPick", "Choose the file"},
    {"txtFrameDuration", "Frame duration in milliseconds"},
    {"txtSoundtrack", "Soundtrack"},
    {"cmdPickSoundtrack", "Choose the soundtrack"},
    // Page 1.
    {"cboHandler", "Compressor"},
    {"cboBitsPerPixel", "Colour depth"},
    {"cboPalette", "Palette"},
    {"cmdLoadPalette", "Load a palette"},
    {"picPalette", "Palette colours"},
    {"cboFrameSize", "Frame size"},
    {"cboFit", "Fit"},
    // Page 2.
    {"cboImageSource", "Image source"},
    {"txtDirectory", "Picture folder"},
    {"cmdPickDirectory", "Choose the picture folder"},
    {"picFramePreview", "First frame"},
    // Page 3.
    {"cmdView", "View the AVI"},
    {"cmdExplore", "Open the video folder"},
    {"picPercent", "Progress"},
};

// The labels beside the boxes, which screen readers read with them.
struct LabelFor {
    const char* label;
    const char* control;
};
const LabelFor kLabels[] = {{"lblInfo(0)", "txtAVIFile"},
                            {"lblInfo(5)", "txtFrameDuration"},
                            {"lblSoundtrack", "txtSoundtrack"},
                            {"lblInfo(2)", "cboBitsPerPixel"},
                            {"lblDirectory", "txtDirectory"}};
}  // namespace

void SetAccessibleNames(QWidget& window) {
    for (const AccessibleName& entry : kAccessibleNames) {
        const QString objectName = QString::fromLatin1(entry.objectName);
        auto* control = window.findChild<QWidget*>(objectName);
        if (!control) continue;
        control->setAccessibleName(QString::fromLatin1(entry.name));
        // The typing box of an editable list is read as the list.
        if (auto* list = qobject_cast<QComboBox*>(control); list && list->lineEdit())
            list->lineEdit()->setAccessibleName(QString::fromLatin1(entry.name));
    }
    for (const LabelFor& entry : kLabels) {
        auto* label = window.findChild<QLabel*>(QString::fromLatin1(entry.label));
        auto* control = window.findChild<QWidget*>(QString::fromLatin1(entry.control));
        if (label && control && !label->buddy()) label->setBuddy(control);
    }
}
