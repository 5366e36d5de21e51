#pragma once
// Errors raised across the library's public interface: a number, a description
// and the source that raised it, as the component model carried them.
#include <QString>
#include <exception>
#include <string>

namespace kx {

// Run-time error numbers that pass through to callers unchanged.
enum RuntimeError : long {
    errInvalidArgument = 5,
    errOverflow = 6,
    errSubscriptOutOfRange = 9,
    errTypeMismatch = 13,
    errDllLoad = 48,
    errBadFileNameOrNumber = 52,
    errFileNotFound = 53,
    errDiskFull = 61,
    errInputPastEnd = 62,
    errPathFileAccess = 75,
    errObjectNotSet = 91,
    errNotAnArray = 343,
    errInvalidPropertyValue = 380,
    errReadOnlyProperty = 383,
    errNoSuchMember = 438,
    errKeyInUse = 457,
    errDialogCancel = 32755,  // a common dialog closed with Cancel
};

// Base of object errors (hexadecimal 80040000); classes add 512 and a code.
constexpr long kObjectErrorBase = static_cast<long>(0x80040000L);

class Error : public std::exception {
public:
    Error(long number, QString description, QString source = QString())
        : m_number(number), m_description(std::move(description)), m_source(std::move(source)),
          m_what(QStringLiteral("%1: %2").arg(m_number).arg(m_description).toStdString()) {}

    long number() const noexcept { return m_number; }
    const QString &description() const noexcept { return m_description; }
    const QString &source() const noexcept { return m_source; }
    // "number: description", the text a command handler shows.
    QString text() const { return QStringLiteral("%1: %2").arg(m_number).arg(m_description); }
    const char *what() const noexcept override { return m_what.c_str(); }

    // The platform's standard description of a run-time error number.
    static QString runtimeDescription(long number);
    // Raises a run-time error with its standard description.
    [[noreturn]] static void raise(long number, const QString &source = QString());

private:
    long m_number;
    QString m_description;
    QString m_source;
    std::string m_what;
};

} // namespace kx
