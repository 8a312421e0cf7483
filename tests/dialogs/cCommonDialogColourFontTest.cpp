// SPDX-License-Identifier: GPL-3.0-or-later
// cCommonDialog's colour and font dialogs, scripted on the real QColorDialog and QFontDialog.
#include "dialogs/cCommonDialog.h"

#include "platform/core/ReelkinError.h"
#include "platform/ui/CommonDialogParts.h"
#include "tests/support/ScriptedUserInterface.h"
#include "tests/dialogs/ScriptedDialog.h"

#include <QColorDialog>
#include <QFontDatabase>
#include <QFontDialog>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Each test queues a script that runs against the real Qt dialog when cCommonDialog opens it: the
// script checks what the dialog was given, acts as the user and returns the dialog's result. The
// test then checks what came back in the arguments. With no script queued the dialog ends as
// cancelled. The fixture is built anew for each test, so scripts and custom colours do not pass
// from one to the next.
class ColourFontTest : public ::testing::Test {
protected:
    platform::ScriptedUserInterface ui;
    cCommonDialog dialog;
};

TEST_F(ColourFontTest, ChosenColourComesBackAsAColorRef) {
    ui.QueueDialog(On<QColorDialog>([](QColorDialog& colours) {
        EXPECT_EQ(colours.currentColor(), QColor(0x56, 0x34, 0x12));  // the colour passed in
        colours.setCurrentColor(QColor(10, 20, 30));
        return int(QDialog::Accepted);
    }));
    cCommonDialog::ColorArguments a;
    // The lowest byte is red, so 0x123456 reaches Qt as red 0x56, green 0x34 and blue 0x12.
    a.Color = 0x123456;
    ASSERT_TRUE(dialog.VBChooseColor(a));
    // Red 10, green 20 and blue 30 are 0x0A, 0x14 and 0x1E, packed with blue highest.
    EXPECT_EQ(a.Color, 0x1E140A);
    EXPECT_EQ(dialog.APIReturn(), 1);
}

TEST_F(ColourFontTest, CancelledColourIsMinusOne) {
    cCommonDialog::ColorArguments a;
    a.Color = 0x123456;
    EXPECT_FALSE(dialog.VBChooseColor(a));
    // The colour passed in is overwritten even on a cancel; -1 cannot be mistaken for a 24-bit
    // colour.
    EXPECT_EQ(a.Color, -1);
    EXPECT_EQ(dialog.APIReturn(), 0);
    EXPECT_EQ(dialog.ExtendedError(), 0);
}

TEST_F(ColourFontTest, CustomColoursBelongToTheObjectAndKeepTheUsersChanges) {
    // Red again sits in the low byte. Qt keeps its custom colours in static storage shared by all
    // dialogs, so the object has to load its own set before opening and read it back afterwards.
    dialog.SetCustomColor(2, 0x0000FF);
    cCommonDialog::ColorArguments a;
    ui.QueueDialog(On<QColorDialog>([](QColorDialog&) {
        EXPECT_EQ(QColorDialog::customColor(2), QColor(255, 0, 0));
        // A slot that was not set holds the system colour of the same index.
        EXPECT_EQ(QColorDialog::customColor(5), QColor(platform::dialogs::ColourOf(
                                                     platform::gdi::GetSysColor(5))));
        QColorDialog::setCustomColor(3, QColor(1, 2, 3));
        return int(QDialog::Rejected);  // kept even when the dialog is cancelled
    }));
    dialog.VBChooseColor(a);
    EXPECT_EQ(dialog.CustomColor(3), 0x030201);

    // Another object starts from the system colours, whatever the first one left in Qt.
    cCommonDialog other;
    ui.QueueDialog(On<QColorDialog>([](QColorDialog&) {
        EXPECT_EQ(QColorDialog::customColor(3), QColor(platform::dialogs::ColourOf(
                                                     platform::gdi::GetSysColor(3))));
        return int(QDialog::Rejected);
    }));
    other.VBChooseColor(a);

    // The first object offers its own again on the next call.
    ui.QueueDialog(On<QColorDialog>([](QColorDialog&) {
        EXPECT_EQ(QColorDialog::customColor(3), QColor(1, 2, 3));
        return int(QDialog::Rejected);
    }));
    dialog.VBChooseColor(a);
    // The count proves that all three scripts ran; otherwise their expectations could be skipped
    // unnoticed.
    EXPECT_EQ(ui.DialogCount(), 3);
}

