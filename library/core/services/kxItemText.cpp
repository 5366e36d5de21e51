/*
 * Tests booleans and floating-point numbers before the general conversion, because QVariant's own
 * text for them differs from the form wanted here.
 */
#include "kxItemText.h"

#include "kxError.h"

namespace kx {

// The platform's text form of a tagged value; an object has none.
QString itemText(const QVariant &v) {
    if (!v.isValid())
        return QString();
    if (v.metaType().id() == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    // Fifteen significant digits hide binary rounding: 0.1 + 0.2 gives 0.3, not
    // 0.30000000000000004.
    if (v.metaType().id() == QMetaType::Double || v.metaType().id() == QMetaType::Float)
        return QString::number(v.toDouble(), 'g', 15);
    if (!v.canConvert<QString>())
        Error::raise(errTypeMismatch, QStringLiteral("List"));
    return v.toString();
}

QString itemListText(const QList<QVariant> &items) {
    QString out;
    for (const QVariant &v : items)
        out += itemText(v) + QStringLiteral("\r\n");
    return out;
}

} // namespace kx
