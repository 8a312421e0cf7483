// SPDX-License-Identifier: GPL-3.0-or-later
// The folder browser: flag word, errors, special folders, and scripted walks through the real
// chooser dialog (shown on the offscreen platform).
#include "dialogs/cBrowseForFolder.h"

#include "platform/core/ProgramInfo.h"
#include "platform/core/ReelkinError.h"
#include "platform/ui/FolderChooserDialog.h"
#include "tests/support/ScriptedUserInterface.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <string>

using platform::FolderChooserDialog;

namespace {

// Shows the chooser (as exec would), runs `steps` on it and gives the dialog's result.
std::function<int(QDialog&)> Walk(std::function<void(FolderChooserDialog&)> steps) {
    // The steps are captured by copy, because the parameter is gone by the time the queued script
    // runs.
    return [steps](QDialog& d) {
        // A cast to a reference throws std::bad_cast when some other dialog comes up, so a script
        // cannot run on the wrong one.
        auto& chooser = dynamic_cast<FolderChooserDialog&>(d);
        chooser.show();
        steps(chooser);
        // The steps are expected to close the dialog. If they do not, the result is still 0, which
        // counts as cancelled.
        return chooser.result();
    };
}

// Sends a real click and does not call accept(), so a disabled OK button ignores it just as it
// would for a person.
void PressOk(FolderChooserDialog& chooser) {
    QTest::mouseClick(chooser.OkButton(), Qt::LeftButton);
}

// Selecting everything first makes the typed text replace what is there. Key events are used and
// not setText(), so the box sees an edit made by the user.
void TypeName(FolderChooserDialog& chooser, const QString& text) {
    chooser.EditBox()->selectAll();
    QTest::keyClicks(chooser.EditBox(), text);
}

// Reads the full path kept under Qt::UserRole, not the text the tree shows for the item.
QStringList TopFolders(const FolderChooserDialog& chooser) {
    QStringList paths;
    for (int i = 0; i < chooser.FolderTree()->topLevelItemCount(); ++i)
        paths << chooser.FolderTree()->topLevelItem(i)->data(0, Qt::UserRole).toString();
    return paths;
}

// Checks number, source and description together. Returning without an error is a failure too, but
// not a fatal one, so the steps after it still run and can close the dialog.
void ExpectError(const std::function<void()>& action, int32_t number, const QString& description) {
    try {
        action();
        ADD_FAILURE() << "no error raised";
    } catch (const ReelkinError& error) {
        EXPECT_EQ(error.Number(), number);
        EXPECT_EQ(error.Source(),
                  platform::ExecutableBaseName() + QStringLiteral(".cBrowseForFolder"));
        EXPECT_EQ(error.Description(), description);
    }
}

// Switches the current folder for the life of the object.
class CurrentFolder {
public:
    // The old folder is read in the initialiser, before the body switches; the other way round it
    // would be lost.
    explicit CurrentFolder(const QString& folder) : previous_(QDir::currentPath()) {
        QDir::setCurrent(folder);
    }
    // The current folder belongs to the whole process. Restoring it here also covers a test that
    // leaves early through a failed ASSERT.
    ~CurrentFolder() { QDir::setCurrent(previous_); }

private:
    QString previous_;
};

// Each test gets a fresh pair. The interface is declared first, so it exists before the browser
// and outlives it. Dialogs the browser opens are answered by the scripts queued on it.
class BrowseForFolderTest : public ::testing::Test {
protected:
    platform::ScriptedUserInterface ui;
    cBrowseForFolder browser;
};

}  // namespace

TEST_F(BrowseForFolderTest, StartsWithItsDefaults) {
    EXPECT_EQ(browser.Title(), "Choose Folder");
    EXPECT_EQ(browser.hwndOwner(), nullptr);
    EXPECT_TRUE(browser.InitialDir().isEmpty());
    EXPECT_TRUE(browser.RootDir().isEmpty());
    EXPECT_TRUE(browser.DisplayName().isEmpty());
    EXPECT_EQ(browser.Flags(), 0);
}

