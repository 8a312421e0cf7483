// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace platform {

// The per-user settings store: text values addressed by application, section and key.
// The application is the file (an INI file in the user's configuration folder), the section
// its group. Tests redirect the folder with QSettings::setPath or XDG_CONFIG_HOME.
QString GetSetting(const QString& application, const QString& section, const QString& key,
                   const QString& defaultValue = QString());
// Writes the value to the file at once (with any held values of the same application).
void SaveSetting(const QString& application, const QString& section, const QString& key,
                 const QString& value);

// Holds a value in memory: GetSetting returns it from now on, and it reaches the file with the
// next SaveSetting of the same application, with WriteHeldSettings, or when the application
// object ends, whichever comes first. For a value whose write (a whole new file, flushed to the
// disk) need not hold up what the user waits for.
void HoldSetting(const QString& application, const QString& section, const QString& key,
                 const QString& value);
void WriteHeldSettings();

}  // namespace platform
