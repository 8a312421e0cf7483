// SPDX-License-Identifier: GPL-3.0-or-later
// Each common dialog shown for real (Qt's own modal loop on the offscreen platform) and closed
// by a key, once the dialog is up: the mapping onto Qt runs end to end, with no script between.
#include "dialogs/cCommonDialog.h"

#include "tests/support/TestEnvironment.h"

#include <QApplication>
#include <QColorDialog>
#include <QDialog>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Once the next modal dialog's loop runs: `before` acts on it, then `key` is pressed on it.
// A dialog the key did not close is failed and closed, so that the test never hangs.
void PressWhenShown(Qt::Key key, std::function<void(QDialog&)> before = {}) {
    QTimer::singleShot(0, [key, before] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr) << "no modal dialog is up";
        if (before) before(*dialog);
        QTest::keyClick(dialog, key);
        if (dialog->isVisible()) {
            ADD_FAILURE() << dialog->metaObject()->className() << " stayed open";
            dialog->reject();
        }
    });
}

TEST(QtCommonDialogs, EscapeCancelsEachDialog) {
    struct Case {
        const char* name;
        std::function<bool(cCommonDialog&)> show;
    };
    platform::StdFont font;
    const Case cases[] = {
        {"open", [](cCommonDialog& d) {
             cCommonDialog::OpenFileArguments a;
             a.InitDir = testenv::Sandbox();
             return d.VBGetOpenFileName(a);
         }},
        {"save", [](cCommonDialog& d) {
             cCommonDialog::SaveFileArguments a;
             a.InitDir = testenv::Sandbox();
             return d.VBGetSaveFileName(a);
         }},
        {"colour", [](cCommonDialog& d) {
             cCommonDialog::ColorArguments a;
             return d.VBChooseColor(a);
         }},
        {"font", [&font](cCommonDialog& d) {
             cCommonDialog::FontArguments a;
             a.CurFont = &font;
             return d.VBChooseFont(a);
         }},
        {"print", [](cCommonDialog& d) {
             cCommonDialog::PrintArguments a;
             return d.VBPrintDlg(a);
         }},
        {"page setup", [](cCommonDialog& d) {
             cCommonDialog::PageSetupArguments a;
             return d.VBPageSetupDlg(a);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cCommonDialog dialog;
        PressWhenShown(Qt::Key_Escape);
        EXPECT_FALSE(c.show(dialog));
        EXPECT_EQ(dialog.APIReturn(), 0);
        EXPECT_EQ(dialog.ExtendedError(), 0);
    }
}

TEST(QtCommonDialogs, EnterConfirmsATypedNameAndTheColourShown) {
    cCommonDialog dialog;
    PressWhenShown(Qt::Key_Return, [](QDialog& files) {
        auto* name = files.findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(name, nullptr);
        name->setText("clip");
    });
    cCommonDialog::SaveFileArguments save;
    save.InitDir = testenv::Sandbox();
    save.Filter = "AVI Files (*.AVI)|*.AVI|All Files (*.*)|*.*";
    save.DefaultExt = "avi";
    ASSERT_TRUE(dialog.VBGetSaveFileName(save));
    EXPECT_EQ(save.Filename, testenv::Sandbox() + "/clip.avi");
    EXPECT_EQ(save.FilterIndex, 1);

    PressWhenShown(Qt::Key_Return);
    cCommonDialog::ColorArguments colour;
    colour.Color = 0x336699;
    ASSERT_TRUE(dialog.VBChooseColor(colour));
    EXPECT_EQ(colour.Color, 0x336699);
}

}  // namespace
