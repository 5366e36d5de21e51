/*
 * Converts values to and from the quoted, comma-separated lines of a device file. Writing goes
 * through item(), which picks the form by type, and quotedContent(), which escapes quotes and line
 * breaks; reading reverses this in splitFields(), whose fields items() turns back into typed
 * values. quotedChar() decodes the escapes for both splitFields() and ItemLines, so a change to
 * the escapes in quotedContent() must be matched there. ItemLines alone keeps state between calls:
 * its lines must arrive in file order, with a reset() before another text if the last one was left
 * open.
 */
#include "DeviceFileFormat.h"

#include "core/runtime/UtiLib.h"
#include "core/runtime/kxVariant.h"
#include "kxError.h"

#include <QLocale>

#include <cfloat>
#include <cmath>
#include <utility>

namespace kx::devicefile {

// The extern declarations in the header give these constants external linkage; without them a
// const at namespace scope stays local to its source file.
const QString kFormatKey = QStringLiteral("[kxLib Device Configuration]");
const QString kDescriptionKey = QStringLiteral("[DESCRIPTION]");
const QString kColumnsKey = QStringLiteral("[COLUMNS]");
const QString kDataKey = QStringLiteral("[DATA]");

namespace {

const QChar kQuote = QLatin1Char('"');
const QChar kBlank = QLatin1Char(' ');

// A line break inside a text: the quote that closes the text, its mark and the
// quote that opens it again.
const QString kCrMark = QStringLiteral("#CR#");
const QString kLfMark = QStringLiteral("#LF#");

// Quotes doubled, CR and LF marked; with keepCrLf a CR LF stays as it is, a line
// end of the file.
QString quotedContent(const QString &text, bool keepCrLf) {
    QString out;
    out.reserve(text.size() + 2);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == kQuote) {
            out += QStringLiteral("\"\"");
        } else if (c == QLatin1Char('\r') && keepCrLf && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n')) {
            // Only the full pair is kept: a lone CR or LF is still marked, so each raw line end
            // inside a spanning text is a CR LF of the list.
            out += QStringLiteral("\r\n");
            ++i;
        } else if (c == QLatin1Char('\r')) {
            out += kQuote + kCrMark + kQuote;
        } else if (c == QLatin1Char('\n')) {
            out += kQuote + kLfMark + kQuote;
        } else {
            out += c;
        }
    }
    return out;
}

// At a quote inside a text (line[i]): the character it stands for and the
// number of characters that stand for it; 0 when the quote closes the text.
qsizetype quotedChar(QStringView line, qsizetype i, QChar *c) {
    // At the last character of the line this view is empty, nothing matches, and the quote counts
    // as closing.
    const QStringView after = line.sliced(i + 1);
    if (after.startsWith(kQuote)) {
        *c = kQuote;
        return 2;
    }
    for (const auto &[mark, ch] : {std::pair{&kCrMark, QLatin1Char('\r')}, std::pair{&kLfMark, QLatin1Char('\n')}}) {
        if (after.startsWith(*mark) && after.sliced(mark->size()).startsWith(kQuote)) {
            *c = ch;
            // The mark plus the quotes on both sides of it: 6 characters for "#LF#".
            return mark->size() + 2;
        }
    }
    return 0;
}

} // namespace

// ---- Writing --------------------------------------------------------------------------

QString item(const QVariant &value) {
    if (!value.isValid() || kx::isNullValue(value))
        return QString();
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("#TRUE#") : QStringLiteral("#FALSE#");
    case QMetaType::QString:
        // Texts skip the numeric test, so the text 12 is written in quotes and items() returns it
        // as a text, not as the number 12.
        break;
    default:
        if (kx::isNumericValue(value))
            return UtiLib::XToCInvariant(value);
        break;
    }
    return kQuote + quotedContent(UtiLib::XToCInvariant(value), false) + kQuote;
}

QString statement(const QVariantList &items) {
    QStringList parts;
    parts.reserve(items.size());
    for (const QVariant &v : items)
        parts << item(v);
    return parts.join(QLatin1Char(',')) + QStringLiteral("\r\n");
}

QString spanningStatement(const QString &text) {
    return kQuote + quotedContent(text, true) + kQuote + QStringLiteral("\r\n");
}

// ---- Reading --------------------------------------------------------------------------

