// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Reading back the AVI files we write, with readers that are not ours: ffprobe and ffmpeg's
// decoder, mediainfo; plus a look at the raw stream header and format chunks.

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace aviprobe {

// ffprobe's view of the first video stream (counted frames in "nb_read_frames").
QJsonObject ProbeVideoStream(const QString& path);

// Every frame decoded by ffmpeg as top-down rows of `pixelFormat` ("bgr24": 3 bytes a pixel).
std::vector<QByteArray> DecodeFrames(const QString& path, int32_t width, int32_t height);

// mediainfo's answer to an --Inform template such as "Video;%FrameCount%".
QString MediaInfo(const QString& path, const QString& inform);

// The fields of the stream header ("strh"), the frame format ("strf") and the name ("strn").
struct Chunks {
    bool found = false;
    uint32_t fccType = 0;
    uint32_t fccHandler = 0;
    uint32_t dwScale = 0;
    uint32_t dwRate = 0;
    uint32_t dwLength = 0;
    int32_t biWidth = 0;
    int32_t biHeight = 0;
    uint16_t biBitCount = 0;
    uint32_t biCompression = 0;
    QByteArray colourTable;  // the bytes after the 40-byte header in "strf"
    QByteArray name;         // "strn" up to its first zero byte
};
Chunks ReadChunks(const QString& path);

// Runs a program, returns its standard output; `ok` tells whether it ended with 0.
QByteArray Run(const QString& program, const QStringList& arguments, bool* ok = nullptr);

// Largest difference of one byte between two equally long frames, and the mean difference.
int MaxDifference(const QByteArray& a, const QByteArray& b);
double MeanDifference(const QByteArray& a, const QByteArray& b);

}  // namespace aviprobe
