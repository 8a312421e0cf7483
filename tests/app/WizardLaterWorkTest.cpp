// SPDX-License-Identifier: GPL-3.0-or-later
// What the wizard leaves until a page is first shown: the pages' pictures and the fitting of the
// drop-down lists.
#include "app/DropDownLists.h"
#include "tests/app/WizardFixture.h"

#include <QAbstractItemView>
#include <QLabel>
#include <QPixmap>

namespace wizardtest {
namespace {

using LaterWorkTest = WizardTest;

TEST_F(LaterWorkTest, EachPageHasItsPicturesOnceItIsShown) {
    const char* const pictures[4][2] = {{"Image1", "Image2"},
                                        {"Image3", "Image8"},
                                        {"Image4", "Image7"},
                                        {"Image5", "Image9"}};
    frmReelkin& window = Start(testenv::MakeFolder("pictures"));
    window.txtAVIFile()->setText("clip");
    for (int page = 0; page < 4; ++page) {
        SCOPED_TRACE(page);
        ASSERT_EQ(window.State().currentPage, page);
        for (const char* name : pictures[page]) {
            auto* label = window.findChild<QLabel*>(name);
            ASSERT_NE(label, nullptr) << name;
            const QPixmap picture = label->pixmap();
            EXPECT_EQ(picture.size(), label->size()) << name;
            EXPECT_FALSE(picture.toImage().allGray()) << name;  // drawn, not left blank
        }
        window.ChangePage(+1);
    }
}

// Lines added to a list after it was fitted widen its open list; lines taken out narrow it.
TEST_F(LaterWorkTest, AnOpenListFollowsItsLinesAfterItWasFirstShown) {
    frmReelkin& window = Start();
    window.txtAVIFile()->setText("clip");
    window.cmdNext()->click();
    QComboBox* list = window.cboBitsPerPixel();
    QAbstractItemView* view = list->view();
    const int fitted = view->minimumWidth();
    const QString longLine(80, QLatin1Char('W'));

    list->addItem(longLine);
    EXPECT_GT(view->minimumWidth(), fitted);
    list->showPopup();
    EXPECT_GE(view->viewport()->width(), view->fontMetrics().horizontalAdvance(longLine));
    list->hidePopup();

    list->removeItem(list->count() - 1);
    EXPECT_EQ(view->minimumWidth(), fitted);
}

}  // namespace
}  // namespace wizardtest
