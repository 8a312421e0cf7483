// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The rules of page 0 that the command-line tool shares: the frame duration as a whole number
// and the completion of the output file name.

#include <QString>

#include <cstdint>
#include <optional>

// The text as a whole number: blanks around it are allowed, a fraction goes to the nearest
// whole number and an exact half to the even one. Empty when the text is no number or lies
// outside 32 bits.
std::optional<int32_t> WholeNumberFromText(const QString& text);

// The frame durations an AVI holds exactly, in milliseconds. The stream's rate is
// round(100,000,000 / duration) frames per 100,000 seconds; from 1 ms to 10,070 ms that rate
// gives back the duration to the millisecond (10,071 ms would play as 10,071.5 ms), while
// longer ones mostly come out as other durations (150,000,001 ms as 100,000,000 ms) and beyond
// 200,000,000 ms the rate is 0.
constexpr int32_t kShortestFrameDuration = 1;
constexpr int32_t kLongestFrameDuration = 10070;
// The duration page 0 and the command line start from, and the one the settings store falls
// back on.
constexpr int32_t kDefaultFrameDuration = 50;

// The text as a frame duration in milliseconds (as WholeNumberFromText reads it); empty when it
// is no number or lies outside the durations an AVI holds exactly.
std::optional<int32_t> FrameDurationFromText(const QString& text);

// The frame duration at which `pictures` pictures last `milliseconds`: the nearest whole
// millisecond (halves to the even), within the durations an AVI holds exactly.
int32_t FrameDurationToLast(int64_t milliseconds, int32_t pictures);

// "from 1 to 10070 milliseconds": the range, for messages that refuse a duration.
QString FrameDurationRange();

// The number at the start of the text (0 when it does not begin with one), cut to 32 bits.
int32_t LeadingNumber(const QString& text);

// The output file as page 0 completes it: a bare name goes into `defaultFolder`, and ".avi" is
// appended when the file name holds no ".avi" in any letter case.
QString CompleteAviFileName(const QString& text, const QString& defaultFolder);

// True when the file name of `text` (after its last separator), less a final ".avi" in any
// letter case, is blanks only: a name that no one means. An empty name is not blank.
bool IsBlankFileName(const QString& text);
