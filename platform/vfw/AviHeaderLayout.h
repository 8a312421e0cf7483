// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Where the records of an AVI file's headers lie: found once in the headers as the muxer has just
// written them, and kept while the frames are written, so that the fields that only the end knows
// are completed in place. The muxer never moves its headers once written; it only rewrites
// fields inside them.

#include <QByteArray>

#include <cstddef>
#include <cstdint>

namespace platform::vfw {

struct AviHeaderLayout {
    // Offsets in the file of the data of "avih", of the video stream's "strh" and "strf", and
    // the size of the "strf" data; -1 (and 0) where there is no such chunk.
    int64_t mainHeader = -1;
    int64_t streamHeader = -1;
    int64_t format = -1;
    int64_t formatSize = 0;

    // The layout of the headers at the start of a file, `head`.
    static AviHeaderLayout Of(const QByteArray& head);
    // Whether every record is there, whole, inside `head`.
    bool Complete(const QByteArray& head) const;
};

}  // namespace platform::vfw
