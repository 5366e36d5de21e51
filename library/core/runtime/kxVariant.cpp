/*
 * Converts QVariant values to numbers and truth values by the rules of Visual Basic. The
 * conversions all go through toNumber, which raises errTypeMismatch for what it cannot read;
 * toLong and toInteger then round and check the range, and toBoolean handles the words True and
 * False first.
 */
#include "kxVariant.h"

#include "kxError.h"
#include "UtiLib.h"

#include <QLocale>
#include <cmath>
#include <limits>

namespace kx {

bool isNullValue(const QVariant &v) {
    // Null is a valid variant holding nullptr. An invalid variant is a different case: toNumber
    // reads it as 0, but raises for Null.
    return v.isValid() && v.metaType() == QMetaType::fromType<std::nullptr_t>();
}

bool isNumericValue(const QVariant &v) {
    switch (v.metaType().id()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

double toNumber(const QVariant &v) {
    if (!v.isValid())
        return 0.0;
    // True counts as -1, so equalsNumber(true, 1) is false.
    if (v.metaType().id() == QMetaType::Bool)
        return v.toBool() ? -1.0 : 0.0;
    if (isNumericValue(v))
        return v.toDouble();
    if (v.metaType().id() == QMetaType::QString || v.metaType().id() == QMetaType::QByteArray) {
        bool ok = false;
        const QString s = v.toString().trimmed();
        // A whole number of up to 15 digits, by far the most common text read
        // as a number (settings files are full of them), is read exactly
        // without the locale's general parser.
        const bool negative = s.startsWith(u'-');
        if (const auto whole = UtiLib::PlainDigits(QStringView(s).sliced(negative ? 1 : 0), 15))
            return negative ? -double(*whole) : double(*whole);
        // The C locale keeps "1.5" readable whatever the user's decimal sign is.
        double d = QLocale::c().toDouble(s, &ok);
        if (!ok && (s.startsWith(QLatin1String("&H"), Qt::CaseInsensitive))) {
            // Hexadecimal text: "&H1F" gives 31.
            const qlonglong x = s.mid(2).toLongLong(&ok, 16);
            d = double(x);
        }
        if (ok)
            return d;
    }
    Error::raise(errTypeMismatch, QStringLiteral("toNumber"));
}

// In the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
double roundHalfEven(double x) { return std::nearbyint(x); }

qint32 toLong(const QVariant &v) {
    const double r = roundHalfEven(toNumber(v));
    // Written as a negated range test so that NaN, which fails both comparisons, raises too.
    if (!(r >= double(std::numeric_limits<qint32>::min()) && r <= double(std::numeric_limits<qint32>::max())))
        Error::raise(errOverflow, QStringLiteral("toLong"));
    return static_cast<qint32>(r);
}

qint16 toInteger(const QVariant &v) {
    const double r = roundHalfEven(toNumber(v));
    // Checked after rounding: 32767.4 passes as 32767, while 32767.5 becomes 32768 and raises.
    if (!(r >= double(std::numeric_limits<qint16>::min()) && r <= double(std::numeric_limits<qint16>::max())))
        Error::raise(errOverflow, QStringLiteral("toInteger"));
    return static_cast<qint16>(r);
}

bool toBoolean(const QVariant &v) {
    if (v.metaType().id() == QMetaType::QString) {
        const QString s = v.toString().trimmed();
        if (s.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
            return true;
        if (s.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
            return false;
    }
    if (isNullValue(v))
        Error::raise(errTypeMismatch, QStringLiteral("toBoolean"));
    return toNumber(v) != 0.0;
}

bool equalsNumber(const QVariant &v, double n) { return toNumber(v) == n; }

} // namespace kx
