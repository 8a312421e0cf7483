// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Reading what a child process prints, for tests that act when it reaches a phase.

#include <QByteArray>
#include <QProcess>

namespace testenv {

// Reads the running child's standard output until it has printed `text` (or ended); all that it
// printed so far.
QByteArray ReadUntil(QProcess& child, const QByteArray& text);

}  // namespace testenv
