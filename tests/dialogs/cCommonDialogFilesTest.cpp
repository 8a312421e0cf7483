// SPDX-License-Identifier: GPL-3.0-or-later
// cCommonDialog's open and save dialogs, scripted on the real QFileDialog: what the dialog is
// given, and what the caller gets back after a choice, a cancel and a failure.
#include "dialogs/cCommonDialog.h"

#include "platform/core/ReelkinError.h"
#include "platform/ui/CommonDialogs.h"
#include "tests/support/ScriptedUserInterface.h"
#include "tests/support/TestEnvironment.h"
#include "tests/dialogs/ScriptedDialog.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace {

using Arguments = cCommonDialog::OpenFileArguments;

// Lets expected filters be written with bars, since a zero inside a plain literal would end the
// string early. The text is taken by value, so the replacement works on a copy.
QString Zeros(QString text) { return text.replace(QLatin1Char('|'), QChar(0)); }

// Creates an empty file, or empties an existing one, and returns its path so that a test can make
// and name it in one step. The open dialogs need it because their file modes accept existing
// files.
QString Touch(const QString& path) {
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    return path;
}

// The scripts play the user on the real QFileDialog, and run inside the VBGet call that opens it.
// That is why they can capture a test's locals by reference. With no script queued the dialog is
// cancelled.
class FileDialogsTest : public ::testing::Test {
protected:
    platform::ScriptedUserInterface ui;
    cCommonDialog dialog;
    QString folder = testenv::MakeFolder("pictures");
};

TEST_F(FileDialogsTest, OpenGivesTheChosenFileTitlePairAndIndex) {
    const QString chosen = Touch(folder + "/warm.PAL");
    ui.QueueDialog(On<QFileDialog>([&](QFileDialog& files) {
        EXPECT_EQ(files.acceptMode(), QFileDialog::AcceptOpen);
        EXPECT_EQ(files.fileMode(), QFileDialog::ExistingFile);
        EXPECT_EQ(files.windowTitle(), "Pick a palette");
        // Canonical paths are compared because one folder can be spelled in several ways, for
        // instance through a symbolic link.
        EXPECT_EQ(QDir(files.directory()).canonicalPath(), QDir(folder).canonicalPath());
        // Patterns match in any letter case; "*.*" matches every name.
        EXPECT_EQ(files.nameFilters(),
                  (QStringList{"Palette Files (*.PAL) (*.PAL *.pal)", "All Files (*.*) (*)"}));
        EXPECT_EQ(files.selectedNameFilter(), "Palette Files (*.PAL)");  // patterns hidden
        files.selectFile(chosen);
        return int(QDialog::Accepted);
    }));
    Arguments a;
    // A leftover name, to show that the chosen path replaces it.
    a.Filename = "old name";
    a.Filter = "Palette Files (*.PAL)|*.PAL|All Files (*.*)|*.*";
    a.InitDir = folder;
    a.DlgTitle = "Pick a palette";
    ASSERT_TRUE(dialog.VBGetOpenFileName(a));
    EXPECT_EQ(a.Filename, chosen);
    EXPECT_EQ(a.FileTitle, "warm.PAL");
    // Filter goes both ways: in with all the pairs divided by bars, out with just the chosen pair
    // divided by a zero character.
    EXPECT_EQ(a.Filter, Zeros("Palette Files (*.PAL)|*.PAL"));
    EXPECT_EQ(a.FilterIndex, 1);
    EXPECT_EQ(a.flags, 0x1000);
    EXPECT_EQ(dialog.APIReturn(), 1);
    EXPECT_EQ(dialog.ExtendedError(), 0);
}

TEST_F(FileDialogsTest, TheSecondPairChosenComesBackWithItsIndex) {
    const QString chosen = Touch(folder + "/notes.txt");
    ui.QueueDialog(On<QFileDialog>([&](QFileDialog& files) {
        EXPECT_EQ(files.windowTitle(), "Open");  // no title given: the dialog's own
        // Qt counts filters from 0 and FilterIndex counts from 1, so at(1) comes back as 2.
        files.selectNameFilter(files.nameFilters().at(1));
        files.selectFile(chosen);
        return int(QDialog::Accepted);
    }));
    Arguments a;
    a.Filter = "Palette Files (*.PAL)|*.PAL|All Files (*.*)|*.*";
    ASSERT_TRUE(dialog.VBGetOpenFileName(a));
    EXPECT_EQ(a.Filter, Zeros("All Files (*.*)|*.*"));
    EXPECT_EQ(a.FilterIndex, 2);
}

