// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/core/ReelkinError.h"

#include "platform/core/ProgramInfo.h"

// Builds and throws the program's errors; the other raising functions all end in the RaiseError
// that takes a number and a text, where the source is put together. The constructor makes what_
// from the member description_, because the parameter has been moved from by then; this needs
// description_ to be declared before what_.
ReelkinError::ReelkinError(int32_t number, QString source, QString description)
    : number_(number), source_(std::move(source)), description_(std::move(description)),
      what_(description_.toStdString()) {}

void RaiseError(int32_t number, const QString& classWord, const QString& description) {
    throw ReelkinError(number, platform::ExecutableBaseName() + classWord, description);
}

void RaiseError(const ErrorNumber& error, const QString& classWord) {
    RaiseError(error.number, classWord, QString::fromUtf8(error.text));
}

QString RuntimeErrorDescription(int32_t number) {
    using namespace RuntimeError;
    static constexpr ErrorNumber kTable[] = {
        InvalidArgument, Overflow, OutOfMemory, SubscriptOutOfRange, DivisionByZero, TypeMismatch,
        FileNotFound, DeviceIOError, DiskFull, PathFileAccessError, PathNotFound, ObjectNotSet,
        KeyAlreadyInUse, InvalidPicture};
    // A number outside the table is no failure: 9 gives "Subscript out of range", while 10 gets
    // the general text.
    for (const ErrorNumber& error : kTable)
        if (error.number == number) return QString::fromUtf8(error.text);
    return QString::fromUtf8(kOtherText);
}

void RaiseRuntimeError(int32_t number, const QString& classWord) {
    RaiseError(number, classWord, RuntimeErrorDescription(number));
}
