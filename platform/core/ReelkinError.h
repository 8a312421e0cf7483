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

// The runtime's standard error numbers.
namespace RuntimeError {
constexpr int32_t InvalidArgument = 5;
constexpr int32_t Overflow = 6;
constexpr int32_t SubscriptOutOfRange = 9;
constexpr int32_t DivisionByZero = 11;
constexpr int32_t TypeMismatch = 13;
constexpr int32_t FileNotFound = 53;
constexpr int32_t DeviceIOError = 57;
constexpr int32_t PathFileAccessError = 75;
constexpr int32_t ObjectNotSet = 91;
constexpr int32_t KeyAlreadyInUse = 457;
}  // namespace RuntimeError

// Raises an error whose source is the executable's base name + classWord (".cMemDC", ...).
[[noreturn]] void RaiseError(int32_t number, const QString& classWord, const QString& description);

// Raises one of the runtime's standard errors, with its standard description.
// classWord may be empty (the source is then the executable's base name alone).
[[noreturn]] void RaiseRuntimeError(int32_t number, const QString& classWord = QString());

// The standard description of a runtime error number ("Subscript out of range", ...).
QString RuntimeErrorDescription(int32_t number);