TEST_F(BrowseForFolderTest, EachSettingAddsItsBitsToTheFlagWord) {
    struct Case {
        // The setter under test, as a member pointer, so that one loop can serve all the settings.
        void (cBrowseForFolder::*set)(bool);
        int32_t flags;
    };
    const Case cases[] = {
        {&cBrowseForFolder::SetEditBox, 0x10},        {&cBrowseForFolder::SetStatusText, 0x04},
        {&cBrowseForFolder::SetFileSystemOnly, 0x09}, {&cBrowseForFolder::SetValidateEditBox, 0x20},
        {&cBrowseForFolder::SetUseNewUI, 0x40},
    };
    // Lives across the loop and gathers every setting, while a new object in each round shows the
    // bits of one setting alone.
    cBrowseForFolder all;
    for (const Case& c : cases) {
        cBrowseForFolder one;
        (one.*c.set)(true);
        EXPECT_EQ(one.Flags(), c.flags);
        (all.*c.set)(true);
    }
    // 0x10, 0x04, 0x09, 0x20 and 0x40 share no bits, so together they make 0x7D.
    EXPECT_EQ(all.Flags(), 0x7D);
}

TEST_F(BrowseForFolderTest, SetFolderAndSetStatusFailUnlessTheDialogIsShown) {
    const QString text = QStringLiteral("Operation invalid unless dialog is displayed.");
    const int32_t notShown = cBrowseForFolder::ErrorNotShown;
    EXPECT_EQ(notShown, 26002);
    ExpectError([&] { browser.SetStatus(QStringLiteral("hello")); }, notShown, text);
    ExpectError([&] { browser.SetFolder(QDir::tempPath()); }, notShown, text);

    // ...and again once a dialog has come and gone.
    ui.QueueDialog(Walk([](FolderChooserDialog& chooser) { chooser.reject(); }));
    // Returns once the script has rejected the dialog. From then on the browser must count as not
    // shown again.
    browser.BrowseForFolder();
    ExpectError([&] { browser.SetStatus(QStringLiteral("hello")); }, notShown, text);
}

TEST_F(BrowseForFolderTest, APathThatCannotBeMadeFullRaisesTheSystemError) {
    EXPECT_EQ(cBrowseForFolder::kSystemErrorBase, 0x80047148u);
    // The system's errno value is added to the base. The sum is above the largest int32_t, so the
    // cast makes it a negative number.
    const int32_t number = int32_t(cBrowseForFolder::kSystemErrorBase + EINVAL);
    const QString message = QString::fromStdString(std::system_category().message(EINVAL));
    // With an empty message the comparisons of the description would prove little.
    ASSERT_FALSE(message.isEmpty());

    // A zero character cannot be part of a path, which gives EINVAL. The setter itself accepts the
    // text; the error comes only from BrowseForFolder.
    browser.SetInitialDir(QStringLiteral("pics") + QChar(0) + QStringLiteral("x"));
    ExpectError([&] { browser.BrowseForFolder(); }, number, message);
    EXPECT_EQ(ui.DialogCount(), 0);  // failed before the dialog opened

    cBrowseForFolder rooted;
    rooted.SetRootDir(QStringLiteral("a") + QChar(0));
    ExpectError([&] { rooted.BrowseForFolder(); }, number, message);

    // While shown, SetFolder fails the same way and the dialog carries on.
    cBrowseForFolder shown;
    const QString folder = testenv::MakeFolder(QStringLiteral("ok"));
    ui.QueueDialog(Walk([&](FolderChooserDialog& chooser) {
        ExpectError([&] { shown.SetFolder(QString(QChar(0))); }, number, message);
        // An empty path is a different error from one with a zero character: ENOENT and not
        // EINVAL.
        ExpectError([&] { shown.SetFolder(QString()); },
                    int32_t(cBrowseForFolder::kSystemErrorBase + ENOENT),
                    QString::fromStdString(std::system_category().message(ENOENT)));
        // The two failed calls must leave the dialog usable, so a good folder can still be
        // selected and confirmed.
        shown.SetFolder(folder);
        PressOk(chooser);
    }));
    EXPECT_EQ(shown.BrowseForFolder(), folder);
}