TEST_F(FileDialogsTest, CancelAndFailureClearTheOutputs) {
    struct Case {
        const char* name;
        bool save;
        bool fail;  // the chosen path does not fit the 260-character buffer
        // A dialog without a result sets the index to -1 for open but to 0 for save. The extended
        // error is what tells a failure from a cancel.
        int32_t filterIndex, extendedError;
    };
    const Case cases[] = {
        {"open cancelled", false, false, -1, 0},
        {"save cancelled", true, false, 0, 0},
        {"open failed", false, true, -1, int32_t(platform::dialogs::FNERR_BUFFERTOOSMALL)},
        {"save failed", true, true, 0, int32_t(platform::dialogs::FNERR_BUFFERTOOSMALL)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The folder name stays under the usual 255-character limit for one name, so it can be
        // created. With its slash and "/clip.avi" it already makes 260 characters, and the folder
        // in front takes the path over the buffer size.
        const QString deep = folder + "/" + QString(250, 'd');
        QDir().mkpath(deep);
        const QString tooLong = Touch(deep + "/clip.avi");
        // Rows that are cancelled queue nothing, which makes the dialog end as rejected.
        if (c.fail) {
            ui.QueueDialog(On<QFileDialog>([&](QFileDialog& files) {
                files.selectFile(tooLong);
                return int(QDialog::Accepted);
            }));
        }
        cCommonDialog::SaveFileArguments save;
        Arguments open;
        // The outputs checked below belong to the shared base, so one reference serves both kinds.
        // The cast gives the two branches a common type; the calls still take the derived objects.
        cCommonDialog::FileArguments& a = c.save ? static_cast<cCommonDialog::FileArguments&>(save)
                                                 : open;
        // Every output starts with a value that differs from the cleared one, so a field left
        // alone would show.
        a.Filename = "clip.avi";
        a.FileTitle = "clip";
        a.FilterIndex = 2;
        a.flags = 0x8;
        const bool chosen = c.save ? dialog.VBGetSaveFileName(save) : dialog.VBGetOpenFileName(open);
        EXPECT_FALSE(chosen);
        EXPECT_EQ(a.Filename, "");
        EXPECT_EQ(a.FileTitle, "");
        EXPECT_EQ(a.Filter, "");
        EXPECT_EQ(a.flags, 0);
        EXPECT_EQ(a.FilterIndex, c.filterIndex);
        EXPECT_EQ(dialog.APIReturn(), 0);
        EXPECT_EQ(dialog.ExtendedError(), c.extendedError);
    }
}

TEST_F(FileDialogsTest, ANameOver260CharactersIsRefusedBeforeTheDialogOpens) {
    Arguments a;
    // One character over the limit. The caller gets an exception here, whereas a chosen path that
    // is too long gives false and an extended error.
    a.Filename = QString(261, 'n');
    EXPECT_THROW(dialog.VBGetOpenFileName(a), ReelkinError);
    EXPECT_EQ(ui.DialogCount(), 0);
}

TEST_F(FileDialogsTest, ReadOnlyBoxInAndOut) {
    struct Case {
        const char* name;
        bool readOnlyIn;
        bool hideReadOnly;
        // Empty means that the user leaves the box as it was passed in; a held false means that
        // the user unchecks it.
        std::optional<bool> userSets;  // the user's last word on the box, if any
        bool readOnlyOut;
        bool flagOut;
    };
    const Case cases[] = {
        {"passed false, left unchecked", false, false, std::nullopt, false, false},
        {"passed true, left checked", true, false, std::nullopt, true, true},
        {"passed true, unchecked by the user", true, false, false, true, false},
        {"passed false, checked by the user", false, false, true, true, true},
        {"box hidden", false, true, std::nullopt, false, false},
    };
    const QString chosen = Touch(folder + "/a.bmp");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui.QueueDialog(On<QFileDialog>([&](QFileDialog& files) {
            // The box is looked up by object name and must be absent, not just unchecked, when
            // HideReadOnly is set.
            auto* box = files.findChild<QCheckBox*>("readOnlyBox");
            EXPECT_EQ(box == nullptr, c.hideReadOnly);
            if (box) {
                EXPECT_EQ(box->isChecked(), c.readOnlyIn);
                if (c.userSets) box->setChecked(*c.userSets);
            }
            files.selectFile(chosen);
            return int(QDialog::Accepted);
        }));
        Arguments a;
        a.ReadOnly = c.readOnlyIn;
        a.HideReadOnly = c.hideReadOnly;
        ASSERT_TRUE(dialog.VBGetOpenFileName(a));
        EXPECT_EQ(a.ReadOnly, c.readOnlyOut);
        // The lowest bit of flags has to agree with the ReadOnly field.
        EXPECT_EQ((a.flags & 0x1) != 0, c.flagOut);
    }
}

