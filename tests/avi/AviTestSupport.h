// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Small helpers shared by the AVI writer's tests.

#include "avi/cAVICreator.h"

#include <QString>

#include <cstdint>
#include <functional>

namespace avitest {

// A fresh output path in the test's sandbox.
QString Scratch(const QString& file);

// Sets the writer up for a run: file, stream name "test", duration, depth and compressor.
void Configure(cAVICreator& writer, const QString& path, const char* handler, int32_t bits = 24,
               int32_t duration = 50);

// Runs `call` and returns the number of the error it raises (0 when none); the description
// goes to `description` when given.
int32_t ErrorOf(const std::function<void()>& call, QString* description = nullptr);

// Whether the machine's catalogue has a compressor of that code.
bool Installed(const char* handler);

}  // namespace avitest
