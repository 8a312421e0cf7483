// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/core/SettingsStore.h"

#include "tests/support/TestEnvironment.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {
// Checks how settings held in memory and settings saved to an application's ini file work
// together. Get reads through the store and sees held values, while FileLines reads the disk
// directly, so a test can tell which of the two has a value. The last test expects no lines on the
// disk before its final write, so it needs a settings folder without the values the earlier tests
// saved.
const QString kApplication = QStringLiteral("Mirrowen");
const QString kSection = QStringLiteral("Reelkin");

// The lines of the application's settings file as they are on the disk.
QStringList FileLines(const QString& application = kApplication) {
    QFile file(testenv::ConfigFolder() + "/" + application + ".ini");
    // A file that was never written gives the same empty list as an empty one.
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
}

QString Get(const QString& key) { return platform::GetSetting(kApplication, kSection, key); }

TEST(SettingsStore, AHeldValueIsReadAtOnceAndReachesTheFileWithTheNextSave) {
    platform::HoldSetting(kApplication, kSection, "UseCounter", "7");
    EXPECT_EQ(Get("UseCounter"), "7");
    EXPECT_FALSE(FileLines().contains("UseCounter=7"));

    platform::SaveSetting(kApplication, kSection, "FPS", "40");
    EXPECT_TRUE(FileLines().contains("UseCounter=7"));
    EXPECT_TRUE(FileLines().contains("FPS=40"));
    // No longer held: the file is what is read.
    platform::SaveSetting(kApplication, kSection, "UseCounter", "8");
    EXPECT_EQ(Get("UseCounter"), "8");
}

TEST(SettingsStore, ASaveOfAHeldKeyWinsOverTheHeldValue) {
    platform::HoldSetting(kApplication, kSection, "Handler", "3");
    platform::SaveSetting(kApplication, kSection, "Handler", "5");
    // If the save had left the held 3 in place, this write would put it over the 5.
    platform::WriteHeldSettings();
    EXPECT_EQ(Get("Handler"), "5");
    EXPECT_TRUE(FileLines().contains("Handler=5"));
    EXPECT_FALSE(FileLines().contains("Handler=3"));
}

TEST(SettingsStore, WritingTheHeldValuesWritesThemForEveryApplication) {
    platform::HoldSetting(kApplication, kSection, "UseCounter", "2");
    platform::HoldSetting("Other", "Section", "Key", "value");
    platform::SaveSetting("Other", "Section", "Before", "1");
    // A save of another application writes only its own held values.
    EXPECT_TRUE(FileLines().isEmpty());
    EXPECT_TRUE(FileLines("Other").contains("Key=value"));

    platform::WriteHeldSettings();
    // The whole list is compared, so a stray key or a second section header would fail too.
    EXPECT_EQ(FileLines(), (QStringList{"[Reelkin]", "UseCounter=2"}));
}
}  // namespace
