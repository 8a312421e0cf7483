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

// The number at the start of the text (0 when it does not begin with one), cut to 32 bits.
int32_t LeadingNumber(const QString& text);

// The output file as page 0 completes it: a bare name goes into `defaultFolder`, and ".avi" is
// appended when the file name holds no ".avi" in any letter case.
QString CompleteAviFileName(const QString& text, const QString& defaultFolder);
