// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/core/FolderListing.h"

#include "platform/core/FileNames.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace platform {
namespace {
// Turns the names in a folder into sorted lists of pictures. A name must pass a test of its
// extension and then one of what it stands for on the disk; the names left are sorted with
// CompareNatural. ListPictures does this for one kind, while ListFolderPictures reads the folder
// once and filters the same names for each kind, so that its lists and its entries belong to one
// moment.
bool HasKindExtension(const QString& name, PictureKind kind) {
    // Only the part after the last dot counts: "a.bmp.PNG" gives "png", and a name without a dot
    // gives an empty suffix that matches no kind.
    const QString suffix = QFileInfo(name).suffix().toLower();
    switch (kind) {
    case PictureKind::Bmp: return suffix == QLatin1String("bmp");
    case PictureKind::Jpg: return suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg");
    case PictureKind::Png: return suffix == QLatin1String("png");
    case PictureKind::Tiff: return suffix == QLatin1String("tif") || suffix == QLatin1String("tiff");
    case PictureKind::Webp: return suffix == QLatin1String("webp");
    }
    return false;
}

// The pictures of `kind` among `names`, the entries of `folder`, in natural order.
QStringList PicturesAmong(const QString& folder, const QStringList& names, PictureKind kind) {
    const QDir dir(folder);
    QStringList pictures;
    for (const QString& name : names) {
        // The name is tested first, so that KindOf is asked only about entries whose extension
        // fits.
        if (name.startsWith(QLatin1Char('.')) || !HasKindExtension(name, kind)) continue;
        // Links to files count; links to anything else, and what is not a file, do not.
        const PathKind what = KindOf(dir.filePath(name));
        if (what == PathKind::File || what == PathKind::Other) pictures << name;
    }
    SortNatural(pictures);
    return pictures;
}
}  // namespace

int CompareNatural(const QString& a, const QString& b) {
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            qsizetype iEnd = i, jEnd = j;
            while (iEnd < a.size() && a[iEnd].isDigit()) ++iEnd;
            while (jEnd < b.size() && b[jEnd].isDigit()) ++jEnd;
            // Leading zeros go but the last digit stays: "007" ranks with "7", and "000" becomes
            // "0", not an empty run.
            QStringView x = QStringView(a).mid(i, iEnd - i), y = QStringView(b).mid(j, jEnd - j);
            while (x.size() > 1 && x.front() == u'0') x = x.mid(1);
            while (y.size() > 1 && y.front() == u'0') y = y.mid(1);
            // Without leading zeros the longer run is the larger number, so runs of any length
            // compare without a conversion that could overflow: "2" against "10" is 1 digit
            // against 2 and gives -1.
            if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
            if (const int order = x.compare(y); order != 0) return order;
            i = iEnd;
            j = jEnd;
            continue;
        }
        const QChar x = a[i].toCaseFolded(), y = b[j].toCaseFolded();
        if (x != y) return x < y ? -1 : 1;
        ++i;
        ++j;
    }
    // One name has run out: the one with characters left comes later, "img" before "img1".
    if (i < a.size()) return 1;
    if (j < b.size()) return -1;
    return 0;
}

void SortNatural(QStringList& names) {
    std::stable_sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const int order = CompareNatural(a, b);
        // Names that rank alike, such as "A1" and "a01", fall back to a plain comparison, so the
        // result does not depend on the order in which the folder gave them.
        return order != 0 ? order < 0 : a < b;
    });
}

QStringList ListPictures(const QString& folder, PictureKind kind) {
    // QDir would take an empty name for the current folder.
    if (folder.isEmpty()) return {};
    return PicturesAmong(folder, FolderNames(folder), kind);
}

FolderPictures ListFolderPictures(const QString& folder) {
    if (folder.isEmpty()) return {};
    FolderPictures listing;
    listing.entries = FolderNames(folder);
    listing.bmp = PicturesAmong(folder, listing.entries, PictureKind::Bmp);
    listing.jpg = PicturesAmong(folder, listing.entries, PictureKind::Jpg);
    for (const PictureKind kind : {PictureKind::Png, PictureKind::Tiff, PictureKind::Webp})
        listing.decoded += PicturesAmong(folder, listing.entries, kind);
    return listing;
}

}  // namespace platform