TEST_F(BrowseForFolderTest, CancelReturnsEmptyAndLeavesNoDisplayName) {
    const QString folder = testenv::MakeFolder(QStringLiteral("Holiday"));
    browser.SetInitialDir(folder);
    ui.QueueDialog(Walk(PressOk));
    // Fatal if it fails: the cancel below needs an earlier display name, or there would be nothing
    // for it to clear.
    ASSERT_EQ(browser.BrowseForFolder(), folder);
    EXPECT_EQ(browser.DisplayName(), "Holiday");

    ui.QueueDialog(Walk([](FolderChooserDialog& chooser) {
        QTest::mouseClick(chooser.CancelButton(), Qt::LeftButton);
    }));
    EXPECT_EQ(browser.BrowseForFolder(), QString());
    EXPECT_EQ(browser.DisplayName(), QString());

    // Without any script the dialog is cancelled too.
    EXPECT_EQ(browser.BrowseForFolder(), QString());
}

TEST_F(BrowseForFolderTest, RelativeFoldersAreSelectedByTheirFullPathAndReadBackSo) {
    const QString base = testenv::MakeFolder(QStringLiteral("base"));
    QDir(base).mkpath(QStringLiteral("root/pics/2024"));
    // Relative folders are resolved against the process's current folder, so this object has to
    // stay alive until BrowseForFolder has returned.
    CurrentFolder current(base);
    browser.SetRootDir(QStringLiteral("root"));
    // The "." and ".." parts have to be folded away: root/./pics/../pics/2024 becomes
    // root/pics/2024 below the base folder.
    browser.SetInitialDir(QStringLiteral("root/./pics/../pics/2024"));

    QStringList tops;
    QString selected;
    // Tree and selection are copied out while the dialog is up, and compared after BrowseForFolder
    // has returned.
    ui.QueueDialog(Walk([&](FolderChooserDialog& chooser) {
        tops = TopFolders(chooser);
        selected = chooser.SelectedPath();
        PressOk(chooser);
    }));
    EXPECT_EQ(browser.BrowseForFolder(), base + "/root/pics/2024");
    EXPECT_EQ(tops, QStringList{base + "/root"});
    EXPECT_EQ(selected, base + "/root/pics/2024");
    // Browsing replaces the relative settings by their full paths, so reading them back gives what
    // was really used.
    EXPECT_EQ(browser.RootDir(), base + "/root");
    EXPECT_EQ(browser.InitialDir(), base + "/root/pics/2024");
}

// A folder that does not exist raises no error, unlike a path that cannot be made full. It is
// passed over and the dialog opens at its usual start.
TEST_F(BrowseForFolderTest, MissingFoldersStillOpenTheDialog) {
    const QString base = testenv::MakeFolder(QStringLiteral("base"));
    browser.SetInitialDir(base + "/gone");
    browser.SetRootDir(base + "/also-gone");
    QStringList tops;
    QString selected;
    ui.QueueDialog(Walk([&](FolderChooserDialog& chooser) {
        tops = TopFolders(chooser);
        selected = chooser.SelectedPath();
        chooser.reject();
    }));
    EXPECT_EQ(browser.BrowseForFolder(), QString());
    EXPECT_EQ(ui.DialogCount(), 1);
    // No root folder: the tree starts at the home folder and the top of the file system, and
    // the first of them is selected.
    EXPECT_EQ(tops, (QStringList{QDir::homePath(), QDir::rootPath()}));
    EXPECT_EQ(selected, QDir::homePath());
}

TEST_F(BrowseForFolderTest, TheStatusLineFollowsTheSelection) {
    const QString base = testenv::MakeFolder(QStringLiteral("base"));
    QDir(base).mkpath(QStringLiteral("a/b"));
    browser.SetStatusText(true);
    browser.SetRootDir(base);
    browser.SetInitialDir(base + "/a");
    ui.QueueDialog(Walk([&](FolderChooserDialog& chooser) {
        EXPECT_TRUE(chooser.StatusLine()->isVisible());
        // The line already shows the starting folder before anything has been clicked.
        EXPECT_EQ(chooser.StatusText(), base + "/a");
        // A person opens "a" and clicks "b".
        QTreeWidgetItem* a = chooser.FolderTree()->currentItem();
        chooser.FolderTree()->expandItem(a);
        // Guards child(0), which is null for an item without children. A failure leaves only this
        // script, with the dialog not accepted, so the result check below fails as well.
        ASSERT_EQ(a->childCount(), 1);
        // Changing the current item is enough to move the selection and rewrite the status line;
        // no click is needed.
        chooser.FolderTree()->setCurrentItem(a->child(0));
        EXPECT_EQ(chooser.StatusText(), base + "/a/b");
        PressOk(chooser);
    }));
    EXPECT_EQ(browser.BrowseForFolder(), base + "/a/b");
    EXPECT_EQ(browser.DisplayName(), "b");
}