namespace {

// The fields of a line and, for each, whether it was written in quotes.
QStringList splitFields(const QString &line, QList<bool> *quotedFields) {
    QStringList out;
    if (UtiLib::TrimBlanks(line).isEmpty())
        return out;
    bool quoted = false;
    QString field;
    qsizetype kept = 0;   // the field's length up to its last quoted character
    bool inQuote = false;
    bool started = false;  // blanks before a field's first character are dropped
    auto finish = [&] {
        qsizetype end = field.size();
        // Trims only blanks that stood outside quotes. For "a " followed by two more blanks, the
        // field holds 4 characters and kept is 2, so the blank inside the quotes survives.
        while (end > kept && field.at(end - 1) == kBlank)
            --end;
        out << field.left(end);
        if (quotedFields)
            *quotedFields << quoted;
        field.clear();
        kept = 0;
        started = false;
        quoted = false;
    };
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (inQuote) {
            if (c == kQuote) {
                QChar inner;
                if (const qsizetype taken = quotedChar(line, i, &inner)) {
                    field += inner;
                    // The loop's own step adds the last one. The second quote of a doubled pair
                    // must be skipped: a text that itself contains "#LF#" with its quotes is
                    // written ""#LF#"", and starting at that second quote would read a line feed.
                    i += taken - 1;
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
            // Set even when nothing stands between the quotes, which is how items() tells an empty
            // text from Empty.
            quoted = true;
        } else if (c == QLatin1Char(',')) {
            finish();
        } else if (started || c != kBlank) {
            started = true;
            field += c;
        }
    }
    // The last field has no comma after it. A line ending in a comma therefore gives a final empty
    // field, and a quote left open ends with the line.
    finish();
    return out;
}

} // namespace

QStringList fields(const QString &line) { return splitFields(line, nullptr); }

QVariantList items(const QString &line) {
    QList<bool> quoted;
    const QStringList f = splitFields(line, &quoted);
    QVariantList out;
    out.reserve(f.size());
    for (qsizetype i = 0; i < f.size(); ++i) {
        const QString &field = f.at(i);
        bool number = false;
        // Tested first, so a quoted #TRUE# or 12 stays a text.
        if (quoted.at(i)) {
            out << QVariant(field);
        } else if (field.isEmpty()) {
            out << QVariant();
        } else if (field.compare(QLatin1String("#TRUE#"), Qt::CaseInsensitive) == 0) {
            out << QVariant(true);
        } else if (field.compare(QLatin1String("#FALSE#"), Qt::CaseInsensitive) == 0) {
            out << QVariant(false);
        } else if (const double value = QLocale::c().toDouble(field, &number); number) {
            // An integer comes back as a Double too: 42 is written as 42 and read as 42.0.
            out << QVariant(value);
        } else {
            out << QVariant(field);
        }
    }
    return out;
}

QString firstField(const QString &line) { return fields(line).value(0); }

HeadLine headLine(const QString &line) {
    const QString first = firstField(line);
    const qsizetype colon = first.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return {UtiLib::TrimBlanks(first), QString()};
    // Only the first colon splits, so A:B:C gives the key A and the rest B:C. A comma outside
    // quotes has already ended the field.
    return {UtiLib::TrimBlanks(first.left(colon)), first.mid(colon + 1)};
}

// Unlike splitFields(), this keeps commas and the text outside quotes. The list A CR LF B CR LF,
// written by spanningStatement(), arrives as three lines and returns A, B and an empty text, the
// last line being just the closing quote.
QString ItemLines::next(const QString &line) {
    const QString trimmed = UtiLib::TrimBlanks(line);
    QString text;
    text.reserve(trimmed.size());
    for (qsizetype i = 0; i < trimmed.size(); ++i) {
        const QChar c = trimmed.at(i);
        QChar inner;
        if (c != kQuote) {
            text += c;
        } else if (!m_inQuote) {
            m_inQuote = true;
        } else if (const qsizetype taken = quotedChar(trimmed, i, &inner)) {
            text += inner;
            i += taken - 1;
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
    // Written as a negated comparison so that NaN, which fails every comparison, raises the
    // overflow as well. The test must precede the cast, since converting a double beyond the range
    // of float is undefined; 1e39 is refused here.
    if (!(std::fabs(d) <= double(FLT_MAX)))
        kx::Error::raise(kx::errOverflow, QStringLiteral("toSingle"));
    return float(d);
}

} // namespace kx::devicefile
