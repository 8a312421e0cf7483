// SPDX-License-Identifier: GPL-3.0-or-later
// The source-images page as the wizard holds it: the window fills its source list, enters the
// page with one scan of the folder, takes the page's check as its own, and knows when the page
// has checked the folder's pictures.
#include "pages/SourceImagesPage.h"

#include "imaging/cBmp.h"
#include "tests/app/WizardFixture.h"
#include "tests/pages/PictureFiles.h"
#include "tests/support/TestEnvironment.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

using picturefiles::WritePicture;

namespace {

constexpr uint32_t kRed = 0xFF0000;

class SourceImagesPageTest : public wizardtest::WizardTest {
protected:
    void SetUp() override { window = &Start(); }

    SourceImagesPage& Page() { return window->sourcePage(); }
    QLineEdit* Box() { return Page().txtDirectory(); }
    cBmp& Stack() { return *window->sourceBmp(); }

    platform::ScriptedUserInterface& ui = ui_;
    frmReelkin* window = nullptr;
};

TEST_F(SourceImagesPageTest, TheWindowFillsTheSourceList) {
    EXPECT_EQ(Page().cboImageSource()->currentIndex(), 0);
    EXPECT_EQ(Page().cboImageSource()->itemText(1), "Picture Strip");
}

TEST_F(SourceImagesPageTest, ThePagesCheckOfThePicturesIsTheWindows) {
    const QString folder = testenv::MakeFolder(QStringLiteral("pics"));
    WritePicture(folder + "/a.bmp", 3, 3, kRed);
    Box()->setText(folder);
    EXPECT_FALSE(window->State().imagesChecked);
    Page().CheckIt();
    EXPECT_TRUE(window->State().imagesChecked);
}

TEST_F(SourceImagesPageTest, EnteringThePageScansTheFolderOnce) {
    const QString folder = testenv::MakeFolder(QStringLiteral("pics"));
    WritePicture(folder + "/a.bmp", 3, 3, kRed);
    Box()->setText(folder);
    window->txtAVIFile()->setText(testenv::Sandbox() + "/out.avi");
    window->cmdNext()->click();
    window->cmdNext()->click();
    ASSERT_EQ(window->State().currentPage, 2);
    EXPECT_EQ(ui.Pointers().size(), 2u);
    EXPECT_EQ(Stack().Height(), 3);

    window->cmdBack()->click();
    window->cmdNext()->click();
    EXPECT_EQ(ui.Pointers().size(), 2u);

    // Next leaves the page for an existing folder only.
    Box()->setText(folder + "/gone");
    window->cmdNext()->click();
    EXPECT_EQ(window->State().currentPage, 2);
    ASSERT_EQ(ui.Messages().size(), 1u);
    EXPECT_EQ(ui.Messages()[0].text, "Choose a valid directory containing images.");
    Box()->setText(folder);
    window->cmdNext()->click();
    EXPECT_EQ(window->State().currentPage, 3);
}

}  // namespace
