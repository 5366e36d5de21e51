/*
 * Maps a runtime error number to a fixed message and throws it as an exception. raise looks the
 * text up through runtimeDescription, so its callers pass just a number and a source name; code
 * that needs its own wording constructs Error directly instead.
 */
#include "kxError.h"

namespace kx {

QString Error::runtimeDescription(long number) {
    switch (number) {
    case errInvalidArgument: return QStringLiteral("Invalid procedure call or argument");
    case errOverflow: return QStringLiteral("Overflow");
    case errSubscriptOutOfRange: return QStringLiteral("Subscript out of range");
    case errTypeMismatch: return QStringLiteral("Type mismatch");
    case errDllLoad: return QStringLiteral("Error in loading DLL");
    case errBadFileNameOrNumber: return QStringLiteral("Bad file name or number");
    case errFileNotFound: return QStringLiteral("File not found");
    case errDiskFull: return QStringLiteral("Disk full");
    case errInputPastEnd: return QStringLiteral("Input past end of file");
    case errPathFileAccess: return QStringLiteral("Path/File access error");
    case errObjectNotSet: return QStringLiteral("Object variable or With block variable not set");
    case errNotAnArray: return QStringLiteral("Object not an array");
    case errInvalidPropertyValue: return QStringLiteral("Invalid property value");
    case errReadOnlyProperty: return QStringLiteral("Property is read-only");
    case errNoSuchMember: return QStringLiteral("Object doesn't support this property or method");
    case errKeyInUse: return QStringLiteral("This key is already associated with an element of this collection");
    case errDialogCancel: return QStringLiteral("Cancel was selected.");
    // A number without a case above still gets a text, so raise can throw for any value.
    default: return QStringLiteral("Application-defined or object-defined error");
    }
}

// Control never comes back from here, so a caller may rely on the code after the call being
// skipped, as GetCtrlByName does.
void Error::raise(long number, const QString &source) {
    throw Error(number, runtimeDescription(number), source);
}

} // namespace kx
