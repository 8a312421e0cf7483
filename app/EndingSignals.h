// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The signals that ask a program to end (SIGTERM, SIGINT, SIGHUP: a logout, Ctrl+C in the
// terminal it was started from, `kill`) taken as a close of the wizard window: a run under way
// stops, leaving no new AVI and an earlier file as it was; the window saves the settings and
// closes. A signal the program was started with ignored (nohup) stays ignored.
//
// The signal handler only writes the signal's number into a pipe; the window's thread reads it
// through a socket notifier and does the work there, between two events.

#include <QObject>

class QSocketNotifier;
class QWidget;

class EndingSignals : public QObject {
    Q_OBJECT

public:
    // Catches the signals for `window` (one window per program). Returns false, catching
    // nothing, where the system has no such signals or no pipe can be made.
    static bool CatchFor(QWidget* window);
    // The signal that ended the program, or 0.
    static int Received();
    // The program's exit status once its event loop ended with `loopStatus`: 128 + the number of
    // the signal that ended it, as the shell reports a program killed by it; else `loopStatus`.
    static int ExitStatus(int loopStatus);

private:
    explicit EndingSignals(QWidget* window, int readEnd);
    void Answer();

    QWidget* window_;
    QSocketNotifier* notifier_ = nullptr;
};
