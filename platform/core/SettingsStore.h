#pragma once

#include <QString>

namespace platform {

// The per-user settings store: text values addressed by application, section and key.
// The application is the file (an INI file in the user's configuration folder), the section
// its group. Tests redirect the folder with QSettings::setPath or XDG_CONFIG_HOME.
QString GetSetting(const QString& application, const QString& section, const QString& key,
                   const QString& defaultValue = QString());
void SaveSetting(const QString& application, const QString& section, const QString& key,
                 const QString& value);

}  // namespace platform
