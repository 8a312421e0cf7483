// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/core/FolderListing.h"

#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {
// Creates an empty file, which is enough as the listing goes by names and not by content.
void Touch(const QString& path) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}
}  // namespace

TEST(FolderListing, NaturalOrderIgnoresCaseAndCountsNumbers) {
    // Compared character by character, img10 would come before IMG2; by number 2 comes before 10.
    // IMG2 and img02 have the same number, and the expected order keeps IMG2 first.
    QStringList names{"img10.bmp", "IMG2.bmp", "img1.bmp", "b.bmp", "A.bmp", "img02.bmp"};
    platform::SortNatural(names);
    EXPECT_EQ(names, (QStringList{"A.bmp", "b.bmp", "img1.bmp", "IMG2.bmp", "img02.bmp",
                                  "img10.bmp"}));
}

TEST(FolderListing, MatchesExtensionInAnyCaseAndSkipsHiddenAndFolders) {
    const QString folder = testenv::MakeFolder("pics");
    // Two near misses are among the names: "bmp" has no dot and so no extension, and in
    // "x.bmp.txt" the last extension counts.
    for (const char* name : {"a.bmp", "B.BMP", "c.jpg", "d.JPEG", "e.Jpg", ".hidden.bmp",
                             "notes.txt", "bmp", "x.bmp.txt"})
        Touch(folder + "/" + name);
    // Its name fits the pattern, so it can be left out just for being a folder.
    QDir(folder).mkdir("folder.bmp");

    EXPECT_EQ(platform::ListPictures(folder, platform::PictureKind::Bmp),
              (QStringList{"a.bmp", "B.BMP"}));
    EXPECT_EQ(platform::ListPictures(folder, platform::PictureKind::Jpg),
              (QStringList{"c.jpg", "d.JPEG", "e.Jpg"}));
    // A slash at the end of the folder changes nothing in the result.
    EXPECT_EQ(platform::ListPictures(folder + "/", platform::PictureKind::Bmp).size(), 2);
}

TEST(FolderListing, MissingFolderGivesNothing) {
    EXPECT_TRUE(platform::ListPictures(testenv::Sandbox() + "/nowhere", platform::PictureKind::Bmp)
                    .isEmpty());
    // QDir takes an empty path as the current folder, so an empty name needs an answer of its own:
    // no pictures, not those of wherever the program runs.
    EXPECT_TRUE(platform::ListPictures(QString(), platform::PictureKind::Bmp).isEmpty());
}

TEST(FolderListing, PngTiffAndWebpByTheirExtensionsInAnyCase) {
    const QString folder = testenv::MakeFolder("kinds");
    // TIFF has two spellings, tif and tiff, and both belong to one kind. The jpg and bmp files
    // check that the kinds stay apart.
    for (const char* name : {"a.png", "B.PNG", "c.tif", "d.TIFF", "e.Tiff", "f.webp", "g.WebP",
                             ".hidden.png", "h.png.txt", "i.jpg", "j.bmp"})
        Touch(folder + "/" + name);
    QDir(folder).mkdir("folder.png");
    EXPECT_EQ(platform::ListPictures(folder, platform::PictureKind::Png), (QStringList{"a.png", "B.PNG"}));
    EXPECT_EQ(platform::ListPictures(folder, platform::PictureKind::Tiff),
              (QStringList{"c.tif", "d.TIFF", "e.Tiff"}));
    EXPECT_EQ(platform::ListPictures(folder, platform::PictureKind::Webp), (QStringList{"f.webp", "g.WebP"}));
}