TEST_F(FileDialogsTest, SaveAsksBeforeOverwritingAndAddsTheDefaultExtension) {
    ui.QueueDialog(On<QFileDialog>([&](QFileDialog& files) {
        EXPECT_EQ(files.acceptMode(), QFileDialog::AcceptSave);
        EXPECT_EQ(files.windowTitle(), "Save As");
        EXPECT_FALSE(files.testOption(QFileDialog::DontConfirmOverwrite));
        EXPECT_EQ(files.defaultSuffix(), "avi");
        // The name is given without an extension, so the default suffix turns "clip" into
        // "clip.avi" in the outputs.
        files.selectFile(folder + "/clip");
        return int(QDialog::Accepted);
    }));
    cCommonDialog::SaveFileArguments a;
    a.Filter = "AVI Files (*.AVI)|*.AVI|All Files (*.*)|*.*";
    a.DefaultExt = "avi";
    ASSERT_TRUE(dialog.VBGetSaveFileName(a));
    EXPECT_EQ(a.Filename, folder + "/clip.avi");
    EXPECT_EQ(a.FileTitle, "clip.avi");
    EXPECT_EQ(a.flags, 0x6);
    EXPECT_EQ(a.Filter, Zeros("AVI Files (*.AVI)|*.AVI"));

    ui.QueueDialog(On<QFileDialog>([&](QFileDialog& files) {
        EXPECT_TRUE(files.testOption(QFileDialog::DontConfirmOverwrite));
        return int(QDialog::Rejected);
    }));
    cCommonDialog::SaveFileArguments quiet;
    // The first save left this field alone and was asked to confirm, so prompting is the default.
    // Here the dialog may be cancelled, as just the option it was opened with matters.
    quiet.OverWritePrompt = false;
    EXPECT_FALSE(dialog.VBGetSaveFileName(quiet));
}

TEST_F(FileDialogsTest, MultipleSelectionGivesTheFolder) {
    const QString one = Touch(folder + "/1.bmp"), two = Touch(folder + "/2.bmp");
    ui.QueueDialog(On<QFileDialog>([&](QFileDialog& files) {
        EXPECT_EQ(files.fileMode(), QFileDialog::ExistingFiles);
        // The names below are relative and no InitDir is passed, so the script must set the folder
        // itself.
        files.setDirectory(folder);
        // Several files go in as quoted names in one string, the way a user types them in the name
        // box.
        files.selectFile("\"1.bmp\" \"2.bmp\"");
        return int(QDialog::Accepted);
    }));
    Arguments a;
    a.MultiSelect = true;
    ASSERT_TRUE(dialog.VBGetOpenFileName(a));
    // With several files chosen, Filename holds their folder and not one of the files.
    EXPECT_EQ(QDir(a.Filename).canonicalPath(), QDir(folder).canonicalPath());
    EXPECT_EQ(a.flags & 0x200, 0x200);
}

// Taking a title from a path opens no dialog, so this test needs neither the fixture nor a
// scripted interface. A path that ends in a slash, holds a wildcard or has too long a name gives
// an empty title. The buffer takes 260 characters including the closing zero, so a name of 259
// fits and one of 260 does not.
TEST(FileTitle, NameWithoutFolderOrEmpty) {
    const cCommonDialog dialog;
    struct Case {
        QString path, title;
    };
    const Case cases[] = {
        {"/films/clip.avi", "clip.avi"},
        {"clip.avi", "clip.avi"},
        {"/films/", ""},
        {"", ""},
        {"/films/*.avi", ""},
        {"/films/" + QString(260, 'x'), ""},  // needs a larger buffer
        {"/films/" + QString(259, 'x'), QString(259, 'x')},
    };
    // The length is printed instead of the path because it tells the two long rows apart: 267 and
    // 266 characters with "/films/".
    for (const Case& c : cases) EXPECT_EQ(dialog.VBGetFileTitle(c.path), c.title) << c.path.size();
}

}  // namespace
