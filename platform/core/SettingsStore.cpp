// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/core/SettingsStore.h"

#include <QCoreApplication>
#include <QMutex>
#include <QSettings>

#include <map>
#include <tuple>

namespace platform {
namespace {
// Keeps settings in one INI file per application, with a map of held values in front of it.
// HoldSetting only fills the map, and GetSetting looks there before it reads the file. SaveSetting
// and WriteHeldSettings take values out of the map under the mutex and write them after releasing
// it, so that other threads do not wait for the disk. Held values reach the file with the next
// save for their application, or when the application object is destroyed.
struct HeldKey {
    QString application, section, key;
    bool operator<(const HeldKey& other) const {
        return std::tie(application, section, key) <
               std::tie(other.application, other.section, other.key);
    }
};

struct HeldSettings {
    QMutex mutex;
    std::map<HeldKey, QString> values;
};

HeldSettings& Held() {
    static HeldSettings held;
    return held;
}

// Takes the held values of `application` (all applications when empty) out of the store's
// memory. The caller holds the mutex.
std::map<HeldKey, QString> TakeHeld(std::map<HeldKey, QString>& values,
                                    const QString& application) {
    std::map<HeldKey, QString> taken;
    for (auto it = values.begin(); it != values.end();) {
        if (application.isEmpty() || it->first.application == application) {
            taken.insert(*it);
            // erase gives the next position, as `it` itself is no longer valid; the entry was
            // copied just before.
            it = values.erase(it);
        } else {
            ++it;
        }
    }
    return taken;
}

// Writes `values` of `application`, then `key` = `value` where a key is given, in one file write.
void Write(const QString& application, const std::map<HeldKey, QString>& values,
           const QString& section = QString(), const QString& key = QString(),
           const QString& value = QString()) {
    QSettings store(QSettings::IniFormat, QSettings::UserScope, application);
    for (const auto& [held, heldValue] : values) {
        // WriteHeldSettings passes the values of all applications, so those of the others are
        // passed over here.
        if (held.application == application)
            store.setValue(held.section + QLatin1Char('/') + held.key, heldValue);
    }
    // The group and key name the same place as "section/key" above. Written last, this value wins
    // over a held one for the same key.
    if (!key.isEmpty()) {
        store.beginGroup(section);
        store.setValue(key, value);
        store.endGroup();
    }
    store.sync();
}
}  // namespace

QString GetSetting(const QString& application, const QString& section, const QString& key,
                   const QString& defaultValue) {
    {
        HeldSettings& held = Held();
        const QMutexLocker lock(&held.mutex);
        const auto it = held.values.find(HeldKey{application, section, key});
        if (it != held.values.end()) return it->second;
    }
    QSettings store(QSettings::IniFormat, QSettings::UserScope, application);
    store.beginGroup(section);
    const QVariant value = store.value(key);
    // Only a missing key gives the default; a stored empty text comes back as empty.
    return value.isValid() ? value.toString() : defaultValue;
}

void SaveSetting(const QString& application, const QString& section, const QString& key,
                 const QString& value) {
    HeldSettings& held = Held();
    std::map<HeldKey, QString> taken;
    {
        const QMutexLocker lock(&held.mutex);
        // An older held value of the same key leaves the map here as well, so it cannot be written
        // over the new one later.
        taken = TakeHeld(held.values, application);
    }
    Write(application, taken, section, key, value);
}

void HoldSetting(const QString& application, const QString& section, const QString& key,
                 const QString& value) {
    // Without an application object there is no end of one to wait for, so the value is written at
    // once.
    if (!QCoreApplication::instance()) {
        SaveSetting(application, section, key, value);
        return;
    }
    HeldSettings& held = Held();
    const QMutexLocker lock(&held.mutex);
    // A later value replaces the earlier one: ten changes of one key leave one value to write.
    held.values[HeldKey{application, section, key}] = value;
    // Once per application object, whichever one that is.
    qRemovePostRoutine(WriteHeldSettings);
    qAddPostRoutine(WriteHeldSettings);
}

void WriteHeldSettings() {
    HeldSettings& held = Held();
    std::map<HeldKey, QString> taken;
    {
        const QMutexLocker lock(&held.mutex);
        // The empty name takes the values of every application.
        taken = TakeHeld(held.values, QString());
    }
    QString application;
    for (const auto& [key, value] : taken) {
        // HeldKey sorts by application first, so entries of one application are neighbours and a
        // change of name starts the next file: entries of A, A, B lead to two calls of Write.
        if (key.application == application) continue;
        application = key.application;
        Write(application, taken);
    }
}

}  // namespace platform
