// reelkin-cli --list-codecs where FFmpeg's libraries cannot be used (a damaged libavutil found
// first on the library path) and no catalogue is kept: it says so and ends with status 127, as
// it would had the libraries been linked, rather than list the uncompressed entry alone.
#include "tests/cli/CliProcess.h"
#include "tests/support/TestEnvironment.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

extern "C" {
#include <libavutil/version.h>
}

#include <gtest/gtest.h>

namespace {

TEST(FfmpegMissingCli, ListingTheCompressorsSaysWhyAndEndsWith127) {
    const QString libraries = testenv::MakeFolder(QStringLiteral("libraries"));
    const QString library =
        QStringLiteral("libavutil.so.") + QString::number(LIBAVUTIL_VERSION_MAJOR);
    QFile damaged(libraries + QLatin1Char('/') + library);
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("not a library");
    damaged.close();

    QProcess cli;
    clitest::Configure(cli, {QStringLiteral("--list-codecs")});
    QProcessEnvironment environment = cli.processEnvironment();
    environment.insert(QStringLiteral("LD_LIBRARY_PATH"), libraries);
    cli.setProcessEnvironment(environment);
    cli.start();
    ASSERT_TRUE(cli.waitForFinished(-1));
    const QString err = QString::fromLocal8Bit(cli.readAllStandardError());
    EXPECT_EQ(cli.exitCode(), 127);
    EXPECT_TRUE(err.contains(QStringLiteral("FFmpeg's ") + library +
                             QStringLiteral(" cannot be used")))
        << err.toStdString();
    EXPECT_EQ(cli.readAllStandardOutput(), QByteArray());
}

}  // namespace
