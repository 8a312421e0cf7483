// SPDX-License-Identifier: GPL-3.0-or-later
// The wizard at the keyboard: Esc with an open list, the focus on each page, the tab stops.
#include "app/WizardKeyboard.h"
#include "tests/app/WizardFixture.h"

#include "platform/ui/PictureBox.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QTest>

namespace wizardtest {
namespace {

using KeyboardTest = WizardTest;

// Walks a started window to `page`.
void GoToPage(frmReelkin& window, int page) {
    window.txtAVIFile()->setText(QStringLiteral("clip"));
    while (window.State().currentPage < page) window.ChangePage(+1);
}

TEST_F(KeyboardTest, EscInAnOpenListClosesTheListOnly) {
    for (const char* name : {"cboHandler", "cboBitsPerPixel"}) {
        SCOPED_TRACE(name);
        StoreSetting("TargetPath", QString());
        frmReelkin& window = Start();
        QApplication::setActiveWindow(&window);  // as on a desktop, where keys reach it
        GoToPage(window, 1);
        auto* list = window.findChild<QComboBox*>(name);
        const int chosen = list->currentIndex();
        list->showPopup();
        ASSERT_TRUE(list->view()->isVisible());

        QTest::keyClick(list->view(), Qt::Key_Escape);
        EXPECT_FALSE(list->view()->isVisible());
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        EXPECT_TRUE(window.isVisible());
        EXPECT_EQ(list->currentIndex(), chosen);
        EXPECT_EQ(Setting("TargetPath"), QString());  // not closed: nothing saved

        // The next Esc, which no open list takes, presses Exit.
        QTest::keyClick(list, Qt::Key_Escape);
        EXPECT_FALSE(window.isVisible());
        EXPECT_NE(Setting("TargetPath"), QString());
    }
}

TEST_F(KeyboardTest, EscWithAModifierIsNotExit) {
    frmReelkin& window = Start();
    QTest::keyClick(window.txtAVIFile(), Qt::Key_Escape, Qt::ShiftModifier);
    EXPECT_TRUE(window.isVisible());
}

TEST_F(KeyboardTest, EachPageGivesTheFocusToItsFirstField) {
    const QString pictures = testenv::MakeFolder("pictures");
    frmReelkin& window = Start(pictures);
    const char* expected[] = {"txtAVIFile", "cboHandler", "txtDirectory", "cmdCreate"};
    EXPECT_EQ(window.focusWidget()->objectName(), expected[0]);
    window.txtAVIFile()->setText("clip");
    for (int page = 1; page <= 3; ++page) {
        window.cmdNext()->click();
        ASSERT_EQ(window.State().currentPage, page);
        EXPECT_EQ(window.focusWidget()->objectName(), expected[page]) << "page " << page;
    }
    for (int page = 2; page >= 0; --page) {
        window.cmdBack()->click();
        EXPECT_EQ(window.focusWidget()->objectName(), expected[page]) << "back to page " << page;
    }
}

// The controls the Tab key stops at, in order, from the focused one round to it.
std::vector<QWidget*> TabStops(frmReelkin& window) {
    std::vector<QWidget*> stops;
    QWidget* start = window.focusWidget();
    QWidget* widget = start;
    do {
        if ((widget->focusPolicy() & Qt::TabFocus) && widget->isVisible() && widget->isEnabled())
            stops.push_back(widget);
        widget = widget->nextInFocusChain();
    } while (widget != start);
    return stops;
}

TEST_F(KeyboardTest, EveryTabStopIsAControlInSight) {
    const QString pictures = testenv::MakeFolder("pictures");
    const auto expectInSight = [](frmReelkin& window) {
        for (QWidget* stop : TabStops(window)) {
            // What a click at the middle of the control hits is the control itself.
            const QPoint middle = stop->mapTo(&window, stop->rect().center());
            QWidget* hit = window.childAt(middle);
            EXPECT_TRUE(hit == stop || stop->isAncestorOf(hit))
                << stop->objectName().toStdString() << " lies under "
                << (hit ? hit->objectName().toStdString() : "nothing");
        }
    };
    frmReelkin& window = Start(pictures);
    for (int page = 0; page <= 3; ++page) {
        SCOPED_TRACE("page " + std::to_string(page));
        GoToPage(window, page);
        expectInSight(window);
    }
    // After a run Create is hidden, and View and Explore, no longer under it, are tab stops.
    window.cmdCreate()->hide();
    window.cmdView()->setFocus();
    const std::vector<QWidget*> stops = TabStops(window);
    EXPECT_NE(std::find(stops.begin(), stops.end(), window.cmdView()), stops.end());
    EXPECT_NE(std::find(stops.begin(), stops.end(), window.cmdExplore()), stops.end());
    expectInSight(window);
    EXPECT_EQ(FirstField(window, 3), window.cmdView());
}

}  // namespace
}  // namespace wizardtest
