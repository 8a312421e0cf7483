// SPDX-License-Identifier: GPL-3.0-or-later
// The wizard read by a person: the open compressor list, the summary's long lines, and the
// names a screen reader says.
#include "app/DropDownLists.h"
#include "app/ElidedLines.h"
#include "tests/app/CreationRunFixtures.h"
#include "tests/app/WizardFixture.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QHelpEvent>
#include <QLabel>
#include <QScreen>
#include <QScrollBar>
#include <QToolTip>

namespace wizardtest {
namespace {

using ReadingTest = WizardTest;

const std::u16string kLongDescription =
    u"H.264 / AVC / MPEG-4 AVC / MPEG-4 part 10, 8 bits per pixel, constant quality";

TEST_F(ReadingTest, TheOpenCompressorListShowsWholeLinesAndFifteenRows) {
    compressors_.entries.clear();
    for (int i = 0; i < 50; ++i) {
        const std::string code = "C" + std::to_string(100 + i);
        const std::u16string name(code.begin(), code.end());
        compressors_.entries.push_back(
            {Code(code.c_str()), name, i == 37 ? kLongDescription : u"Short"});
    }
    compressors_.suggestedFor8 = compressors_.entries[0].code;
    compressors_.suggestedFor24 = compressors_.entries[1].code;
    frmReelkin& window = Start();
    window.txtAVIFile()->setText("clip");
    window.cmdNext()->click();
    QComboBox* list = window.cboHandler();
    ASSERT_EQ(list->count(), 50);

    list->showPopup();
    QAbstractItemView* view = list->view();
    ASSERT_TRUE(view->isVisible());
    const QString longest = list->itemText(37);
    EXPECT_GE(view->viewport()->width(), view->fontMetrics().horizontalAdvance(longest))
        << "the longest line is cut";
    EXPECT_GT(view->width(), list->width());
    const int rows = view->viewport()->height() / view->sizeHintForRow(0);
    EXPECT_GE(rows, kDropDownRows - 1);
    EXPECT_LE(rows, kDropDownRows + 1);
    EXPECT_TRUE(view->verticalScrollBar()->isVisible());
    // The list stays on the screen.
    const QRect popup(view->window()->geometry());
    EXPECT_TRUE(list->screen()->geometry().contains(popup));
    list->hidePopup();

    // A short list is as long as its lines.
    window.cboBitsPerPixel()->showPopup();
    EXPECT_FALSE(window.cboBitsPerPixel()->view()->verticalScrollBar()->isVisible());
    window.cboBitsPerPixel()->hidePopup();
}

QString ToolTipShownFor(QLabel* label) {
    QHelpEvent help(QEvent::ToolTip, label->rect().center(),
                    label->mapToGlobal(label->rect().center()));
    QApplication::sendEvent(label, &help);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

TEST_F(ReadingTest, ALongPathInTheSummaryIsCutInTheMiddleAndShownWholeAsATooltip) {
    QString deep = testenv::Sandbox();
    for (const char* part : {"/Holiday photographs", "/Summer 2026 in the mountains",
                             "/camera", "/best of"}) {
        deep += part;
    }
    QDir().mkpath(deep);
    runfixtures::WritePictures(deep, {"a.bmp"});  // page 2 passes only with a picture
    frmReelkin& window = Start(deep);
    NextFromPage0(deep + "/clip", "50");
    window.cmdNext()->click();
    window.cmdNext()->click();
    ASSERT_EQ(window.State().currentPage, 3);
    QLabel* summary = window.lblSummary();
    const QString text = summary->text();
    ASSERT_TRUE(text.startsWith("File: " + deep + "/clip.avi\r\n"));  // the text stays whole
    EXPECT_EQ(summary->size(), QSize(297, 121));

    const QStringList rows = ElidedLines(*summary);
    ASSERT_EQ(rows.size(), 8);
    const QFontMetrics metrics(summary->font());
    for (const QString& row : rows) {
        EXPECT_LE(metrics.boundingRect(QRect(0, 0, 4000, 100), Qt::TextExpandTabs, row).width(),
                  summary->contentsRect().width())
            << row.toStdString();
    }
    // Both ends of the path stay readable.
    EXPECT_TRUE(rows[0].startsWith("File: " + testenv::Sandbox().left(4))) << rows[0].toStdString();
    EXPECT_TRUE(rows[0].endsWith("/clip.avi")) << rows[0].toStdString();
    EXPECT_TRUE(rows[0].contains(QChar(0x2026)));
    EXPECT_TRUE(rows[7].startsWith('\t'));
    EXPECT_TRUE(rows[7].endsWith("of")) << rows[7].toStdString();
    EXPECT_EQ(rows[1], "Name: clip");
    EXPECT_TRUE(HasElidedLine(*summary));
    EXPECT_EQ(ToolTipShownFor(summary), text);

    // A summary that fits shows as it is, without a tooltip.
    QToolTip::hideText();
    summary->setText("File: /a.avi\r\nName: a");
    EXPECT_EQ(ElidedLines(*summary), (QStringList{"File: /a.avi", "Name: a"}));
    EXPECT_FALSE(HasElidedLine(*summary));
    EXPECT_FALSE(ToolTipShownFor(summary) == summary->text());

}

// The name a screen reader is given. A drop-down list on Linux gives its selected line as its
// name and is named by the label related to it; elsewhere it gives its accessible name.
QString AccessibleName(QWidget* control) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
    if (accessible == nullptr) return QString();
    if (qobject_cast<QComboBox*>(control)) return control->accessibleName();
    return accessible->text(QAccessible::Name);
}

// The labels a screen reader reads with `control`.
QStringList LabelsOf(QWidget* control) {
    QStringList labels;
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
    for (const auto& [label, relation] : accessible->relations(QAccessible::Label))
        labels << label->text(QAccessible::Name);
    return labels;
}

TEST_F(ReadingTest, EveryControlHasANameAPersonWouldRead) {
    frmReelkin& window = Start();
    struct Case {
        const char* objectName;
        const char* name;
    };
    const Case cases[] = {{"txtAVIFile", "File name"},
                          {"cmdPick", "Choose the file"},
                          {"txtFrameDuration", "Frame duration in milliseconds"},
                          {"cboHandler", "Compressor"},
                          {"cboBitsPerPixel", "Colour depth"},
                          {"txtDirectory", "Picture folder"},
                          {"cmdPickDirectory", "Choose the picture folder"},
                          {"cmdCreate", "Create"},
                          {"cmdView", "View the AVI"},
                          {"cmdExplore", "Open the video folder"},
                          {"Command1", "About Reelkin"},
                          {"cmdBack", "Back"},
                          {"cmdNext", "Next"},
                          {"cmdCancel", "Exit"},
                          {"picPercent", "Progress"}};
    for (const Case& c : cases) {
        QWidget* control = window.findChild<QWidget*>(c.objectName);
        ASSERT_NE(control, nullptr) << c.objectName;
        EXPECT_EQ(AccessibleName(control), c.name) << c.objectName;
    }
    // A label is read by its text: the summary whole, as the window shows it only in part.
    window.lblSummary()->setText(QString(300, 'x'));
    EXPECT_EQ(AccessibleName(window.lblSummary()), QString(300, 'x'));
    // And every control that takes the focus, on any page, has one that is not its object name.
    for (QWidget* control : window.findChildren<QWidget*>()) {
        if (control->window() != &window) continue;  // an open list's own window
        if (!(control->focusPolicy() & Qt::TabFocus) && control->objectName() != "cmdView" &&
            control->objectName() != "cmdExplore")
            continue;
        const QString name = AccessibleName(control);
        EXPECT_FALSE(name.isEmpty()) << control->objectName().toStdString();
        EXPECT_NE(name, control->objectName());
        EXPECT_FALSE(name.contains('&')) << name.toStdString();
    }
    // The boxes are related to the labels beside them.
    const std::pair<const char*, const char*> labelled[] = {
        {"txtAVIFile", "File name:"},      {"txtFrameDuration", "Frame (ms):"},
        {"cboHandler", "Handler:"},        {"cboBitsPerPixel", "Bits/pixel:"},
        {"txtDirectory", "Directory:"}};
    for (const auto& [control, label] : labelled) {
        EXPECT_EQ(LabelsOf(window.findChild<QWidget*>(control)), QStringList{label}) << control;
    }
}

}  // namespace
}  // namespace wizardtest
