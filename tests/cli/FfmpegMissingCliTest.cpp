// SPDX-License-Identifier: GPL-3.0-or-later
// reelkin-cli --list-codecs where FFmpeg's libraries cannot be used (a damaged libavutil found
// first on the library path) and no catalogue is kept: it says so and ends with status 127, as
// it would had the libraries been linked, rather than list the uncompressed entry alone.
#include "tests/cli/CliProcess.h"
#include "tests/support/DamagedLibraries.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace {

TEST(FfmpegMissingCli, ListingTheCompressorsSaysWhyAndEndsWith127) {
    QProcess cli;
    clitest::Configure(cli, {QStringLiteral("--list-codecs")});
    testenv::WithDamagedFfmpeg(cli);
    cli.start();
    ASSERT_TRUE(cli.waitForFinished(-1));
    const QString err = QString::fromLocal8Bit(cli.readAllStandardError());
    EXPECT_EQ(cli.exitCode(), 127);
    EXPECT_TRUE(err.contains(QStringLiteral("FFmpeg's ") + testenv::AvutilLibrary() +
                             QStringLiteral(" cannot be used")))
        << err.toStdString();
    EXPECT_EQ(cli.readAllStandardOutput(), QByteArray());
}

}  // namespace
