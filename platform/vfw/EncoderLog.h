// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What FFmpeg's libraries say on their log. Nothing of it reaches the user's terminal; while an
// EncoderLogCapture lives, the errors said on its thread are kept, so that an encoder's refusal
// can be told in its own words.

#include <QString>
#include <QStringList>

#include <cstdarg>

namespace platform::vfw {

// FFmpeg's log, set when the libraries are opened: keeps the errors for the capture of the
// thread that says them and drops everything else.
void KeepEncoderErrors(void* context, int level, const char* format, va_list arguments);

class EncoderLogCapture {
public:
    EncoderLogCapture();
    ~EncoderLogCapture();
    EncoderLogCapture(const EncoderLogCapture&) = delete;
    EncoderLogCapture& operator=(const EncoderLogCapture&) = delete;

    // The errors said so far, each a sentence without its "[encoder @ 0x...]" prefix.
    const QStringList& Errors() const { return errors_; }
    void Add(const QString& error) { errors_ << error; }

private:
    EncoderLogCapture* outer_;
    QStringList errors_;
};

}  // namespace platform::vfw
