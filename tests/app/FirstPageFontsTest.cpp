// SPDX-License-Identifier: GPL-3.0-or-later
// The fonts read ahead at the start: every face that the first page shows is one of them, found
// as the toolkit finds it, so that the read-ahead reads the files the first paint needs.
#include "tests/app/WizardFixture.h"

#include "app/WindowFonts.h"
#include "platform/ui/FontWarmUp.h"

#include <QApplication>
#include <QFileInfo>
#include <QFontInfo>
#include <QLabel>

#include <set>
#include <utility>

namespace wizardtest {
namespace {

using FaceName = std::pair<QString, QString>;  // family, style

FaceName NameOf(const QFont& font) {
    const QFontInfo info(font);
    return {info.family(), info.styleName()};
}

std::set<FaceName> FoundNames(const std::vector<platform::FontFaceFile>& found) {
    std::set<FaceName> names;
    for (const platform::FontFaceFile& face : found)
        names.insert({QString::fromStdString(face.family), QString::fromStdString(face.style)});
    return names;
}

using FirstPageFontsTest = WizardTest;

TEST_F(FirstPageFontsTest, EveryFaceOnTheFirstPageIsReadAhead) {
    frmReelkin& window = Start();
    platform::FontWarmUp warmUp(FirstPageFaces());
    const std::vector<platform::FontFaceFile>& found = warmUp.Wait();
    ASSERT_EQ(found.size(), FirstPageFaces().size());
    for (const platform::FontFaceFile& face : found) {
        EXPECT_TRUE(QFileInfo(QString::fromStdString(face.file)).isFile()) << face.file;
    }

    const std::set<FaceName> readAhead = FoundNames(found);
    std::set<FaceName> shown = {NameOf(window.font())};
    for (const QWidget* control : window.findChildren<QWidget*>()) {
        if (control->isVisible()) shown.insert(NameOf(control->font()));
    }
    // The window font, the stage title's, and whatever else the page shows its text in.
    EXPECT_GE(shown.size(), 2u);
    for (const FaceName& face : shown) {
        EXPECT_TRUE(readAhead.count(face))
            << face.first.toStdString() << " " << face.second.toStdString();
    }
    EXPECT_TRUE(readAhead.count(NameOf(window.lblStage()->font())));
}

TEST(FontWarmUpTest, FindsAFileForEveryFaceAskedFor) {
    // A family that no system has still gets the configuration's substitute; no face, nothing.
    platform::FontWarmUp warmUp({{{"No Such Family Anywhere"}, true, false}, {{}, false, false}});
    const std::vector<platform::FontFaceFile>& found = warmUp.Wait();
    ASSERT_EQ(found.size(), 2u);
    for (const platform::FontFaceFile& face : found) {
        EXPECT_TRUE(QFileInfo(QString::fromStdString(face.file)).isFile()) << face.file;
        EXPECT_FALSE(face.family.empty());
    }
    EXPECT_TRUE(platform::FontWarmUp({}).Wait().empty());
}

TEST(FontWarmUpTest, EndsItsThreadWhenNotWaitedFor) {
    // Made and dropped at once, as when the program ends before its window is made.
    for (int i = 0; i < 4; ++i) platform::FontWarmUp warmUp(FirstPageFaces());
    SUCCEED();
}

}  // namespace
}  // namespace wizardtest
