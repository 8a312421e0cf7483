// SPDX-License-Identifier: GPL-3.0-or-later
// The output file picker ("..." on page 0) through the common save dialog, under the real
// window; and the start-up module's shell routines.
#include "app/mMain.h"
#include "tests/app/WizardFixture.h"
#include "tests/dialogs/ScriptedDialog.h"

#include <QDir>
#include <QFileDialog>
#include <QUrl>

#include <functional>

namespace wizardtest {
namespace {

using PickerTest = WizardTest;

// The script is queued before the click, because the click opens the dialog and runs it. The
// script first checks how the dialog was set up, then chooses a file, and the checks after the
// click look at what the window made of that choice.
TEST_F(PickerTest, AChoicePutsThePathIntoTheFileBoxAndStaysOnPage0) {
    const QString films = testenv::MakeFolder("films");
    // The current file lies in a different folder from the chosen one, so a result built from the
    // old folder could not pass.
    const QString current = testenv::MakeFolder("current") + "/old.avi";
    frmReelkin& window = Start();
    window.txtAVIFile()->setText(current);
    ui_.QueueDialog(On<QFileDialog>([&](QFileDialog& files) {
        EXPECT_EQ(files.acceptMode(), QFileDialog::AcceptSave);
        EXPECT_EQ(files.windowTitle(), "Save As");
        EXPECT_FALSE(files.testOption(QFileDialog::DontConfirmOverwrite));
        // The AVI filter matches both spellings, since file names on Linux are case-sensitive.
        EXPECT_EQ(files.nameFilters(),
                  (QStringList{"AVI Files (*.AVI) (*.AVI *.avi)", "All Files (*.*) (*)"}));
        EXPECT_EQ(files.selectedNameFilter(), "AVI Files (*.AVI)");
        // This suffix belongs with the choice below, where "clip" is selected and "clip.avi"
        // arrives in the box.
        EXPECT_EQ(files.defaultSuffix(), "avi");
        // It opens in the folder of the current output file, with an empty name.
        EXPECT_EQ(QDir(files.directory()).canonicalPath(),
                  QDir(QFileInfo(current).path()).canonicalPath());
        EXPECT_EQ(files.parentWidget(), &window);
        files.selectFile(films + "/clip");  // typed without an extension
        return int(QDialog::Accepted);
    }));
    window.cmdPick()->click();
    EXPECT_EQ(ui_.DialogCount(), 1);
    EXPECT_EQ(window.txtAVIFile()->text(), films + "/clip.avi");
    EXPECT_EQ(window.State().currentPage, 0);
    EXPECT_TRUE(ui_.Messages().empty());
}

// Linux takes longer names than the dialog's record holds: such a choice is refused aloud.
TEST_F(PickerTest, ANameLongerThanTheRecordHoldsIsReportedAndChangesNothing) {
    const QString films = testenv::MakeFolder("films");
    frmReelkin& window = Start();
    window.txtAVIFile()->setText("kept.avi");
    ui_.QueueDialog(On<QFileDialog>([&](QFileDialog& files) {
        // The name alone has 255 + 4 = 259 characters. The slash makes 260, so with any folder in
        // front the path is too long, although each part is a valid Linux name.
        files.selectFile(films + "/" + QString(255, QLatin1Char('n')) + ".avi");
        return int(QDialog::Accepted);
    }));
    window.cmdPick()->click();
    EXPECT_EQ(window.txtAVIFile()->text(), "kept.avi");
    ASSERT_EQ(ui_.Messages().size(), 1u);
    EXPECT_TRUE(ui_.Messages()[0].text.contains("longer than 260 characters"))
        << ui_.Messages()[0].text.toStdString();
}

// The three starting texts would each show a different unwanted change: a path rewritten, a bare
// name completed with a folder or an empty box filled in.
TEST_F(PickerTest, CancelChangesNothing) {
    struct Case {
        const char* name;
        QString current;
    };
    const Case cases[] = {{"a full path", testenv::MakeFolder("kept") + "/kept.avi"},
                          {"a bare name", "kept.avi"},
                          {"empty", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        frmReelkin& window = Start();
        window.txtAVIFile()->setText(c.current);
        window.cmdPick()->click();  // no script: the dialog is cancelled
        // Shows that the dialog did open; without this an unchanged box would prove nothing about
        // cancelling. The count is 1 in every round, so Start() must also reset it.
        EXPECT_EQ(ui_.DialogCount(), 1);
        EXPECT_EQ(window.txtAVIFile()->text(), c.current);
        EXPECT_EQ(window.State().currentPage, 0);
        EXPECT_TRUE(ui_.Messages().empty());
    }
}

// Neither text offers a usable folder: the first names none and the second names one that does not
// exist. Both go through the same window, one after the other.
TEST_F(PickerTest, WithoutAFolderOfItsOwnTheDialogKeepsItsOwnStart) {
    frmReelkin& window = Start();
    for (const QString& current : {QString("bare.avi"), QString("/no/such/folder/x.avi")}) {
        window.txtAVIFile()->setText(current);
        // Filled in by the script while the click runs, and so read only after the click has
        // returned.
        QString shown;
        ui_.QueueDialog(On<QFileDialog>([&](QFileDialog& files) {
            shown = files.directory().absolutePath();
            return int(QDialog::Rejected);
        }));
        window.cmdPick()->click();
        // Only the missing folder is ruled out. Where the dialog opens instead is left open here,
        // as the test's name says it keeps its own start.
        EXPECT_NE(shown, "/no/such/folder") << current.toStdString();
        EXPECT_EQ(window.txtAVIFile()->text(), current);
    }
}

TEST_F(PickerTest, ShellOpenTakesTargetsAsDataAndHasNoHomePage) {
    struct Case {
        QString target;
        int32_t result;
        std::vector<QUrl> opened;
    };
    // An empty target is reported as not found and opens nothing. A colon alone does not make a
    // web address: "odd:name.avi" is opened as a local file, while the https target stays a URL.
    // The quote, semicolon and blanks in the last path must arrive as plain characters of one file
    // name, not as parts of a command.
    const Case cases[] = {
        {"", mMain::SE_ERR_FNF, {}},
        {"/films/my clip.avi", mMain::kShellOpened, {QUrl::fromLocalFile("/films/my clip.avi")}},
        {"https://example.org/a b", mMain::kShellOpened, {QUrl("https://example.org/a b")}},
        {"odd:name.avi", mMain::kShellOpened, {QUrl::fromLocalFile("odd:name.avi")}},
        {"/films/a\";rm -rf x.avi", mMain::kShellOpened,
         {QUrl::fromLocalFile("/films/a\";rm -rf x.avi")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target.toStdString());
        // No window is started between the cases, so the records are cleared by hand; otherwise
        // the targets opened earlier would still be in the list compared below.
        ui_.ClearRecords();
        EXPECT_EQ(mMain::ShellOpen(c.target), c.result);
        EXPECT_EQ(ui_.OpenedTargets(), c.opened);
    }
    // Both answers are tried, so a fixed result from IsOnline() would fail one of them.
    for (const bool online : {false, true}) {
        ui_.SetOnline(online);
        EXPECT_EQ(mMain::IsOnline(), online);
    }
}

}  // namespace
}  // namespace wizardtest