TEST_F(ColourFontTest, ChosenFontRewritesTheFontObject) {
    const QString family = "DejaVu Sans";  // fonts-dejavu-core, with bold and oblique faces
    // Without this family Qt would substitute another font, and the checks below would not test
    // the chosen one.
    ASSERT_TRUE(QFontDatabase::hasFamily(family));
    ui.QueueDialog(On<QFontDialog>([&](QFontDialog& fonts) {
        EXPECT_EQ(fonts.currentFont().pointSizeF(), 12.0);
        EXPECT_TRUE(fonts.currentFont().underline());
        QFont chosen(family);
        chosen.setPointSize(14);
        chosen.setBold(true);
        chosen.setItalic(true);
        chosen.setStrikeOut(true);
        fonts.setCurrentFont(chosen);
        return int(QDialog::Accepted);
    }));
    platform::StdFont font;
    font.Size = 12;
    font.Underline = true;
    cCommonDialog::FontArguments a;
    a.CurFont = &font;
    a.Color = 0xFF;
    ASSERT_TRUE(dialog.VBChooseFont(a));
    EXPECT_EQ(a.flags, 0x141);
    EXPECT_EQ(a.PrinterDC, platform::gdi::HDC(nullptr));
    EXPECT_EQ(a.Color, 0xFF);  // Qt's dialog has no colour of its own
    EXPECT_EQ(font.Name, family);
    EXPECT_EQ(font.Size, 14);
    EXPECT_TRUE(font.Bold);
    // Bold comes back twice, as the flag and as weight 700.
    EXPECT_EQ(font.Weight, 700);
    EXPECT_TRUE(font.Italic);
    EXPECT_TRUE(font.Strikethrough);
    // Underline went in true and the chosen font lacks it, so the styles are replaced, not merged.
    EXPECT_FALSE(font.Underline);
}

TEST_F(ColourFontTest, CancelledOrRefusedFontLeavesEverything) {
    struct Case {
        const char* name;
        int32_t minSize, maxSize;
        int32_t extendedError;
        int dialogs;
    };
    const Case cases[] = {
        {"cancelled", 0, 0, 0, 1},
        {"smallest size above the largest", 20, 10,
         int32_t(platform::dialogs::CFERR_MAXLESSTHANMIN), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts the dialog count again, so each row checks its own call.
        ui.ClearRecords();
        platform::StdFont font;
        // The dialog writes through the CurFont pointer, so a copy is needed to compare with.
        const platform::StdFont before = font;
        cCommonDialog::FontArguments a;
        a.CurFont = &font;
        a.Color = 0x123;
        a.MinSize = c.minSize;
        a.MaxSize = c.maxSize;
        EXPECT_FALSE(dialog.VBChooseFont(a));
        EXPECT_EQ(font.Name, before.Name);
        EXPECT_EQ(font.Size, before.Size);
        EXPECT_EQ(a.Color, 0x123);
        EXPECT_EQ(dialog.APIReturn(), 0);
        EXPECT_EQ(dialog.ExtendedError(), c.extendedError);
        EXPECT_EQ(ui.DialogCount(), c.dialogs);
    }
}

TEST_F(ColourFontTest, LimitedSizesHoldTheChoiceInRange) {
    ui.QueueDialog(On<QFontDialog>([](QFontDialog& fonts) {
        QFont big = fonts.currentFont();
        big.setPointSize(72);
        fonts.setCurrentFont(big);
        return int(QDialog::Accepted);
    }));
    platform::StdFont font;
    cCommonDialog::FontArguments a;
    a.CurFont = &font;
    a.MinSize = 8;
    a.MaxSize = 24;
    ASSERT_TRUE(dialog.VBChooseFont(a));
    // A choice out of range is not refused: 72 is pulled down to the upper limit and the call
    // still succeeds.
    EXPECT_EQ(font.Size, 24);
}

TEST_F(ColourFontTest, AFontObjectIsRequired) {
    // CurFont is left unset. That is reported by throwing before a dialog opens, not by returning
    // false as a cancel does.
    cCommonDialog::FontArguments a;
    try {
        dialog.VBChooseFont(a);
        ADD_FAILURE() << "no error";
    } catch (const ReelkinError& error) {
        EXPECT_EQ(error.Number(), RuntimeError::ObjectNotSet);
    }
    EXPECT_EQ(ui.DialogCount(), 0);
}

}  // namespace
