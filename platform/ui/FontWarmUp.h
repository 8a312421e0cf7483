// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <thread>
#include <vector>

namespace platform {

// A face that a window draws its first text in: families in order of preference, then the
// weight and width asked for.
struct FontFace {
    std::vector<std::string> families;
    bool bold = false;
    bool condensed = false;
};

// What the warm-up found for a face: the file the font configuration picks, and that font's
// family and style names.
struct FontFaceFile {
    std::string file, family, style;
};

// The disk work of a window's first text, started before the window is made: on a thread of
// its own, the font configuration is read (its files and caches) and the files of the faces
// given are read ahead, while the caller goes on connecting to the display and building the
// window. On a first start after a boot that is all read from the disk, one file after another,
// once the first text is laid out. Wait() returns once the thread is done (the destructor waits
// too); the toolkit's font database is best first asked for after it, since until then both
// would read the configuration. Nothing of what the toolkit finds changes: the files are only
// read sooner.
class FontWarmUp {
public:
    explicit FontWarmUp(std::vector<FontFace> faces);
    ~FontWarmUp();
    FontWarmUp(const FontWarmUp&) = delete;
    FontWarmUp& operator=(const FontWarmUp&) = delete;

    // Waits for the thread; then the files found for the faces given, in their order (a face
    // that the configuration matched to no file has an empty one).
    const std::vector<FontFaceFile>& Wait();

private:
    std::vector<FontFace> faces_;
    std::vector<FontFaceFile> found_;
    std::thread thread_;
};

}  // namespace platform
