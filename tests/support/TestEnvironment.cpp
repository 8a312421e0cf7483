// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/TestEnvironment.h"

#include "platform/core/ProgramInfo.h"

#include <QDir>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace testenv {
namespace {
// The running test's folder, null between tests; Sandbox() and the folder functions built on it
// all read it from here.
std::unique_ptr<QTemporaryDir>& Current() {
    static std::unique_ptr<QTemporaryDir> dir;
    return dir;
}

// Gives every test its own sandbox and points the settings store and program folder into it.
class SandboxListener : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override {
        // Comes first because CacheFolder(), TempFolder() and the others below resolve through
        // Current().
        Current() = std::make_unique<QTemporaryDir>();
        const QString root = Current()->path();
        QDir().mkpath(root + QStringLiteral("/config"));
        QDir().mkpath(root + QStringLiteral("/program"));
        QDir().mkpath(root + QStringLiteral("/home"));
        QDir().mkpath(root + QStringLiteral("/cache"));
        QDir().mkpath(root + QStringLiteral("/tmp"));
        // Kept for OnTestEnd to put back: QTemporaryDir makes its folder under TMPDIR, so the next
        // test's sandbox would otherwise be looked for inside a folder already removed.
        outerTemp_ = qgetenv("TMPDIR");
        qputenv("HOME", (root + QStringLiteral("/home")).toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", (root + QStringLiteral("/config")).toLocal8Bit());
        qputenv("XDG_CACHE_HOME", CacheFolder().toLocal8Bit());
        qputenv("TMPDIR", TempFolder().toLocal8Bit());
        // QSettings works out its default paths once per process, so changing XDG_CONFIG_HOME
        // alone would not move the store for later tests.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, ConfigFolder());
        platform::SetProgramFolderOverride(ProgramFolder());
    }
    void OnTestEnd(const ::testing::TestInfo&) override {
        platform::SetProgramFolderOverride(QString());
        // A null array means that TMPDIR was not set at all, which differs from set but empty.
        if (outerTemp_.isNull()) qunsetenv("TMPDIR");
        else qputenv("TMPDIR", outerTemp_);
        // Destroying the QTemporaryDir deletes the folder with whatever the test left in it.
        Current().reset();
    }

    QByteArray outerTemp_;
};
}  // namespace

// GoogleTest owns an appended listener and deletes it.
void InstallSandbox() {
    ::testing::UnitTest::GetInstance()->listeners().Append(new SandboxListener);
}

QString Sandbox() { return Current() ? Current()->path() : QDir::tempPath(); }
QString ConfigFolder() { return Sandbox() + QStringLiteral("/config"); }
QString ProgramFolder() { return Sandbox() + QStringLiteral("/program"); }
QString CacheFolder() { return Sandbox() + QStringLiteral("/cache"); }
QString TempFolder() { return Sandbox() + QStringLiteral("/tmp"); }

QString MakeFolder(const QString& name) {
    const QString path = Sandbox() + QLatin1Char('/') + name;
    // A second call with the same name within a test discards what the first folder held.
    QDir(path).removeRecursively();
    QDir().mkpath(path);
    return path;
}

// Empty when the variable REELKIN_TEST_DATA is not set.
QString DataFolder() { return QString::fromLocal8Bit(qgetenv("REELKIN_TEST_DATA")); }

}  // namespace testenv
