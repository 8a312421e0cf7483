// SPDX-License-Identifier: GPL-3.0-or-later
// Page 0 refuses, on Next, the output files that could only fail later (at Create, or after the
// last frame was encoded): it says why and puts the focus in the file name box.
#include "tests/app/WizardFixture.h"
#include "tests/support/Unprivileged.h"

#include <QDir>
#include <QFile>

namespace wizardtest {
namespace {

using MainPageChecksTest = WizardTest;

// Each case gets a new window, sends its name through NextFromPage0 and then reads the outcome
// from the page number and the recorded messages. A refusal must stay on page 0 with exactly one
// message, while an accepted name must reach page 1 with none. The one-message count relies on
// Start() leaving no messages over from the case before.
TEST_F(MainPageChecksTest, NamesThatWouldFailLaterAreRefusedWithTheReason) {
    const QString films = testenv::MakeFolder("films");
    QString deepFolder = testenv::Sandbox();
    // Twenty levels of 251 bytes each, slash included, come to 5020 bytes and so pass the 4095
    // allowed for a path, while each folder name stays below 255. The folders are not created, so
    // the length has to be reported ahead of the missing folder.
    for (int i = 0; i < 20; ++i) deepFolder += "/" + QString(250, QLatin1Char('d'));
    struct Case {
        const char* what;
        QString file;
        QString reason;  // empty: the name passes
    };
    // Lengths count UTF-8 bytes after the extension is added: 300 + 4 gives 304, and 200
    // characters of two bytes give 400 + 4 = 404. The 9 added to the deep folder is the length of
    // "/clip.avi". A name of 251 + 4 = 255 bytes sits exactly on the limit and passes.
    const Case cases[] = {
        {"a folder that does not exist", testenv::Sandbox() + "/nowhere/clip.avi",
         "the folder \"" + testenv::Sandbox() + "/nowhere\" does not exist"},
        {"a name of 304 bytes", films + "/" + QString(300, QLatin1Char('n')),
         "the name is 304 bytes long, and a name there may have at most 255 bytes"},
        {"200 characters of two bytes each", films + "/" + QString(200, QChar(0xE9)),
         "the name is 404 bytes long, and a name there may have at most 255 bytes"},
        {"a path longer than a path may be", deepFolder + "/clip.avi",
         QString("the path is %1 bytes long, and a path may have at most 4095 bytes")
             .arg(deepFolder.toUtf8().size() + 9)},
        {"a folder where the file would go", films, "\"" + films + ".avi\" is a folder"},
        {"a name of 255 bytes", films + "/" + QString(251, QLatin1Char('n')) + ".avi", ""},
        {"a name with blanks inside", films + "/my clip", ""}};
    // The case that types the path of "films" itself gets ".avi" added and so lands on this
    // folder, which must exist before the loop runs.
    QDir().mkpath(films + ".avi");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        frmReelkin& window = Start();
        // The focus starts in another box, so finding it in the file name box afterwards shows
        // that the refusal moved it there.
        window.txtFrameDuration()->setFocus();
        NextFromPage0(c.file, "50");
        if (c.reason.isEmpty()) {
            EXPECT_EQ(window.State().currentPage, 1);
            EXPECT_TRUE(ui_.Messages().empty());
            continue;
        }
        EXPECT_EQ(window.State().currentPage, 0);
        // An ASSERT, because the next line reads element 0 of the list.
        ASSERT_EQ(ui_.Messages().size(), 1u);
        const auto& shown = ui_.Messages()[0];
        EXPECT_EQ(shown.text, "The AVI cannot be written: " + c.reason +
                                  ".\r\nChoose another file name or folder.");
        EXPECT_EQ(shown.icon, platform::MessageIcon::Information);
        EXPECT_EQ(window.focusWidget(), window.txtAVIFile());
    }
}

TEST_F(MainPageChecksTest, ANameOfOnlyBlanksIsRefused) {
    const QString films = testenv::MakeFolder("films");
    // The blanks stand alone, after a folder, before an extension, and as a tab before an
    // upper-case extension. The name is therefore judged without folder or extension, whatever the
    // extension's case.
    for (const QString& typed : {QString("   "), films + "/  ", films + "/   .avi", QString("\t.AVI")}) {
        SCOPED_TRACE(typed.toStdString());
        frmReelkin& window = Start();
        NextFromPage0(typed, "50");
        EXPECT_EQ(window.State().currentPage, 0);
        EXPECT_EQ(MessageTexts(),
                  std::vector<QString>{"The file name is only blanks: type a name for the AVI file."});
        EXPECT_EQ(window.focusWidget(), window.txtAVIFile());
        EXPECT_EQ(window.txtAVIFile()->text(), typed);  // left as typed, to be mended
    }
    EXPECT_FALSE(QFile::exists(VaneAvi() + "/   .avi"));
}

// A folder the user may not write is found on Next: as a user without privileges, even where
// the tests run as root.
TEST_F(MainPageChecksTest, AFolderTheUserMayNotWriteIsRefusedOnNext) {
    const QString locked = testenv::MakeFolder("locked");
    // Read and execute rights remain, so the folder can still be found and entered, and writing is
    // the only thing refused.
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup |
                                      QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    frmReelkin& window = Start();
    // Set outside the unprivileged call, so that both clicks on Next judge the same path.
    window.txtAVIFile()->setText(locked + "/clip.avi");
    const int status = testenv::RunUnprivileged(testenv::Sandbox(), [&] {
        window.txtFrameDuration()->setFocus();
        window.cmdNext()->click();
        // The findings travel back as the status, one bit each: 1 for the page, 2 for the message,
        // 4 for the focus. A status of 5 would mean that page and focus were both wrong.
        int faults = 0;
        if (window.State().currentPage != 0) faults |= 1;
        if (ui_.Messages().size() != 1 ||
            ui_.Messages()[0].text !=
                "The AVI cannot be written: the folder \"" + locked +
                    "\" cannot be written.\r\nChoose another file name or folder.")
            faults |= 2;
        if (window.focusWidget() != window.txtAVIFile()) faults |= 4;
        return faults;
    });
    // The owner's write right has to be back before the second click, which expects the folder to
    // be accepted.
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(status, 0);

    // The same folder, writable to its owner here, passes.
    window.cmdNext()->click();
    EXPECT_EQ(window.State().currentPage, 1);
}

}  // namespace
}  // namespace wizardtest
