// SPDX-License-Identifier: GPL-3.0-or-later
// What the wizard program loads when it starts: the libraries it is linked with, among which
// none of the picture libraries (JPEG, TIFF, WebP), which it opens when it first reads such a
// picture.
#include "tests/support/LoadedLibraries.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace {

TEST(StartLibraries, TheWizardLoadsNoPictureLibraryAtStart) {
    // Everything the program is linked with is loaded before it looks at its arguments.
    QProcess wizard;
    wizard.setProgram(QStringLiteral(REELKIN_PROGRAM));
    wizard.setArguments({QStringLiteral("--version")});
    const QStringList loaded = testenv::LoadedLibraries(wizard);
    EXPECT_EQ(wizard.exitCode(), 0);
    EXPECT_TRUE(loaded.contains(QStringLiteral("libQt6Widgets.so.6")))
        << loaded.join(' ').toStdString();
    for (const QString& library : testenv::PictureLibraries())
        EXPECT_FALSE(loaded.contains(library)) << library.toStdString();
}

}  // namespace
