// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The texts that say why a picture cannot be read, each made in one place. A reason is a clause
// ("it is cut short at byte 1,024 of 6,220,854"); Cannot...() puts it into the sentence the user
// reads, which names the file.

#include <QString>

#include <cstdint>

namespace platform::picture {

// "The picture /photos/a.jpg cannot be loaded (reason)."
QString CannotLoad(const QString& path, const QString& reason);

// The picture limit (the largest bitmap the program makes): true when width x height is within
// it. Every reader checks it from the picture's header, before it decodes anything.
bool WithinPixelLimit(int64_t width, int64_t height);
// "it is 16,384 x 16,384 pixels, more than the 67,108,864 (8,192 x 8,192) a picture may have"
QString OverPixelLimit(int64_t width, int64_t height);
// "it is cut short at byte 1,024 of the 6,220,854 its picture needs"
QString CutShort(int64_t at, int64_t needed);
// "it is cut short at byte 1,024"
QString CutShort(int64_t at);
// "it holds far more data than a picture of its size needs (67110912 bytes read)", or, when
// `read` is false, "(... bytes)": what the file holds, refused before it is read
QString FarMoreData(int64_t bytes, bool read = true);
// "there is not enough memory for its 8,000 x 6,000 pixels"
QString NoMemoryFor(int64_t width, int64_t height);
// "there is not enough memory for it"
QString NoMemory();
// "it is empty"
QString Empty();
// "its loading was stopped": the run that asked for it ended first
QString Abandoned();
// "it cannot be read (reason)"
QString NotReadable(const QString& detail);

}  // namespace platform::picture
