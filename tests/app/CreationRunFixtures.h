// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Picture folders for the creation run's tests, and an independent look at the AVI files it
// writes (ffprobe).

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QRgb>
#include <QSize>
#include <QString>
#include <QStringList>

class QImage;

namespace runfixtures {

// Writes one small picture per name into `folder`, its kind taken from the extension (.bmp or
// .jpg/.jpeg); each picture has its own colour, so that frames differ.
void WritePictures(const QString& folder, const QStringList& names, QSize size = QSize(32, 24));
// Writes `bytes` as the file `path`.
void WriteFile(const QString& path, const QByteArray& bytes);
// "img1.bmp", "img2.bmp", ... "img<count>.bmp" (or another extension).
QStringList NumberedNames(int count, const QString& extension, const QString& stem = "img");
// Every file of `folder` (hidden ones too) with its bytes.
QMap<QString, QByteArray> FolderContents(const QString& folder);
// What runs have left in the test's cache and temporary folders (paths below them, folders with
// a trailing "/"): everything but the compressor catalogue, kept on purpose, and the runtime
// folder Qt makes for a window.
QStringList LeftByRuns();

// What ffprobe tells of the first video stream of `file`: the values of `entries` ("width,height")
// separated by commas; with `countFrames`, after decoding every frame. Empty when it cannot read
// the file.
QString ProbeStream(const QString& file, const QString& entries, bool countFrames = false);
// The number of video frames ffprobe decodes in `file`, or -1 when it cannot read it.
int FrameCount(const QString& file);

// Pictures that tell frames apart after any compression: picture k of `names` is one plain
// colour, colour k of the 16-colour palette (so at most 16 names).
void WriteNumberedPictures(const QString& folder, const QStringList& names,
                           QSize size = QSize(32, 24));
// For each frame that ffmpeg decodes from `file`, in order, the number of the 16-colour palette
// entry nearest to the frame's mean colour: the pictures of WriteNumberedPictures read back.
QList<int> DecodedPictureNumbers(const QString& file);
// A folder of numbered pictures (WriteNumberedPictures) p1 to p8, .bmp and .jpg taking turns,
// in which three cannot be loaded: p8.jpg is no picture at all (found while the .jpg pictures
// are checked), p4.jpg is cut short in its pixels and p5.bmp is no bitmap (both found when
// their frames come).
struct UnreadableFolder {
    QStringList unreadable;  // in the order the run meets them
    QList<int> readable;     // the numbers of the pictures that load, in order
};
UnreadableFolder WriteFolderWithUnreadablePictures(const QString& folder);
// Each frame that ffmpeg decodes from `file`, in order.
QList<QImage> DecodedFrames(const QString& file);
// The mean difference of the red, green and blue samples of two pictures of one size.
double MeanDifference(const QImage& a, const QImage& b);

}  // namespace runfixtures
