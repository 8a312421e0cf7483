// SPDX-License-Identifier: GPL-3.0-or-later
// Builds the source page's folder preview for folders of many large pictures and prints how
// long it took, how large the stack became and the process's peak memory, beside the memory
// that stacking every picture at full size would take.
//
//   preview_bench [COUNT WIDTH HEIGHT]...     default: 8 1920 1080  100 1920 1080  5000 4000 3000
//
// Each folder holds one real picture and COUNT - 1 links to it, so that thousands of large
// pictures cost no disk space (the reader still opens every one of them).
#include "app/frmReelkin.h"
#include "imaging/cBmp.h"
#include "pages/SourceImagesPage.h"
#include "platform/core/ProgramInfo.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>
#include <vector>

namespace {

struct Folder {
    int count;
    int width;
    int height;
};

// The process's peak resident memory in MiB, where the system tells it.
QString PeakMemory() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return QStringLiteral("n/a");
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:")) {
            const double kib = line.mid(6).trimmed().split(' ').value(0).toDouble();
            return QString::number(kib / 1024.0, 'f', 0) + QStringLiteral(" MiB");
        }
    }
    return QStringLiteral("n/a");
}

bool MakeFolder(const QString& path, const Folder& folder) {
    QDir().mkpath(path);
    QImage picture(folder.width, folder.height, QImage::Format_RGB888);
    for (int y = 0; y < folder.height; ++y) {
        uchar* row = picture.scanLine(y);
        for (int x = 0; x < folder.width; ++x) {
            row[3 * x] = uchar(x);
            row[3 * x + 1] = uchar(y);
            row[3 * x + 2] = uchar(x + y);
        }
    }
    const QString first = path + QStringLiteral("/frame00000.bmp");
    if (!picture.save(first, "BMP")) return false;
    for (int i = 1; i < folder.count; ++i) {
        if (!QFile::link(first, path + QStringLiteral("/frame%1.bmp").arg(i, 5, 10, QChar(u'0'))))
            return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir scratch;
    if (!scratch.isValid()) return 1;
    // Nothing here touches the user's settings or program folder.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, scratch.path());
    platform::SetProgramFolderOverride(scratch.path());

    std::vector<Folder> folders;
    for (int i = 1; i + 2 < argc; i += 3)
        folders.push_back({atoi(argv[i]), atoi(argv[i + 1]), atoi(argv[i + 2])});
    if (folders.empty()) folders = {{8, 1920, 1080}, {100, 1920, 1080}, {5000, 4000, 3000}};

    QTextStream out(stdout);
    out << "pictures        size  stack built       stack MiB  full stack MiB  time ms  peak\n";
    frmReelkin window;
    SourceImagesPage& page = window.sourcePage();
    int index = 0;
    for (const Folder& folder : folders) {
        const QString path = scratch.path() + QStringLiteral("/folder%1").arg(index++);
        if (folder.count < 1 || folder.width < 1 || folder.height < 1 ||
            !MakeFolder(path, folder)) {
            out << "could not make a folder of " << folder.count << " pictures\n";
            return 1;
        }
        page.txtDirectory()->setText(path);
        QElapsedTimer timer;
        timer.start();
        page.CheckIt();
        const qint64 ms = timer.elapsed();
        const cBmp& stack = *window.sourceBmp();
        const PreviewStackPlan& plan = page.StackPlan();
        const double mib = 1024.0 * 1024.0;
        out << qSetFieldWidth(8) << folder.count << qSetFieldWidth(12)
            << QStringLiteral("%1x%2").arg(folder.width).arg(folder.height) << qSetFieldWidth(13)
            << QStringLiteral("%1x%2").arg(stack.Width()).arg(stack.Height()) << qSetFieldWidth(16)
            << QString::number(double(stack.Width()) * stack.Height() * 4 / mib, 'f', 2)
            << QString::number(double(plan.fullWidth) * plan.fullHeight * 4 / mib, 'f', 0)
            << qSetFieldWidth(9) << ms << qSetFieldWidth(0) << "  " << PeakMemory() << "\n";
        out.flush();
        QDir(path).removeRecursively();
    }
    return 0;
}
