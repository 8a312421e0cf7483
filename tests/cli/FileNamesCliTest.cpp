// SPDX-License-Identifier: GPL-3.0-or-later
// reelkin-cli on names that are not UTF-8: on Linux a name is bytes, and every picture the folder
// holds is a frame, whatever its name; the output and folder names given are used as given.
#include "tests/app/CreationRunFixtures.h"
#include "tests/cli/CliProcess.h"
#include "tests/support/TestEnvironment.h"

#include <QBuffer>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QProcess>

#include <gtest/gtest.h>

#ifdef Q_OS_UNIX
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

#ifdef Q_OS_UNIX
QByteArray Bytes(const QString& path) { return QFile::encodeName(path); }

// Writes `bytes` under the file name `name` (raw bytes) in `folder`.
void WriteRaw(const QByteArray& folder, const QByteArray& name, const QByteArray& bytes) {
    const QByteArray path = folder + '/' + name;
    const int file = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(file, 0) << path.toHex().toStdString();
    ASSERT_EQ(::write(file, bytes.constData(), size_t(bytes.size())), bytes.size());
    ::close(file);
}

QByteArray BmpOfColour(int number) {
    // The colours that DecodedPictureNumbers reads back.
    const QString folder = testenv::MakeFolder(QStringLiteral("colours"));
    QStringList names;
    for (int k = 0; k <= number; ++k) names << QStringLiteral("%1.bmp").arg(k);
    runfixtures::WriteNumberedPictures(folder, names, QSize(16, 8));
    QFile file(folder + QStringLiteral("/%1.bmp").arg(number));
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

TEST(ReelkinCliNames, TakesEveryPictureWhateverTheBytesOfItsName) {
    const QByteArray sandbox = Bytes(testenv::Sandbox());
    const QByteArray folder = sandbox + "/bad\xffname";
    ASSERT_EQ(::mkdir(folder.constData(), 0755), 0);
    WriteRaw(folder, "p1.bmp", BmpOfColour(1));
    WriteRaw(folder, "p\xff" "2.bmp", BmpOfColour(2));
    WriteRaw(folder, "p3.bmp", BmpOfColour(3));
    WriteRaw(folder, "p\xe9" "4.bmp", BmpOfColour(4));
    WriteRaw(folder, "\xe9t\xe9" "5.jpg", QByteArray());  // one or two .jpg pictures take no part
    ::mkdir((sandbox + "/out").constData(), 0755);

    // The arguments go through a shell, so that they reach the tool as the bytes given.
    QProcess cli;
    clitest::Configure(cli, {QStringLiteral("-c"),
                             QStringLiteral("cd \"$1\" && exec \"$2\" -b 8 -o \"out/x$(printf "
                                            "'\\377')y.avi\" \"bad$(printf '\\377')name\""),
                             QStringLiteral("sh"), testenv::Sandbox(),
                             QStringLiteral(REELKIN_CLI_PATH)},
                       QStringLiteral("/bin/sh"));
    cli.start();
    ASSERT_TRUE(cli.waitForFinished(-1));
    const QString out = QString::fromLocal8Bit(cli.readAllStandardOutput());

    EXPECT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("Wrote 4 of 4 frames"))) << out.toStdString();
    const QByteArray written = sandbox + "/out/x\xffy.avi";
    ASSERT_EQ(::access(written.constData(), F_OK), 0) << "no file under the name given";
    const QByteArray checked = sandbox + "/out/checked.avi";
    ASSERT_EQ(std::rename(written.constData(), checked.constData()), 0);
    // p1, p3, then the names whose third byte is no character: p\xe9 4, p\xff 2.
    EXPECT_EQ(runfixtures::DecodedPictureNumbers(QFile::decodeName(checked)),
              QList<int>({1, 3, 4, 2}));
}
#endif

}  // namespace
