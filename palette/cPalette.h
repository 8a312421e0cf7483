// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// An ordered list of colour entries (blue, green, red, reserved) for 8-bit output, its
// generators for the system's fixed palettes, nearest-colour look-up and a platform palette
// handle built on request.

#include "platform/gdi/Gdi.h"

#include <QString>

#include <cstdint>
#include <span>
#include <vector>

class cPalette {
public:
    cPalette() = default;
    ~cPalette();
    cPalette(const cPalette&) = delete;
    cPalette& operator=(const cPalette&) = delete;

    int32_t Count() const { return int32_t(entries_.size()); }
    // The components of the entry at `iIndex`; error 9 outside 0 to Count - 1.
    uint8_t Red(int32_t iIndex) const;
    uint8_t Green(int32_t iIndex) const;
    uint8_t Blue(int32_t iIndex) const;

    void Add(uint8_t Red, uint8_t Green, uint8_t Blue);
    void Clear();

    void Create16Colour();
    void CreateHalfTone();
    void CreateWebSafe();
    void CreateMono();

    // Builds the platform palette from the entries as they are now.
    void CreatehPalette();
    platform::gdi::HPALETTE HPALETTE() const { return hPalette_; }
    // The position of the entry nearest to the colour: through the palette handle when there
    // is one, otherwise by scanning the entries.
    int32_t ClosestIndex(int32_t Red, int32_t Green, int32_t Blue) const;
    // Deletes the palette handle.
    void ClearUp();

    // Copies the entries into the first places of `destination`, at most as many as it holds;
    // the other places are left alone. Error 9 on an empty palette.
    void CopyToRGBQuads(std::span<platform::gdi::RGBQUAD> destination) const;

    // The palette files. A file we write goes in place whole or not at all: a write that fails
    // leaves the file that was there before.
    //
    // Empties the palette, then takes the colours of a JASC text file. A file that cannot be
    // read is raised (the palette is then empty), so is a field that is not a number from 0 to
    // 255 (the palette then holds the colours up to that line). True otherwise.
    bool LoadFromJASCFile(const QString& sFileName);
    // Writes the palette as a JASC text file; failures are raised. True otherwise.
    bool SaveToJASCFile(const QString& sFileName) const;
    // Reads the binary record at byte lPosition (0 when lPosition is 0 or less, which then
    // becomes 0) and advances lPosition past it. False when the file cannot be read or holds
    // no whole record with a count from 1 to 4097: the palette is then unchanged, except after
    // a valid count whose entries are cut short (then it holds that many, those missing black).
    bool Load(const QString& sFileName, int32_t& lPosition);
    // Writes a new file holding the binary record at byte lPosition (the bytes before it zero)
    // and advances lPosition past it. False, with nothing written, for an empty palette, a
    // record that would end past the largest lPosition, or a file that cannot be written.
    bool Save(const QString& sFileName, int32_t& lPosition) const;

private:
    static QString ClassWord();
    const platform::gdi::RGBQUAD& Entry(int32_t iIndex) const;
    void Reset(int32_t count);
    void SetEntry(int32_t position, uint8_t red, uint8_t green, uint8_t blue);
    void WriteLowSet(int32_t start);
    void WriteHighSet(int32_t start);

    std::vector<platform::gdi::RGBQUAD> entries_;
    platform::gdi::HPALETTE hPalette_ = nullptr;
};
