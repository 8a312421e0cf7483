#include "cli/ConsoleRunView.h"

#include "app/CreationRun.h"

#include <QCoreApplication>
#include <QDir>

#include <csignal>

namespace {
volatile std::sig_atomic_t interrupted = 0;
volatile std::sig_atomic_t endingSignal = 0;

extern "C" void OnInterrupt(int) { interrupted = 1; }
extern "C" void OnEnd(int signal) { endingSignal = signal; }

constexpr int kBarWidth = 30;
constexpr qint64 kRedrawMilliseconds = 100;

QString Duration(double seconds) {
    const qint64 whole = qint64(seconds + 0.5);
    return QStringLiteral("%1:%2").arg(whole / 60).arg(whole % 60, 2, 10, QLatin1Char('0'));
}
}  // namespace

ConsoleRunView::ConsoleRunView(QString output, bool terminal)
    : output_(std::move(output)), terminal_(terminal) {}

void ConsoleRunView::CatchSignals() {
    std::signal(SIGINT, OnInterrupt);
    std::signal(SIGTERM, OnEnd);
#ifdef SIGHUP
    std::signal(SIGHUP, OnEnd);
#endif
#ifdef SIGPIPE
    std::signal(SIGPIPE, SIG_IGN);
#endif
}

bool ConsoleRunView::Interrupted() { return interrupted != 0; }

int ConsoleRunView::EndingSignal() { return endingSignal; }

bool ConsoleRunView::Writing() const { return colour_ == CreationRun::kWritingColour; }

void ConsoleRunView::SetCreateCaption(const QString& caption) {
    // The button becomes Cancel once the first frame is in the file.
    if (caption == QLatin1String("Cancel") && !terminal_) {
        Print(stdout, QStringLiteral("Writing %1 frames to %2")
                          .arg(scale_)
                          .arg(QDir::toNativeSeparators(output_)));
    }
}

void ConsoleRunView::SetProgressColour(platform::gdi::COLORREF colour) {
    if (colour == colour_) return;
    EndBar();
    colour_ = colour;
    scale_ = 0;
    value_ = 0;
}

void ConsoleRunView::SetProgressScale(int32_t units) {
    scale_ = units;
    valueSinceScale_ = false;
    phaseClock_.start();
    if (!Writing() && !terminal_) {
        Print(stdout, QStringLiteral("Preparing %1 .jpg pictures as temporary .bmp files").arg(units));
    }
    DrawBar(true);
}

void ConsoleRunView::SetProgressValue(int32_t units) {
    value_ = units;
    valueSinceScale_ = true;
    DrawBar(value_ >= scale_ - 1);
}

void ConsoleRunView::DrawBar(bool force) {
    if (!terminal_ || scale_ <= 0) return;
    if (!force && drawClock_.isValid() && drawClock_.elapsed() < kRedrawMilliseconds) return;
    drawClock_.start();
    // While preparing, value k comes once picture k (counted from 0) is converted.
    const int32_t done = Writing() || !valueSinceScale_ ? value_ : std::min(value_ + 1, scale_);
    const int filled = int(int64_t(done) * kBarWidth / scale_);
    QString line = QStringLiteral("\r%1 [%2%3] %4/%5")
                       .arg(Writing() ? QStringLiteral("Writing  ") : QStringLiteral("Preparing"))
                       .arg(QString(filled, QLatin1Char('#')))
                       .arg(QString(kBarWidth - filled, QLatin1Char('.')))
                       .arg(done, QString::number(scale_).size())
                       .arg(scale_);
    const double seconds = phaseClock_.isValid() ? phaseClock_.elapsed() / 1000.0 : 0.0;
    if (Writing() && done > 0 && seconds > 0) {
        const double rate = done / seconds;
        line += QStringLiteral(" frames  %1 fps  %2 left")
                    .arg(rate, 0, 'f', 1)
                    .arg(Duration((scale_ - done) / rate));
    }
    std::fputs(line.toLocal8Bit().constData(), stdout);
    std::fputs("\x1b[K", stdout);  // clears what a longer line left
    std::fflush(stdout);
    barShown_ = true;
}

void ConsoleRunView::EndBar() {
    if (!barShown_) return;
    std::fputs("\n", stdout);
    std::fflush(stdout);
    barShown_ = false;
}

void ConsoleRunView::Yield() {
    QCoreApplication::processEvents();
    if (run_ == nullptr) return;
    if (EndingSignal() != 0) {
        run_->Stop();
        return;
    }
    if (!Interrupted()) return;
    if (run_->state() == CreationRun::State::Writing) {
        if (!run_->CancelRequested()) run_->Cancel();
    } else {
        run_->Stop();
    }
}

void ConsoleRunView::ShowMessage(const QString& text, platform::MessageIcon icon) {
    EndBar();
    QString line = text;
    line.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    Print(icon == platform::MessageIcon::Exclamation ? stderr : stdout, line);
}

void ConsoleRunView::Print(std::FILE* stream, const QString& line) {
    std::fputs((line + QLatin1Char('\n')).toLocal8Bit().constData(), stream);
    std::fflush(stream);
}
