// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/EndingSignals.h"

#include "platform/core/EndingSignalHandlers.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QSocketNotifier>
#include <QWidget>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {
#ifdef Q_OS_UNIX
int writeEnd = -1;
volatile std::sig_atomic_t received = 0;

extern "C" void OnEndingSignal(int signal) {
    const int savedErrno = errno;
    received = signal;
    const char number = char(signal);
    // A full pipe already holds a wake-up; nothing is lost by dropping this one.
    [[maybe_unused]] const ssize_t written = ::write(writeEnd, &number, 1);
    errno = savedErrno;
}

bool MakePipe(int ends[2]) {
    if (::pipe(ends) != 0) return false;
    for (int i = 0; i < 2; ++i) {
        ::fcntl(ends[i], F_SETFD, FD_CLOEXEC);
        ::fcntl(ends[i], F_SETFL, ::fcntl(ends[i], F_GETFL) | O_NONBLOCK);
    }
    return true;
}
#endif

// Closes the message boxes and dialogs that are up, so that the code waiting on them carries
// on as after a cancel and the window's close is not held behind them.
void CloseModalWindows() {
    // Each close may open another box (an answer that leads to a message); a few rounds end it.
    for (int round = 0; round < 8; ++round) {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr) return;
        if (auto* dialog = qobject_cast<QDialog*>(modal)) {
            dialog->reject();
        } else {
            modal->close();
        }
        if (QApplication::activeModalWidget() == modal) return;  // it would not close
    }
}
}  // namespace

bool EndingSignals::CatchFor(QWidget* window) {
#ifdef Q_OS_UNIX
    // The pipe stays open for the life of the program: a write into a pipe without a reader
    // would raise SIGPIPE.
    int ends[2];
    if (!MakePipe(ends)) return false;
    writeEnd = ends[1];
    new EndingSignals(window, ends[0]);

    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        platform::CatchUnlessIgnored(signal, OnEndingSignal);
    return true;
#else
    Q_UNUSED(window);
    return false;
#endif
}

int EndingSignals::Received() {
#ifdef Q_OS_UNIX
    return received;
#else
    return 0;
#endif
}

int EndingSignals::ExitStatus(int loopStatus) {
    const int signal = Received();
    return signal != 0 ? 128 + signal : loopStatus;
}

EndingSignals::EndingSignals(QWidget* window, int readEnd) : QObject(window), window_(window) {
    notifier_ = new QSocketNotifier(qintptr(readEnd), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &EndingSignals::Answer);
}

void EndingSignals::Answer() {
#ifdef Q_OS_UNIX
    char numbers[16];
    while (::read(int(notifier_->socket()), numbers, sizeof numbers) > 0) {
    }
#endif
    // The window may be gone by the time the boxes are closed (a box's answer can close it).
    const QPointer<QWidget> window(window_);
    CloseModalWindows();
    if (window) window->close();
}
