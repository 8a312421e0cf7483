#include "platform/core/ReelkinError.h"

#include "platform/core/ProgramInfo.h"

ReelkinError::ReelkinError(int32_t number, QString source, QString description)
    : number_(number), source_(std::move(source)), description_(std::move(description)),
      what_(description_.toStdString()) {}

void RaiseError(int32_t number, const QString& classWord, const QString& description) {
    throw ReelkinError(number, platform::ExecutableBaseName() + classWord, description);
}

QString RuntimeErrorDescription(int32_t number) {
    switch (number) {
    case RuntimeError::InvalidArgument: return QStringLiteral("Invalid procedure call or argument");
    case RuntimeError::Overflow: return QStringLiteral("Overflow");
    case RuntimeError::SubscriptOutOfRange: return QStringLiteral("Subscript out of range");
    case RuntimeError::DivisionByZero: return QStringLiteral("Division by zero");
    case RuntimeError::TypeMismatch: return QStringLiteral("Type mismatch");
    case RuntimeError::FileNotFound: return QStringLiteral("File not found");
    case RuntimeError::DeviceIOError: return QStringLiteral("Device I/O error");
    case RuntimeError::PathFileAccessError: return QStringLiteral("Path/File access error");
    case RuntimeError::ObjectNotSet:
        return QStringLiteral("Object variable or With block variable not set");
    case RuntimeError::KeyAlreadyInUse:
        return QStringLiteral("This key is already associated with an element of this collection");
    default: return QStringLiteral("Application-defined or object-defined error");
    }
}

void RaiseRuntimeError(int32_t number, const QString& classWord) {
    RaiseError(number, classWord, RuntimeErrorDescription(number));
}
