#pragma once

// Converting a picture file (JPEG or any kind the picture loader reads) into a .bmp file.

#include <QString>

#include <atomic>

// Loads the picture `source` at its own size and writes it into the bitmap file `target`
// (24 bits per pixel), a file of the run's own. Raises when the picture cannot be read or the file
// cannot be written, and when it is given up part way because `*abandon` turned true. Safe to call
// from several threads at once for different files.
void ConvertPictureToBmp(const QString& source, const QString& target,
                         const std::atomic<bool>* abandon = nullptr);
