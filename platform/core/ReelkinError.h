// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <cstdint>
#include <exception>
#include <string>

// The one error type of the program: a number, a source and a description.
// The source is the executable's base name followed by a class word, such as
// "reelkin.cAVIFrameExtract"; runtime errors carry the base name alone.
class ReelkinError : public std::exception {
public:
    ReelkinError(int32_t number, QString source, QString description);

    int32_t Number() const { return number_; }
    const QString& Source() const { return source_; }
    const QString& Description() const { return description_; }
    const char* what() const noexcept override { return what_.c_str(); }

private:
    int32_t number_;
    QString source_;
    QString description_;
    std::string what_;
};

// An error number and its standard description, kept side by side in the table of the class
// that raises it. It stands for its number wherever a number is wanted (a raise, a comparison
// with ReelkinError::Number()).
struct ErrorNumber {
    int32_t number;
    const char* text;  // UTF-8
    constexpr operator int32_t() const { return number; }
};

// The runtime's standard errors.
namespace RuntimeError {
constexpr ErrorNumber InvalidArgument{5, "Invalid procedure call or argument"};
constexpr ErrorNumber Overflow{6, "Overflow"};
constexpr ErrorNumber OutOfMemory{7, "Out of memory"};
constexpr ErrorNumber SubscriptOutOfRange{9, "Subscript out of range"};
constexpr ErrorNumber DivisionByZero{11, "Division by zero"};
constexpr ErrorNumber TypeMismatch{13, "Type mismatch"};
constexpr ErrorNumber FileNotFound{53, "File not found"};
constexpr ErrorNumber DeviceIOError{57, "Device I/O error"};
constexpr ErrorNumber DiskFull{61, "Disk full"};
constexpr ErrorNumber PathFileAccessError{75, "Path/File access error"};
constexpr ErrorNumber PathNotFound{76, "Path not found"};
constexpr ErrorNumber ObjectNotSet{91, "Object variable or With block variable not set"};
constexpr ErrorNumber KeyAlreadyInUse{457,
                                      "This key is already associated with an element of this "
                                      "collection"};
constexpr ErrorNumber InvalidPicture{481, "Invalid picture"};
// The description of a number that has none of its own.
constexpr const char* kOtherText = "Application-defined or object-defined error";
}  // namespace RuntimeError

// Raises an error whose source is the executable's base name + classWord (".cMemDC", ...).
[[noreturn]] void RaiseError(int32_t number, const QString& classWord, const QString& description);
// Raises `error` with its own description.
[[noreturn]] void RaiseError(const ErrorNumber& error, const QString& classWord);

// Raises one of the runtime's standard errors, with its standard description.
// classWord may be empty (the source is then the executable's base name alone).
[[noreturn]] void RaiseRuntimeError(int32_t number, const QString& classWord = QString());

// The standard description of a runtime error number ("Subscript out of range", ...).
QString RuntimeErrorDescription(int32_t number);
