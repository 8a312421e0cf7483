// SPDX-License-Identifier: GPL-3.0-or-later
// The preview's fit rule and the layout of its stack, with and without the memory budget.
#include "pages/PreviewStack.h"

#include "tests/pages/PictureFiles.h"
#include "tests/support/TestEnvironment.h"

#include <QFile>

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace {
// The preview box of the page: 265 x 177 pixels.
constexpr double kBoxWidth = 265, kBoxHeight = 177;
}  // namespace

TEST(FitPreviewTest, ShrinksToTheBoxKeepingTheShapeAndNeverEnlarges) {
    struct Case {
        int32_t w, h;
        QSize fitted;
    };
    const Case cases[] = {
        {10, 12, {10, 12}},          // fits: own size
        {265, 177, {265, 177}},      // exactly the box
        {0, 0, {0, 0}},              // empty stack
        {530, 100, {265, 50}},       // too wide
        {530, 101, {265, 50}},       // 50.5 rounds to the even 50
        {530, 103, {265, 52}},       // 51.5 rounds to the even 52
        {100, 354, {50, 177}},       // too tall
        {101, 354, {50, 177}},       // 50.5 -> 50
        {103, 354, {52, 177}},       // 51.5 -> 52
        {1000, 1000, {177, 177}},    // too wide, then still too tall
        {4000, 15000000, {0, 177}},  // thousands of pictures: a line too thin to see
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FitPreview(c.w, c.h, kBoxWidth, kBoxHeight), c.fitted) << c.w << " x " << c.h;
    }
}

TEST(PlanPreviewStackTest, SmallFoldersAreStackedAtFullSize) {
    const std::vector<QSize> pictures{{10, 4}, {0, 0}, {6, 3}, {8, 5}};
    const PreviewStackPlan plan =
        PlanPreviewStack(pictures, kBoxWidth, kBoxHeight, kPreviewStackBudgetBytes);
    EXPECT_TRUE(plan.AtFullSize());
    EXPECT_EQ(plan.width, 10);
    EXPECT_EQ(plan.height, 12);
    ASSERT_EQ(plan.places.size(), 4u);
    const int32_t tops[] = {0, 0, 4, 7}, widths[] = {10, 0, 6, 8}, heights[] = {4, 0, 3, 5};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(plan.places[i].top, tops[i]) << i;
        EXPECT_EQ(plan.places[i].width, widths[i]) << i;
        EXPECT_EQ(plan.places[i].height, heights[i]) << i;
    }
}

TEST(PlanPreviewStackTest, LargeFoldersStayWithinTheBudget) {
    struct Case {
        int count;
        QSize picture;
    };
    const Case cases[] = {
        {5000, {4000, 3000}},  // blank when shown: nothing to load at all
        {100, {1920, 1080}},   // a thin band when shown
        {3, {2400, 2400}},     // just over the budget
        {1, {20000, 20000}},   // one huge picture
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        const std::vector<QSize> pictures(size_t(c.count), c.picture);
        const PreviewStackPlan plan =
            PlanPreviewStack(pictures, kBoxWidth, kBoxHeight, kPreviewStackBudgetBytes);
        EXPECT_EQ(plan.fullWidth, c.picture.width());
        EXPECT_EQ(int64_t(plan.fullHeight), int64_t(c.count) * c.picture.height());
        EXPECT_LE(int64_t(plan.width) * plan.height * 4, kPreviewStackBudgetBytes);

        // Built at the size it is shown in; the pictures fill it, one under the other.
        const QSize shown = FitPreview(plan.fullWidth, plan.fullHeight, kBoxWidth, kBoxHeight);
        EXPECT_EQ(QSize(plan.width, plan.height), shown);
        int32_t next = 0;
        int loaded = 0;
        for (const PreviewStackPlan::Slot& slot : plan.places) {
            if (slot.height == 0 || slot.width == 0) continue;
            EXPECT_EQ(slot.top, next);
            EXPECT_EQ(slot.width, plan.width);
            next = slot.top + slot.height;
            ++loaded;
        }
        if (plan.width > 0) {
            EXPECT_EQ(next, plan.height);
        }
        // Only pictures that take room in the shown preview are read.
        EXPECT_LE(loaded, plan.height);
    }
}

TEST(PlanPreviewStackTest, TheBudgetDecidesBetweenFullAndShownSize) {
    const std::vector<QSize> pictures{{300, 100}, {300, 100}};
    EXPECT_TRUE(PlanPreviewStack(pictures, kBoxWidth, kBoxHeight, 300 * 200 * 4).AtFullSize());
    const PreviewStackPlan shrunk =
        PlanPreviewStack(pictures, kBoxWidth, kBoxHeight, 300 * 200 * 4 - 1);
    EXPECT_EQ(QSize(shrunk.width, shrunk.height), QSize(265, 177));
}

TEST(BitmapFileSizeTest, ReadsTheHeaderOrLoadsThePicture) {
    const QString folder = testenv::MakeFolder(QStringLiteral("sizes"));
    picturefiles::WritePicture(folder + "/plain.bmp", 7, 3, 0x123456);
    // A header that promises 4000 x 3000 with no pixels behind it: read without loading.
    picturefiles::WriteHeaderOnly(folder + "/promise.bmp", 4000, 3000);
    QFile junk(folder + "/junk.bmp");
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("junk");
    junk.close();

    EXPECT_EQ(BitmapFileSize(folder + "/plain.bmp"), QSize(7, 3));
    EXPECT_EQ(BitmapFileSize(folder + "/promise.bmp"), QSize(4000, 3000));
    EXPECT_EQ(BitmapFileSize(folder + "/junk.bmp"), QSize(0, 0));
    EXPECT_EQ(BitmapFileSize(folder + "/missing.bmp"), QSize(0, 0));
}
