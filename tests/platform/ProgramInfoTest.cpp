// SPDX-License-Identifier: GPL-3.0-or-later
// Where the program's own output folder, VaneAvi, goes: beside a program run where it was built,
// in the user's video folder for an installed copy (even one whose folder root could write) or
// when the program folder cannot be written.
#include "platform/core/ProgramInfo.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/Unprivileged.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <ostream>

namespace {

struct Layout {
    const char* name;
    bool installed;    // the desktop entry lies where the installation puts it
    bool readOnly;     // the program folder cannot be written by the user
    bool unprivileged; // run as a user without privileges
    bool besideProgram;
};

void PrintTo(const Layout& layout, std::ostream* out) { *out << layout.name; }

class VaneAviFolderTest : public ::testing::TestWithParam<Layout> {};

// A program folder `prefix/bin`; when `installed`, with the desktop entry an installation puts
// beside it.
QString MakeProgramFolder(bool installed) {
    const QString bin = testenv::MakeFolder(QStringLiteral("prefix/bin"));
    if (installed) {
        const QString entry = QDir::cleanPath(bin + QStringLiteral("/" REELKIN_INSTALLED_MARK));
        QDir().mkpath(QFileInfo(entry).path());
        QFile file(entry);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    }
    return bin;
}

TEST_P(VaneAviFolderTest, GoesBesideABuiltProgramElseIntoTheVideoFolder) {
    const Layout layout = GetParam();
    const QString bin = MakeProgramFolder(layout.installed);
    platform::SetProgramFolderOverride(bin);
    if (layout.readOnly) QFile::setPermissions(bin, QFile::ReadOwner | QFile::ExeOwner |
                                                        QFile::ReadOther | QFile::ExeOther);
    const QString home = QDir::homePath();
    QFile::setPermissions(home, QFile::Permissions(0x7777));
    const QString expected = layout.besideProgram ? bin + QStringLiteral("/VaneAvi")
                                                  : home + QStringLiteral("/Videos/VaneAvi");

    const auto check = [&] {
        const QString folder = platform::VaneAviFolder();
        const bool made = QFileInfo(folder).isDir();
        const bool besideProgramLeft = QFileInfo::exists(bin + QStringLiteral("/VaneAvi"));
        return folder == expected && made && besideProgramLeft == layout.besideProgram ? 0 : 1;
    };
    const int status = layout.unprivileged ? testenv::RunUnprivileged(testenv::Sandbox(), check)
                                           : check();
    EXPECT_EQ(status, 0) << "expected " << expected.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, VaneAviFolderTest,
    ::testing::Values(Layout{"BuiltProgram", false, false, false, true},
                      Layout{"BuiltProgramInAFolderTheUserMayNotWrite", false, true, true, false},
                      Layout{"InstalledWithAWritableFolder", true, false, false, false},
                      Layout{"InstalledRunByAUser", true, true, true, false}),
    [](const ::testing::TestParamInfo<Layout>& info) { return std::string(info.param.name); });

TEST(VaneAviFolder, FollowsTheVideoFolderOfTheUsersDirectories) {
    platform::SetProgramFolderOverride(MakeProgramFolder(true));
    const QString films = QDir::homePath() + QStringLiteral("/Films");
    QFile dirs(qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/user-dirs.dirs"));
    ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
    dirs.write("XDG_VIDEOS_DIR=\"$HOME/Films\"\n");
    dirs.close();
    EXPECT_EQ(platform::VaneAviFolder(), films + QStringLiteral("/VaneAvi"));
    EXPECT_TRUE(QFileInfo(films + QStringLiteral("/VaneAvi")).isDir());
}

}  // namespace
