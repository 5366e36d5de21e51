#include "DeviceFileFormat.h"

#include "core/runtime/UtiLib.h"
#include "core/runtime/kxVariant.h"
#include "kxError.h"

#include <cfloat>
#include <cmath>

namespace kx::devicefile {

const QString kFormatKey = QStringLiteral("[kxLib Device Configuration]");
const QString kDescriptionKey = QStringLiteral("[DESCRIPTION]");
const QString kColumnsKey = QStringLiteral("[COLUMNS]");
const QString kDataKey = QStringLiteral("[DATA]");

namespace {

const QChar kQuote = QLatin1Char('"');
const QChar kBlank = QLatin1Char(' ');

} // namespace

// ---- Writing --------------------------------------------------------------------------

QString item(const QVariant &value) {
    if (!value.isValid() || kx::isNullValue(value))
        return QString();
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("#TRUE#") : QStringLiteral("#FALSE#");
    case QMetaType::QString:
        break;
    default:
        if (kx::isNumericValue(value))
            return UtiLib::XToCInvariant(value);
        break;
    }
    QString text = UtiLib::XToCInvariant(value);
    text.replace(kQuote, QStringLiteral("\"\""));
    return kQuote + text + kQuote;
}

QString statement(const QVariantList &items) {
    QStringList parts;
    parts.reserve(items.size());
    for (const QVariant &v : items)
        parts << item(v);
    return parts.join(QLatin1Char(',')) + QStringLiteral("\r\n");
}

// ---- Reading --------------------------------------------------------------------------

QStringList fields(const QString &line) {
    QStringList out;
    if (UtiLib::TrimBlanks(line).isEmpty())
        return out;
    QString field;
    qsizetype kept = 0;   // the field's length up to its last quoted character
    bool inQuote = false;
    bool started = false;  // blanks before a field's first character are dropped
    auto finish = [&] {
        qsizetype end = field.size();
        while (end > kept && field.at(end - 1) == kBlank)
            --end;
        out << field.left(end);
        field.clear();
        kept = 0;
        started = false;
    };
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (inQuote) {
            if (c == kQuote) {
                if (i + 1 < line.size() && line.at(i + 1) == kQuote) {
                    field += kQuote;
                    ++i;
                } else {
                    inQuote = false;
                }
            } else {
                field += c;
            }
            kept = field.size();
        } else if (c == kQuote) {
            inQuote = true;
            started = true;
        } else if (c == QLatin1Char(',')) {
            finish();
        } else if (started || c != kBlank) {
            started = true;
            field += c;
        }
    }
    finish();
    return out;
}

QString firstField(const QString &line) { return fields(line).value(0); }

HeadLine headLine(const QString &line) {
    const QString first = firstField(line);
    const qsizetype colon = first.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return {UtiLib::TrimBlanks(first), QString()};
    return {UtiLib::TrimBlanks(first.left(colon)), first.mid(colon + 1)};
}

QString ItemLines::next(const QString &line) {
    const QString trimmed = UtiLib::TrimBlanks(line);
    QString text;
    text.reserve(trimmed.size());
    for (qsizetype i = 0; i < trimmed.size(); ++i) {
        const QChar c = trimmed.at(i);
        if (c != kQuote) {
            text += c;
        } else if (!m_inQuote) {
            m_inQuote = true;
        } else if (i + 1 < trimmed.size() && trimmed.at(i + 1) == kQuote) {
            text += kQuote;
            ++i;
        } else {
            m_inQuote = false;
        }
    }
    return text;
}

// ---- Conversions ----------------------------------------------------------------------

bool toBoolean(const QString &field) {
    const QString s = UtiLib::TrimBlanks(field);
    if (s.compare(QLatin1String("#TRUE#"), Qt::CaseInsensitive) == 0)
        return true;
    if (s.compare(QLatin1String("#FALSE#"), Qt::CaseInsensitive) == 0)
        return false;
    return kx::toBoolean(QVariant(s));
}

qint16 toInteger(const QString &field) { return kx::toInteger(QVariant(field)); }

qint32 toLong(const QString &field) { return kx::toLong(QVariant(field)); }

float toSingle(const QString &field) {
    const double d = kx::toNumber(QVariant(field));
    if (!(std::fabs(d) <= double(FLT_MAX)))
        kx::Error::raise(kx::errOverflow, QStringLiteral("toSingle"));
    return float(d);
}

} // namespace kx::devicefile