TEST_F(BrowseForFolderTest, EventsLetTheHolderSteerTheDialog) {
    const QString base = testenv::MakeFolder(QStringLiteral("base"));
    QDir(base).mkpath(QStringLiteral("first"));
    QDir(base).mkpath(QStringLiteral("second"));
    QDir(base).mkpath(QStringLiteral("locked"));
    browser.SetStatusText(true);
    browser.SetInitialDir(base + "/first");

    QStringList events;
    QObject::connect(&browser, &cBrowseForFolder::Initialized, [&] {
        events << "Initialized";
        browser.SetStatus(QStringLiteral("Pick the pictures"));
        // Selecting a folder from inside this handler raises SelectionChanged in turn, which is
        // why "second" follows "Initialized" in the list of events.
        browser.SetFolder(base + "/second");
    });
    QObject::connect(&browser, &cBrowseForFolder::SelectionChanged,
                     [&](const QString& path, bool& allowOk) {
                         events << "SelectionChanged " + QDir(base).relativeFilePath(path);
                         // Before Initialized the dialog is not known yet: no effect.
                         browser.SetStatus(QStringLiteral("from the handler"));
                         // The flag is only ever cleared here. For other folders it keeps the
                         // value it came with, which must be true for OK to be enabled.
                         if (path.endsWith(QLatin1String("locked"))) allowOk = false;
                     });

    ui.QueueDialog(Walk([&](FolderChooserDialog& chooser) {
        EXPECT_EQ(chooser.SelectedPath(), base + "/second");
        // The Initialized handler wrote "Pick the pictures" first, but its SetFolder call then ran
        // the selection handler, and the last text written stays.
        EXPECT_EQ(chooser.StatusText(), "from the handler");
        EXPECT_TRUE(chooser.OkEnabled());

        chooser.SetSelection(base + "/locked");
        EXPECT_FALSE(chooser.OkEnabled());
        PressOk(chooser);  // a disabled OK does nothing
        EXPECT_TRUE(chooser.isVisible());

        chooser.SetSelection(base + "/first");
        EXPECT_TRUE(chooser.OkEnabled());  // an allowed selection enables OK again
        PressOk(chooser);
    }));
    EXPECT_EQ(browser.BrowseForFolder(), base + "/first");
    // The starting folder is reported before Initialized. The click on the disabled OK adds no
    // event.
    EXPECT_EQ(events,
              (QStringList{"SelectionChanged first", "Initialized", "SelectionChanged second",
                           "SelectionChanged locked", "SelectionChanged first"}));
}

TEST_F(BrowseForFolderTest, StatusLineIsWrittenEvenWithoutHandlersAndHiddenWithoutStatusText) {
    const QString folder = testenv::MakeFolder(QStringLiteral("plain"));
    browser.SetInitialDir(folder);
    ui.QueueDialog(Walk([&](FolderChooserDialog& chooser) {
        // Must be asked while the dialog is shown, since isVisible() is false for any widget of a
        // hidden window.
        EXPECT_FALSE(chooser.StatusLine()->isVisible());
        EXPECT_FALSE(chooser.EditBox()->isVisible());
        // The text is kept up to date even though the line that would show it is hidden.
        EXPECT_EQ(chooser.StatusText(), folder);
        chooser.reject();
    }));
    browser.BrowseForFolder();
}

