// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// reelkin-cli run in bounded memory: an address space of a given size (the sanitizers reserve
// far more address space than they use, so under them the resident memory is bounded instead).
// A run that has not ended after two minutes is stopped: it would go on for ever.

#include <QString>
#include <QStringList>

#include <cstdint>

namespace clitest {

constexpr int64_t kGiB = int64_t(1) << 30;

struct BoundedResult {
    bool ended = false;
    int status = -1;  // -1 when the tool did not exit by itself
    QString err;
};

BoundedResult RunBounded(const QStringList& arguments, int64_t addressSpace = kGiB);

}  // namespace clitest
