// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The real wizard window, started under the offscreen platform with scripted message boxes and
// a compressor catalogue of our own, so that tests know which compressors exist and which one
// is suggested for each depth.

#include "app/frmReelkin.h"
#include "platform/core/SettingsStore.h"
#include "tests/support/FakeCompressors.h"
#include "tests/support/ScriptedUserInterface.h"
#include "tests/support/TestEnvironment.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace wizardtest {

using testcompressors::Code;
using testcompressors::FakeCompressors;

inline QString Setting(const QString& key) {
    return platform::GetSetting(QStringLiteral("Mirrowen"), QStringLiteral("Reelkin"), key);
}
inline void StoreSetting(const QString& key, const QString& value) {
    platform::SaveSetting(QStringLiteral("Mirrowen"), QStringLiteral("Reelkin"), key, value);
}

class WizardTest : public ::testing::Test {
protected:
    // Makes and loads the window; `commandLine` is the text after the program's name.
    frmReelkin& Start(const QString& commandLine = QString()) {
        window_ = std::make_unique<frmReelkin>(commandLine, &compressors_);
        window_->Load();
        ui_.ClearRecords();
        return *window_;
    }
    frmReelkin& Window() { return *window_; }
    QString VaneAvi() const { return testenv::ProgramFolder() + QStringLiteral("/VaneAvi"); }
    // The texts of the message boxes shown so far.
    std::vector<QString> MessageTexts() const {
        std::vector<QString> texts;
        for (const auto& call : ui_.Messages()) texts.push_back(call.text);
        return texts;
    }
    // Fills page 0 and presses Next.
    void NextFromPage0(const QString& file, const QString& duration) {
        Window().txtAVIFile()->setText(file);
        Window().txtFrameDuration()->setText(duration);
        Window().cmdNext()->click();
    }

    platform::ScriptedUserInterface ui_;
    FakeCompressors compressors_;
    std::unique_ptr<frmReelkin> window_;
};

}  // namespace wizardtest
