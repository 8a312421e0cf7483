// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <cstdint>

// One installed video compressor: its short name, its long name and its handler code.
class cVideoHandler {
public:
    QString Name() const { return name_; }
    QString Description() const { return description_; }
    int32_t FourCC() const { return fourCC_; }

    // Called once by the catalogue, right after the entry is made.
    void SetDetails(const QString& name, const QString& description, int32_t fourCC);

private:
    QString name_;
    QString description_;
    int32_t fourCC_ = 0;
};