TEST_F(BrowseForFolderTest, TypedNames) {
    const QString base = testenv::MakeFolder(QStringLiteral("base"));
    QDir(base).mkpath(QStringLiteral("pics/summer"));
    QDir(base).mkpath(QStringLiteral("other"));

    struct Case {
        const char* name;
        bool validate;
        bool keepOpen;
        QString typed;
        QString result;
        bool validationFailed;
    };
    // A bare name is looked up below the selected folder, so "summer" becomes pics/summer, while a
    // full path stands alone. A name that leads nowhere gives an empty result when validated;
    // otherwise it is ignored and the selection is returned.
    const Case cases[] = {
        {"subfolder of the selection", true, false, "summer", base + "/pics/summer", false},
        {"full path", true, false, base + "/other", base + "/other", false},
        {"bad name, validated, closes", true, false, "winter", QString(), true},
        {"bad name, not validated, takes the selection", false, false, "winter", base + "/pics",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cBrowseForFolder b;
        b.SetEditBox(true);
        b.SetStatusText(true);
        b.SetValidateEditBox(c.validate);
        b.SetInitialDir(base + "/pics");
        QStringList failures;
        // The handler leaves its Boolean alone, so after a failed validation the dialog closes.
        QObject::connect(&b, &cBrowseForFolder::ValidationFailed,
                         [&](const QString& path, bool&) { failures << path; });
        ui.QueueDialog(Walk([&](FolderChooserDialog& chooser) {
            EXPECT_TRUE(chooser.EditBox()->isVisible());
            // The box starts with the last part of the selected path, not with the whole path.
            // TypeName has to replace it, or the new text would be added to "pics".
            EXPECT_EQ(chooser.EditBox()->text(), "pics");
            TypeName(chooser, c.typed);
            PressOk(chooser);
        }));
        EXPECT_EQ(b.BrowseForFolder(), c.result);
        // The text handed to the handler is the whole message, "Path invalid: winter", and not the
        // bare path. Where validation is off or succeeds, the signal is not raised.
        EXPECT_EQ(failures,
                  c.validationFailed ? QStringList{"Path invalid: " + c.typed} : QStringList{});
    }
}

TEST_F(BrowseForFolderTest, ABadTypedNameCanKeepTheDialogOpen) {
    const QString base = testenv::MakeFolder(QStringLiteral("base"));
    QDir(base).mkpath(QStringLiteral("good"));
    browser.SetEditBox(true);
    browser.SetStatusText(true);
    browser.SetValidateEditBox(true);
    browser.SetInitialDir(base);
    // Setting the reference to true is the holder's way to refuse the closing, so the user can
    // correct the name.
    QObject::connect(&browser, &cBrowseForFolder::ValidationFailed,
                     [](const QString&, bool& keepOpen) { keepOpen = true; });
    ui.QueueDialog(Walk([&](FolderChooserDialog& chooser) {
        TypeName(chooser, QStringLiteral("no such"));
        PressOk(chooser);
        EXPECT_TRUE(chooser.isVisible());
        // OK stays disabled until the text changes, so the same bad name cannot be confirmed twice
        // in a row.
        EXPECT_FALSE(chooser.OkEnabled());
        EXPECT_EQ(chooser.StatusText(), "Path invalid: no such");

        // Typing again enables OK; a good name closes the dialog.
        TypeName(chooser, QStringLiteral("good"));
        EXPECT_TRUE(chooser.OkEnabled());
        PressOk(chooser);
    }));
    // "good" was looked up below the base folder, which stayed selected through the failed
    // attempt.
    EXPECT_EQ(browser.BrowseForFolder(), base + "/good");
    EXPECT_EQ(browser.DisplayName(), "good");
}

TEST_F(BrowseForFolderTest, NewStyleDialogIsResizableAndTheOldOneIsNot) {
    for (const bool newUi : {false, true}) {
        cBrowseForFolder b;
        b.SetUseNewUI(newUi);
        b.SetTitle(QStringLiteral("Where are your pictures?"));
        ui.QueueDialog(Walk([&](FolderChooserDialog& chooser) {
            // A dialog of fixed size has equal minimum and maximum sizes. The two differ only when
            // it can be resized, which must match the new style setting.
            EXPECT_EQ(chooser.minimumSize() != chooser.maximumSize(), newUi);
            // The label is found by its object name. Renaming it would make findChild return null,
            // and this line would then read through a null pointer.
            EXPECT_EQ(chooser.findChild<QLabel*>(QStringLiteral("title"))->text(),
                      "Where are your pictures?");
            chooser.reject();
        }));
        b.BrowseForFolder();
    }
}

TEST_F(BrowseForFolderTest, SpecialFolders) {
    const QString home = QDir::homePath();
    // The folders have to exist, as a known identifier whose folder is missing gives an empty
    // path. mkpath also succeeds when the folder is already there. Music is not made, and its row
    // relies on the home folder having none.
    QDir(home).mkpath(QStringLiteral("Pictures"));
    QDir(home).mkpath(QStringLiteral("Videos"));
    QDir(home).mkpath(QStringLiteral("Documents"));
    QDir(home).mkpath(QStringLiteral("Desktop"));
    QDir(home).mkpath(QStringLiteral(".local/share"));
    struct Case {
        int32_t csidl;
        QString path;
    };
    const Case cases[] = {
        {cBrowseForFolder::CSIDL_MYPICTURES, home + "/Pictures"},
        {cBrowseForFolder::CSIDL_MYVIDEO, home + "/Videos"},
        {cBrowseForFolder::CSIDL_PERSONAL, home + "/Documents"},
        {cBrowseForFolder::CSIDL_DESKTOP, home + "/Desktop"},
        {cBrowseForFolder::CSIDL_DESKTOPDIRECTORY, home + "/Desktop"},
        {cBrowseForFolder::CSIDL_PROFILE, home},
        {cBrowseForFolder::CSIDL_APPDATA, home + "/.local/share"},
        {cBrowseForFolder::CSIDL_MYMUSIC, QString()},  // not there
        {0x0024, QString()},                           // not known here
        {-1, QString()},
    };
    // An unknown or negative identifier gives an empty path as well, and no error.
    for (const Case& c : cases) {
        EXPECT_EQ(browser.SpecialFolderLocation(c.csidl), c.path) << "CSIDL " << c.csidl;
    }
}

TEST_F(BrowseForFolderTest, HiddenFoldersAreNotListedButCanBeChosenByPath) {
    const QString base = testenv::MakeFolder(QStringLiteral("base"));
    QDir(base).mkpath(QStringLiteral(".cache/thumbs"));
    QDir(base).mkpath(QStringLiteral("pics"));
    QDir(base).mkpath(QStringLiteral("empty"));
    browser.SetRootDir(base);
    QStringList listed;
    // Starts as true so that the check at the end also fails when "empty" is not listed at all.
    bool emptyLooksOpenable = true;
    ui.QueueDialog(Walk([&](FolderChooserDialog& chooser) {
        QTreeWidgetItem* root = chooser.FolderTree()->topLevelItem(0);
        chooser.FolderTree()->expandItem(root);
        for (int i = 0; i < root->childCount(); ++i) {
            listed << root->child(i)->text(0);
            // A folder without subfolders must not show an arrow for opening it, which is what the
            // indicator policy decides.
            if (root->child(i)->text(0) == "empty")
                emptyLooksOpenable =
                    root->child(i)->childIndicatorPolicy() == QTreeWidgetItem::ShowIndicator;
        }
        // The tree does not list .cache, yet a path through it can still be selected and then
        // confirmed with OK.
        browser.SetFolder(base + "/.cache/thumbs");
        PressOk(chooser);
    }));
    EXPECT_EQ(browser.BrowseForFolder(), base + "/.cache/thumbs");
    // The order counts too: "empty" comes before "pics" although it was made last.
    EXPECT_EQ(listed, (QStringList{"empty", "pics"}));
    EXPECT_FALSE(emptyLooksOpenable);
}

TEST_F(BrowseForFolderTest, TheStartingFolderOpensInTheMiddleOfTheView) {
    const QString base = testenv::MakeFolder(QStringLiteral("base"));
    // Two digits with a leading zero keep the names in number order, album 00 to album 79. Album
    // 40 then has 40 folders above it and 39 below, enough on both sides to stand in the middle.
    for (int i = 0; i < 80; ++i) QDir(base).mkpath(QStringLiteral("album %1").arg(i, 2, 10, QChar('0')));
    browser.SetRootDir(base);
    browser.SetInitialDir(base + "/album 40");
    QRect item;
    QRect viewport;
    ui.QueueDialog(Walk([&](FolderChooserDialog& chooser) {
        QTreeWidget* tree = chooser.FolderTree();
        // Measured while the dialog is shown and laid out. The rectangle is in the viewport's own
        // coordinates, so the two can be compared directly.
        item = tree->visualItemRect(tree->currentItem());
        viewport = tree->viewport()->rect();
        chooser.reject();
    }));
    browser.BrowseForFolder();
    // Fatal, because the distance from the middle says nothing useful about a row that cannot be
    // seen.
    ASSERT_TRUE(viewport.contains(item)) << "the starting folder is out of sight";
    // Within a row of the middle: as many folders above it as below it.
    EXPECT_LE(std::abs(item.center().y() - viewport.center().y()), item.height());
}
