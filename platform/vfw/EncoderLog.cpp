// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/vfw/EncoderLog.h"

extern "C" {
#include <libavutil/log.h>
}

#include <cstdarg>
#include <cstdio>

namespace platform::vfw {

namespace {

// Routes FFmpeg's error messages to the innermost living capture of the thread that logs them.
// Captures form a stack per thread through `outer_`, so they must end in reverse order of
// creation, on the thread that made them.
thread_local EncoderLogCapture* capture = nullptr;

}  // namespace

void KeepEncoderErrors(void*, int level, const char* format, va_list arguments) {
    // Levels rise as messages get less serious, so fatal and panic messages pass too.
    if (capture == nullptr || level > AV_LOG_ERROR)
        return;
    char line[1024];
    // Longer messages are cut to 1023 bytes.
    std::vsnprintf(line, sizeof line, format, arguments);
    const QString text = QString::fromUtf8(line).simplified();
    if (!text.isEmpty())
        capture->Add(text);
}

EncoderLogCapture::EncoderLogCapture() : outer_(capture) {
    capture = this;
}

// An enclosing capture hears what this one heard too.
EncoderLogCapture::~EncoderLogCapture() {
    capture = outer_;
    if (outer_)
        outer_->errors_ << errors_;
}

}  // namespace platform::vfw
