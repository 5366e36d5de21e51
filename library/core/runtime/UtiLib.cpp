// Text fields, filling, hexadecimal and engineering-number parsing, hex byte
// streams. The results of the edge cases (empty texts, missing separators,
// out-of-range values) are the ones the callers' files and frames rely on.
#include "core/runtime/UtiLib.h"

#include "core/runtime/kxVariant.h"
#include "kxError.h"
#include "kxPrompter.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QObject>
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale.h>

namespace UtiLib {
namespace {

const QChar kBlank(u' ');

bool sameText(const QString &a, const QString &b) { return QString::compare(a, b, Qt::CaseInsensitive) == 0; }

// Takes ASCII characters only, so digits of other scripts yield -1.
int hexDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9') return u - u'0';
    if (u >= u'A' && u <= u'F') return u - u'A' + 10;
    if (u >= u'a' && u <= u'f') return u - u'a' + 10;
    return -1;
}

// "&H"/"&O" literals: up to 4 digits read as a signed 16-bit number, up to 8
// (hex) or 11 (octal) as a signed 32-bit number, as the platform's literals did.
bool readRadixLiteral(const QString &digits, int radix, bool wholeText, double *value, qsizetype *used) {
    qsizetype n = 0;
    quint64 v = 0;
    while (n < digits.size()) {
        const int d = hexDigit(digits.at(n));
        if (d < 0 || d >= radix)
            break;
        v = v * radix + d;
        // Tested after each digit, so v stays far below the 64-bit limit. Neither *value nor *used
        // is written on this return.
        if (v > 0xFFFFFFFFull)
            return false;
        ++n;
    }
    if (used)
        *used = n;
    if (wholeText && n != digits.size())
        return false;
    // A prefix without digits reads as 0, but as a whole text it is refused.
    if (n == 0) {
        *value = 0;
        return !wholeText;
    }
    // The count of digits decides the width, not the value alone: FFFF becomes -1, while 0FFFF has
    // five digits and stays 65535. Six octal digits are allowed because 177777 is FFFF.
    if (v <= 0xFFFF && (radix == 16 ? n <= 4 : n <= 6))
        *value = double(qint16(quint16(v)));
    else
        *value = double(qint32(quint32(v)));
    return true;
}

QLocale userLocale() {
    QLocale loc;
    loc.setNumberOptions(QLocale::OmitGroupSeparator);
    return loc;
}

QLocale invariantLocale() {
    QLocale loc = QLocale::c();
    loc.setNumberOptions(QLocale::OmitGroupSeparator);
    return loc;
}

// A decimal number, whole text, with "." or "," as its decimal mark and no
// digit grouping, whatever the user's locale.
bool pointOrCommaReading(const QString &s, double *v) {
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    *v = c.toDouble(QString(s).replace(QLatin1Char(','), QLatin1Char('.')), &ok);
    // QLocale also reads "inf" and "nan" as numbers, which the finite test turns away. *v has been
    // written by then, even on failure.
    return ok && std::isfinite(*v);
}

QString numberText(double d, int precision, const QLocale &loc) {
    // Whole values bypass the 'g' format, which at 7 digits would write 12345678 as 1.234568e+07.
    if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 1e15)
        return loc.toString(qlonglong(d));
    // The platform wrote exponents as "1E+20".
    return loc.toString(d, 'g', precision).replace(QLatin1Char('e'), QLatin1Char('E'));
}

} // namespace

// Only the blank U+0020 is cut; tabs and line breaks stay, unlike with QString::trimmed. The
// result points into the caller's characters, which must outlive it.
QStringView BlanksTrimmed(QStringView s) {
    qsizetype b = 0, e = s.size();
    while (b < e && s.at(b) == kBlank)
        ++b;
    while (e > b && s.at(e - 1) == kBlank)
        --e;
    return s.sliced(b, e - b);
}

QString TrimBlanks(const QString &s) {
    const QStringView t = BlanksTrimmed(s);
    return t.size() == s.size() ? s : t.toString();
}

bool SameWord(QStringView text, QLatin1StringView word) {
    // Folding keeps the length. A text holding other characters than ASCII
    // takes Qt's own comparison, whose folding knows those as well.
    if (text.size() != word.size())
        return false;
    const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c; };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c >= 0x80)
            return text.compare(word, Qt::CaseInsensitive) == 0;
        // The uchar cast keeps Latin-1 characters from 80 hex up from being sign-extended where
        // char is signed.
        if (lower(c) != lower(char16_t(uchar(word[i].toLatin1()))))
            return false;
    }
    return true;
}

// Signs, blanks and marks are refused. maxDigits is the only guard against overflow: 18 digits
// always fit a qint64.
std::optional<qint64> PlainDigits(QStringView text, int maxDigits) {
    if (text.isEmpty() || text.size() > maxDigits)
        return std::nullopt;
    qint64 n = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        n = n * 10 + (c.unicode() - u'0');
    }
    return n;
}

// ---- Fields -----------------------------------------------------------------

qint32 Occurs(const QString &what, const QString &text) {
    if (what.isEmpty() || text.isEmpty())
        return 0;
    qint32 n = 0;
    qsizetype from = 0;
    while ((from = text.indexOf(what, from, Qt::CaseSensitive)) >= 0) {
        ++n;
        // Steps over the whole match, so overlapping ones do not count: "aa" occurs once in "aaa".
        from += what.size();
    }
    return n;
}

// Gives the 1-based position of occurrence number intV, or 0 when there are fewer. The occurrences
// are counted with exact case by Occurs, but a match right at the scan position may differ in
// case.
qint32 At(const QString &strVcem, const QString &strCo, qint32 intV) {
    const qint32 count = Occurs(strCo, strVcem);
    if (intV == 0 || count < intV)
        return 0;
    // With "ab" in "aBab" this gives 1, although the exact match starts at 3.
    if (intV == 1 && strVcem.startsWith(strCo, Qt::CaseInsensitive))
        return 1;
    const qsizetype len = strCo.size();
    qsizetype pos = 0;  // 0-based scan position
    qint32 found = 0;
    qsizetype behindLast = -1;
    while (found < count) {
        qsizetype occ;
        if (sameText(strVcem.mid(pos, len), strCo))
            occ = pos;
        else
            occ = strVcem.indexOf(strCo, pos, Qt::CaseSensitive);
        if (occ < 0)
            break;
        ++found;
        if (found == intV)
            return qint32(occ + 1);
        pos = occ + len;
        behindLast = pos;
    }
    // A negative intV equals no occurrence number, so the scan runs out and the answer is the
    // position behind the last occurrence, or 1 if there is none. For ";" in "a;b;c" that is 5.
    return behindLast < 0 ? 1 : qint32(behindLast + 1);
}

// Returns field number kolikaty, counted from 1 and trimmed of blanks, or an empty text when there
// is no such field. A separator is put behind the text so that the last field is bounded like the
// others: "a;b" becomes "a;b;", and the separators at 2 and 4 enclose field 2.
QString TextParser(const QString &text, const QString &Sep, qint32 kolikaty) {
    const QString trimmed = TrimBlanks(text);
    if (trimmed.isEmpty() || kolikaty < 1)
        return QString();
    const qsizetype L = Sep.size();
    QString S = text;
    // A text that already ends in the separator gets no second one, so "a;" has one field, not
    // two.
    if (!sameText(trimmed.right(L), Sep))
        S += Sep;
    if (Sep.isEmpty() || Occurs(Sep, S) < kolikaty)
        return QString();
    const qint32 p2 = At(S, Sep, kolikaty);
    const qsizetype start = kolikaty == 1 ? 1 : At(S, Sep, kolikaty - 1) + L;
    // Neighbouring separators enclose nothing: for field 2 of "a;;b" both start and p2 are 3.
    if (start >= p2)
        return QString();
    return TrimBlanks(S.mid(start - 1, p2 - start));
}

// The key need only occur somewhere in field 1, in any case, so "Port" also accepts "ComPort=3".
// The value ends at the next separator, and a missing key or value gives an empty string rather
// than an invalid variant.
QVariant GetKeyedValue(const QString &line, const QString &key, const QString &separator, bool stripQuotes) {
    if (!TextParser(line, separator, 1).contains(key, Qt::CaseInsensitive))
        return QString();
    QString v = TextParser(line, separator, 2);
    if (stripQuotes)
        v.remove(QLatin1Char('"'));
    return v;
}

// ---- Replacing and filling --------------------------------------------------------

QString Stuff(const QString &strS, qint32 intP, qint32 intD, const QString &strRS) {
    // Positions count from 1. With 0, left() would get -1 and return the whole text.
    if (intP < 1)
        kx::Error::raise(kx::errInvalidArgument, QStringLiteral("Stuff"));
    // Computed in 64 bits and held at 0 or more, so an intD reaching past the end deletes just up
    // to the end. For "abcdef" with intP 2 and intD 3 the tail is 6 - 2 - 3 + 1 = 2, which keeps
    // "a" and "ef" around strRS.
    const qint64 tail = qMax<qint64>(qint64(strS.size()) - intP - intD + 1, 0);
    return strS.left(intP - 1) + strRS + strS.right(qsizetype(qMin<qint64>(tail, strS.size())));
}

QString StrTran(const QString &strString, const QString &strOld, const QString &strNew) {
    // An empty search text is found at each position, so the loop below would not end.
    if (strOld.isEmpty())
        return strString;
    QString s = strString;
    qsizetype from = 0;
    qsizetype pos;
    // The search ignores case, unlike Occurs. ParseEngValue needs that for its "MEG".
    while ((pos = s.indexOf(strOld, from, Qt::CaseInsensitive)) >= 0) {
        s = Stuff(s, qint32(pos + 1), qint32(strOld.size()), strNew);
        from = pos + strNew.size();  // the inserted text is never searched again
    }
    return s;
}

// Repeats the whole text, not single characters, so a fill of several characters makes PadL and
// PadR exceed their length: "7" padded left to 3 with "ab" gives "abab7".
QString Repl(const QString &strS, qint32 intL) {
    if (intL < 1)
        return QString();
    return strS.repeated(intL);
}

QString PadL(const QString &strS, qint32 intL, const QString &strC) {
    const qsizetype len = strS.size();
    // A longer text keeps its right end: "1234" at 2 gives "34". The test for zero and below is
    // needed because right() with a negative count returns the whole text.
    if (len > intL)
        return intL <= 0 ? QString() : strS.right(intL);
    if (len == intL)
        return strS;
    return Repl(strC, qint32(intL - len)) + strS;
}

// A longer text keeps its left end, so "1234" at 2 gives "12". A negative length raises an error,
// where PadL returns an empty text.
QString PadR(const QString &strS, qint32 intL, const QString &strC) {
    if (intL < 0)
        kx::Error::raise(kx::errInvalidArgument, QStringLiteral("PadR"));
    const qsizetype len = strS.size();
    if (len > intL)
        return strS.left(intL);
    if (len == intL)
        return strS;
    return strS + Repl(strC, qint32(intL - len));
}

QString NBSpaces(const QString &text) {
    QString s = text;
    s.replace(kBlank, QChar(0x00A0));
    return s;
}

namespace {

// Text form shared by XToC and XToCInvariant, which differ only in the locale they pass. Invalid
// and null values give an empty text; a type that is neither listed nor numeric raises a type
// mismatch.
QString valueText(const QVariant &varX, const QLocale &loc) {
    if (!varX.isValid() || kx::isNullValue(varX))
        return QString();
    switch (varX.metaType().id()) {
    case QMetaType::Bool:
        // Fixed words, independent of the locale; XVal reads them back as 1 and 0.
        return varX.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Float:
        // Seven digits are what a single carries. With the 15 used for doubles, 0.1 would show as
        // 0.100000001490116.
        return numberText(double(varX.toFloat()), 7, loc);
    case QMetaType::Double:
        return numberText(varX.toDouble(), 15, loc);
    case QMetaType::QString:
        return varX.toString();
    case QMetaType::QByteArray:
        return QString::fromLatin1(varX.toByteArray());
    case QMetaType::QChar:
        return QString(varX.toChar());
    case QMetaType::QDate:
        return loc.toString(varX.toDate(), QLocale::ShortFormat);
    case QMetaType::QDateTime: {
        const QDateTime dt = varX.toDateTime();
        // A time of exactly midnight counts as no time, and the date is shown alone.
        if (dt.time() == QTime(0, 0))
            return loc.toString(dt.date(), QLocale::ShortFormat);
        return loc.toString(dt, QLocale::ShortFormat);
    }
    case QMetaType::QTime:
        return loc.toString(varX.toTime(), QLocale::ShortFormat);
    default:
        break;
    }
    if (kx::isNumericValue(varX))
        return loc.toString(varX.toLongLong());
    kx::Error::raise(kx::errTypeMismatch, QStringLiteral("XToC"));
}

} // namespace

QString XToC(const QVariant &varX) { return valueText(varX, userLocale()); }

QString XToCInvariant(const QVariant &varX) { return valueText(varX, invariantLocale()); }

// Answers -1 for yes and 0 for no. Nothing is converted, just the characters are checked, so an
// empty text and a lone "-" also give -1. A null value does too.
qint32 IsNumStr(const QVariant &varS) {
    if (kx::isNullValue(varS))
        return -1;
    const QString s = XToC(varS);
    int marks = 0;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (c.unicode() >= u'0' && c.unicode() <= u'9')
            continue;
        if (c == QLatin1Char('-') && i == 0)
            continue;
        // Point and comma share one counter: "1.5" passes, "1.5,2" fails at the comma.
        if ((c == QLatin1Char('.') || c == QLatin1Char(',')) && ++marks == 1)
            continue;
        return 0;
    }
    return -1;
}

// ---- Hexadecimal ---------------------------------------------------------------------

qint32 HexToDec(const QString &Data) {
    const QString s = TrimBlanks(Data).toUpper();
    qint64 v = 0;
    for (const QChar c : s) {
        const int d = hexDigit(c);
        // The first character that is no hex digit ends the reading, so "1Fh" gives 31 and a text
        // without leading hex digits gives 0.
        if (d < 0)
            break;
        v = v * 16 + d;
        // Values from 80000000 hex up raise an error instead of turning negative. The 64-bit v
        // still holds the one step past the limit.
        if (v > 0x7FFFFFFF)
            kx::Error::raise(kx::errOverflow, QStringLiteral("HexToDec"));
    }
    return qint32(v);
}

// Writes Value in hex, fitted to Length and followed by "h" unless SuppressRadix is set. Negative
// numbers appear in two's complement at the width chosen by type: a Short -1 gives FFFF, a 32-bit
// -1 gives FFFFFFFF. Null, unreadable text, non-numeric types and numbers outside the signed
// 32-bit range return an invalid variant.
QVariant HexX(const QVariant &Value, qint16 Length, bool SuppressRadix) {
    QString hex;
    const int type = Value.metaType().id();
    if (!Value.isValid()) {
        hex = QStringLiteral("0");
    } else if (kx::isNullValue(Value)) {
        return QVariant();
    } else if (type == QMetaType::Short || type == QMetaType::Bool) {
        // True counts as -1 and therefore shows as FFFF.
        const qint16 v = type == QMetaType::Bool ? qint16(Value.toBool() ? -1 : 0) : qint16(Value.toInt());
        hex = QString::number(quint16(v), 16).toUpper();
    } else if (type == QMetaType::UChar || type == QMetaType::UShort) {
        hex = QString::number(Value.toUInt(), 16).toUpper();
    } else {
        double d = 0;
        if (type == QMetaType::QString) {
            if (!LocaleNumberReading(Value.toString(), &d))
                return QVariant();
        } else if (kx::isNumericValue(Value)) {
            d = Value.toDouble();
        } else {
            return QVariant();
        }
        d = kx::roundHalfEven(d);
        // Written as a negated range, so that NaN, for which both comparisons are false, is
        // refused before the cast to qint32.
        if (!(d >= double(std::numeric_limits<qint32>::min()) && d <= double(std::numeric_limits<qint32>::max())))
            return QVariant();
        hex = QString::number(quint32(qint32(d)), 16).toUpper();
    }
    // PadL cuts as well as pads, so Length must cover the digits wanted: 1234 hex at 2 gives "34",
    // and Length 0 leaves no digits.
    QString out = PadL(hex, Length, QStringLiteral("0"));
    if (!SuppressRadix)
        out += QLatin1Char('h');
    return out;
}

// Digits is a minimum and nothing is cut, unlike with PadL: 255 at 1 is still "FF". The quint32
// cast writes -1 as FFFFFFFF.
QString HexPad(qint32 value, quint8 digits) {
    const QString hex = QString::number(quint32(value), 16).toUpper();
    return hex.size() >= digits ? hex : QString(digits - hex.size(), QLatin1Char('0')) + hex;
}

// ---- Number readings -----------------------------------------------------------------

bool LocaleNumberReading(const QString &text, double *value) {
    const QString s = text.trimmed();
    if (s.isEmpty())
        return false;
    double v = 0;
    if (s.startsWith(QLatin1String("&H"), Qt::CaseInsensitive)
        || s.startsWith(QLatin1String("&O"), Qt::CaseInsensitive)) {
        // The prefix test has matched two characters, so at(1) exists.
        const int radix = s.at(1).toUpper() == QLatin1Char('H') ? 16 : 8;
        if (!readRadixLiteral(s.mid(2), radix, true, &v, nullptr))
            return false;
    } else {
        bool ok = false;
        // Unless the default locale is set to reject them, group separators are accepted here:
        // with English settings "1,234" is 1234, while WrittenNumberReading takes the same text as
        // 1.234.
        v = QLocale().toDouble(s, &ok);
        if (!ok || !std::isfinite(v))
            return false;
    }
    // A null pointer asks only whether the text reads as a number. On failure the caller's value
    // stays untouched.
    if (value)
        *value = v;
    return true;
}

// Reads the longest front part that forms a number, and reports through whole whether that was
// everything. Blanks, tabs and line feeds are dropped throughout beforehand, so "1 2 3" reads as
// 123. "12abc" gives 12 with whole false, and "4,5" gives 4, since only the point is a decimal
// mark here.
double LeadingNumberReading(const QString &text, bool *whole) {
    QString s;
    s.reserve(text.size());
    for (const QChar c : text)
        if (c != kBlank && c != QLatin1Char('\t') && c != QLatin1Char('\n'))
            s += c;
    if (s.startsWith(QLatin1String("&H"), Qt::CaseInsensitive)
        || s.startsWith(QLatin1String("&O"), Qt::CaseInsensitive)) {
        const int radix = s.at(1).toUpper() == QLatin1Char('H') ? 16 : 8;
        double v = 0;
        // A literal too long for 32 bits reads as the digits that fit.
        QString digits = s.mid(2);
        // Judged before the loop below shortens the digits, so "&H123456789" is whole although
        // only 12345678 goes into the value.
        if (whole)
            *whole = !digits.isEmpty() && std::all_of(digits.cbegin(), digits.cend(), [radix](QChar c) {
                const int d = hexDigit(c);
                return d >= 0 && d < radix;
            });
        // Fails only on more than 32 bits and drops one digit per pass. It ends at the latest with
        // an empty text, which reads as 0.
        while (!readRadixLiteral(digits, radix, false, &v, nullptr))
            digits.chop(1);
        return v;
    }
    // Longest prefix of: sign, digits, ".", digits, E|D, sign, digits.
    QByteArray num;
    qsizetype i = 0;
    const qsizetype n = s.size();
    auto isDigit = [&](qsizetype k) { return k < n && s.at(k).unicode() >= u'0' && s.at(k).unicode() <= u'9'; };
    if (i < n && (s.at(i) == QLatin1Char('+') || s.at(i) == QLatin1Char('-')))
        num += char(s.at(i++).unicode());
    bool digits = false;
    while (isDigit(i)) {
        num += char(s.at(i++).unicode());
        digits = true;
    }
    if (i < n && s.at(i) == QLatin1Char('.')) {
        num += '.';
        ++i;
        while (isDigit(i)) {
            num += char(s.at(i++).unicode());
            digits = true;
        }
    }
    // A sign or point without a digit is no number and comes back as 0, not whole.
    if (!digits) {
        // An empty text is the 0 it reads as.
        if (whole)
            *whole = s.isEmpty();
        return 0.0;
    }
    if (i < n && QStringLiteral("EeDd").contains(s.at(i))) {
        qsizetype j = i + 1;
        // A "D" exponent is rewritten as "e", the form strtod reads.
        QByteArray exp = "e";
        if (j < n && (s.at(j) == QLatin1Char('+') || s.at(j) == QLatin1Char('-')))
            exp += char(s.at(j++).unicode());
        // The exponent is taken only with at least one digit. Otherwise i stays on the letter, so
        // "12E" reads as 12 with whole false.
        if (isDigit(j)) {
            while (isDigit(j))
                exp += char(s.at(j++).unicode());
            num += exp;
            i = j;
        }
    }
    if (whole)
        *whole = i == n;
    // strtod follows the C library's locale, which the application sets from
    // the user's: in a comma locale it would stop at the ".".
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    // The text in num was assembled from checked characters, so strtod takes all of it. A huge
    // exponent such as 1E999 returns infinity.
    return strtod_l(num.constData(), nullptr, cLocale);
}

// Tries the point-or-comma form first and the user's locale second, neither with digit grouping.
// "1,5" is thus 1.5 under any locale.
bool WrittenNumberReading(const QString &text, double *value) {
    const QString s = text.trimmed();
    double v = 0;
    if (!pointOrCommaReading(s, &v)) {
        // Digits and marks of another script, as the user's locale writes them.
        QLocale loc;
        loc.setNumberOptions(QLocale::RejectGroupSeparator);
        bool ok = false;
        v = loc.toDouble(s, &ok);
        if (!ok || !std::isfinite(v))
            return false;
    }
    if (value)
        *value = v;
    return true;
}

// Three readings in order of strictness: the whole text by the user's locale, then the words True
// and False in any case, then the leading number. "1.5 V" fails the first two and gives 1.5; a
// text without a number gives 0.
float XVal(const QString &x) {
    double v = 0;
    if (LocaleNumberReading(x, &v) && std::fabs(v) <= double(FLT_MAX))
        return float(v);
    const QString t = x.trimmed();
    if (sameText(t, QStringLiteral("True")))
        return 1.0f;
    if (sameText(t, QStringLiteral("False")))
        return 0.0f;
    return float(LeadingNumberReading(x));
}

// ---- Engineering notation ------------------------------------------------------------

namespace {
// Exponent of a suffix letter, or false when c is none.
bool suffixExponent(QChar c, int *e) {
    // Case matters only for m, where lower case is -3 and upper case is 6. When no letter fits, *e
    // is left as it was, which ParseEngValue relies on.
    switch (c.unicode()) {
    case u'a': case u'A': *e = -18; return true;
    case u'f': case u'F': *e = -15; return true;
    case u'p': case u'P': *e = -12; return true;
    case u'n': case u'N': *e = -9; return true;
    case u'u': case u'U': *e = -6; return true;
    case u'm': *e = -3; return true;
    case u'M': *e = 6; return true;
    case u'k': case u'K': *e = 3; return true;
    case u'g': case u'G': *e = 9; return true;
    case u't': case u'T': *e = 12; return true;
    default: return false;
    }
}

double scaleByPowerOfTen(double x, int e) {
    // Divides for negative exponents because powers of ten up to 22 have an exact double, while
    // negative powers have none.
    return e < 0 ? x / std::pow(10.0, -e) : x * std::pow(10.0, e);
}
} // namespace

// Reads a number in which a suffix letter may replace the decimal mark. In "4k7" the 4 gives a =
// 4, k sets e = 3, and the 7 is added as 7 / 10, so 4.7 is scaled to 4700; "4.7k" gives the same.
// An unknown character ends the scan and keeps what was read, an empty text gives 0, and overflow
// an invalid variant.
QVariant ParseEngValue(const QString &text) {
    // Needed before the scan, where the E of "MEG" would start the exponent branch. In any case it
    // becomes a capital M, so "4meg" is 4000000 and not milli.
    const QString s = TrimBlanks(StrTran(text, QStringLiteral("MEG"), QStringLiteral("M")));
    double a = 0;
    double m = 10;
    bool fraction = false;  // b = 10 once a mark was seen, else 1
    qsizetype k = s.size();
    qsizetype p = 1;
    int e = 0;
    int g = 1;
    for (const QChar c : s) {
        // Stays 0 for a point or comma, so these set a decimal mark without a scale.
        int letterExp = 0;
        if (c.unicode() >= u'0' && c.unicode() <= u'9') {
            const int digit = c.unicode() - u'0';
            // k is the position of the latest mark and p that of this digit, so k - p is -1 for
            // the first decimal, -2 for the second.
            a = a * m + (fraction ? scaleByPowerOfTen(digit, int(k - p)) : double(digit));
            ++p;
        } else if (suffixExponent(c, &letterExp) || c == QLatin1Char('.') || c == QLatin1Char(',')) {
            // From the mark on, the digits already collected keep their place instead of moving up
            // by ten.
            m = 1;
            fraction = true;
            k = p;
            e = letterExp;
            ++p;
        } else if (c == QLatin1Char('-')) {
            // Signs do not advance p, so they leave the decimal places alone. The last sign seen
            // counts.
            g = -1;
        } else if (c == QLatin1Char('+')) {
            g = 1;
        } else if (c == QLatin1Char('E') || c == QLatin1Char('e')) {
            // The whole text as a number in exponent form, with the marks the
            // scan takes: instruments answer "+1.234000E+00" whatever the
            // user's locale, and "," is a decimal mark here, never a grouping.
            double v = 0;
            // Reads the whole of s again, not the rest from the "E", and drops what the scan
            // collected. Trailing text is therefore refused: "1E3" is 1000, "1E3 V" is invalid.
            if (!pointOrCommaReading(s, &v) || std::fabs(v) > double(FLT_MAX))
                return QVariant();
            // The trip through float leaves single precision, so "1.1E0" returns about
            // 1.10000002384186.
            return double(float(v));
        } else {
            break;
        }
        if (!std::isfinite(a))
            return QVariant();
    }
    const double r = scaleByPowerOfTen(a, e) * g;
    if (!std::isfinite(r))
        return QVariant();
    return r;
}

// A stricter entrance to ParseEngValue, which would read an empty text or a lone "k" as 0. One
// optional sign and one optional mark must be followed by a digit: "-.5" passes, "k5" does not.
// Text behind that digit is judged by ParseEngValue alone, and *value is written only on success.
bool BoxNumberReading(const QString &text, double *value) {
    const QString t = TrimBlanks(text);
    qsizetype i = 0;
    if (i < t.size() && (t.at(i) == QLatin1Char('-') || t.at(i) == QLatin1Char('+')))
        ++i;
    if (i < t.size() && (t.at(i) == QLatin1Char('.') || t.at(i) == QLatin1Char(',')))
        ++i;
    if (i >= t.size() || t.at(i).unicode() < u'0' || t.at(i).unicode() > u'9')
        return false;
    const QVariant v = ParseEngValue(t);
    if (!v.isValid())
        return false;
    *value = v.toDouble();
    return true;
}

float XValEng(const QString &text) {
    const QVariant v = ParseEngValue(text);
    // Refused text is not told apart from a real zero here; BoxNumberReading makes that
    // difference.
    if (!v.isValid())
        return 0.0f;
    const double d = v.toDouble();
    if (std::fabs(d) <= double(FLT_MAX))
        return float(d);
    // Beyond the single range: written as text and read back by the
    // leading-number reading, narrowed without a range check. The text has the
    // "." that reading takes: a decimal comma would cut 4.5E+41 down to 4.
    return float(LeadingNumberReading(QLocale::c().toString(d, 'g', 15)));
}

// ---- Rounding, comparison, dates -------------------------------------------------------

QVariant XRoundRaising(const QVariant &Number, qint16 NumberOfValidDigits) {
    const double n = kx::toNumber(Number);
    // Zero has no logarithm, so it leaves early, in the type it came with.
    if (n == 0)
        return Number;
    if (!std::isfinite(n))
        kx::Error::raise(kx::errOverflow, QStringLiteral("XRound"));
    // x is the decimal place of the last digit kept. For 1234.5 and 2 it is 3 - 2 = 1, so 123.45
    // is rounded to 123 and scaled back to 1230.
    const int x = int(std::floor(std::log10(std::fabs(n)))) - NumberOfValidDigits;
    const double scaled = scaleByPowerOfTen(n, -x);
    // An extreme digit count can drive the scaled value to infinity or 0, from which no result
    // could be scaled back.
    if (!std::isfinite(scaled) || scaled == 0)
        kx::Error::raise(kx::errOverflow, QStringLiteral("XRound"));
    const double r = scaleByPowerOfTen(kx::roundHalfEven(scaled), x);
    if (!std::isfinite(r))
        kx::Error::raise(kx::errOverflow, QStringLiteral("XRound"));
    return r;
}

// Wraps XRoundRaising for callers that want a message instead of an exception: a kx::Error is
// shown in a box, and the invalid variant returned is the sign of failure.
QVariant XRound(const QVariant &Number, qint16 NumberOfValidDigits) {
    try {
        return XRoundRaising(Number, NumberOfValidDigits);
    } catch (const kx::Error &e) {
        QString shown;
        try {
            shown = XToC(Number);
        } catch (const kx::Error &) {
            // A number that cannot be shown as text is shown empty in the message.
        }
        kx::prompter().msgBox(QStringLiteral("%1:%2\nNumber=%3\nNumberOfValidDigits=%4")
                                  .arg(e.number())
                                  .arg(e.description(), shown)
                                  .arg(NumberOfValidDigits),
                              kx::vbOKOnly, QStringLiteral("XRound(Number, NumberOfValidDigits)"));
        return QVariant();
    }
}

namespace {
bool isDateValue(const QVariant &v) {
    const int t = v.metaType().id();
    return t == QMetaType::QDate || t == QMetaType::QDateTime;
}

// Dates count as day numbers from 30 December 1899, as the platform stored them.
const QDate kDayZero(1899, 12, 30);

// Unordered means that a null value took part; Max and Min then both return varN2.
enum class Cmp { Less, Equal, Greater, Unordered };

// Two texts compare as text without regard to case; other pairs compare as numbers, with invalid
// variants as 0 and dates as day numbers. So the text "10" is less than the text "9", but the
// number 10 is greater than the text "9". Pairs that fit no rule throw a type mismatch.
Cmp compareValues(const QVariant &a, const QVariant &b) {
    if (kx::isNullValue(a) || kx::isNullValue(b))
        return Cmp::Unordered;
    auto numberOf = [](const QVariant &v, double *d) {
        if (!v.isValid()) { *d = 0; return true; }
        if (isDateValue(v)) {
            // The time of day becomes the fraction: noon on 1 January 1900 is 2.5. A plain date
            // counts as midnight.
            const QDateTime dt = v.toDateTime();
            *d = double(kDayZero.daysTo(dt.date())) + dt.time().msecsSinceStartOfDay() / 86400000.0;
            return true;
        }
        if (kx::isNumericValue(v)) { *d = kx::toNumber(v); return true; }
        return false;
    };
    const bool aText = a.metaType().id() == QMetaType::QString;
    const bool bText = b.metaType().id() == QMetaType::QString;
    double x = 0, y = 0;
    if (aText && bText) {
        const int c = QString::compare(a.toString(), b.toString(), Qt::CaseInsensitive);
        return c < 0 ? Cmp::Less : c > 0 ? Cmp::Greater : Cmp::Equal;
    }
    const bool aNum = aText ? LocaleNumberReading(a.toString(), &x) : numberOf(a, &x);
    const bool bNum = bText ? LocaleNumberReading(b.toString(), &y) : numberOf(b, &y);
    // NaN is neither less nor greater, so it ends up as Equal.
    if (aNum && bNum)
        return x < y ? Cmp::Less : x > y ? Cmp::Greater : Cmp::Equal;
    // A number is smaller than any text that does not read as one.
    if (aNum && bText)
        return Cmp::Less;
    if (aText && bNum)
        return Cmp::Greater;
    throw kx::Error(kx::errTypeMismatch, kx::Error::runtimeDescription(kx::errTypeMismatch));
}
} // namespace

// Returns one of the two arguments unchanged, with its own type. A tie or a null gives varN2, and
// a pair that cannot be compared gives varN1.
QVariant Max(const QVariant &varN1, const QVariant &varN2) {
    try {
        return compareValues(varN1, varN2) == Cmp::Greater ? varN1 : varN2;
    } catch (const kx::Error &) {
        return varN1;
    }
}

// Treats ties, nulls and pairs that cannot be compared as Max does, so for such pairs both
// functions return the same argument.
QVariant Min(const QVariant &varN1, const QVariant &varN2) {
    try {
        return compareValues(varN1, varN2) == Cmp::Less ? varN1 : varN2;
    } catch (const kx::Error &) {
        return varN1;
    }
}

namespace {
// Accepts a date, a day number or a text. *out may have been overwritten even when the answer is
// false, so it counts only after true.
bool readDate(const QVariant &v, QDate *out) {
    if (!v.isValid() || kx::isNullValue(v))
        return false;
    if (isDateValue(v)) {
        *out = v.toDate();
        return out->isValid();
    }
    if (kx::isNumericValue(v)) {
        const double d = kx::toNumber(v);
        // Keeps the cast to qint64 within range. The floor below drops the time of day towards the
        // past: 2.75 is 1 January 1900, and -0.5 is 29 December 1899.
        if (!std::isfinite(d) || std::fabs(d) > 3e6)
            return false;
        *out = kDayZero.addDays(qint64(std::floor(d)));
        return out->isValid();
    }
    if (v.metaType().id() == QMetaType::QString) {
        const QString s = v.toString().trimmed();
        double d = 0;
        // Numbers go before date formats, so the text "2" is day 2, 1 January 1900.
        if (LocaleNumberReading(s, &d))
            return readDate(d, out);
        const QLocale loc;
        // The first valid reading wins, so the user's own formats take precedence over ISO.
        for (const QDate &dt : {loc.toDate(s, QLocale::ShortFormat), loc.toDate(s, QLocale::LongFormat),
                                QDate::fromString(s, Qt::ISODate),
                                loc.toDateTime(s, QLocale::ShortFormat).date()}) {
            if (dt.isValid()) {
                *out = dt;
                return true;
            }
        }
    }
    return false;
}
} // namespace

QVariant FDOM(const QVariant &varDT) {
    QDate d;
    if (!readDate(varDT, &d))
        return QVariant();
    return QDate(d.year(), d.month(), 1);
}

// Takes the day before FDOM's result, so month lengths and leap years need no table: 15 March 2024
// leads to 1 March and then 29 February. An unreadable date gives -1, not the invalid variant that
// FDOM returns.
QVariant LDOPM(const QVariant &varDT) {
    const QVariant first = FDOM(varDT);
    if (!first.isValid())
        return qint32(-1);
    return first.toDate().addDays(-1);
}

// ---- Hex byte streams --------------------------------------------------------------------

namespace {

// The stream as the message shows it: commas as blanks, runs of blanks as one.
QString cleanHexStream(const QString &stream) {
    QString s = TrimBlanks(stream);
    // Commas go first, so that "01, 02" becomes two blanks, which the step below folds into one.
    if (s.contains(QLatin1Char(',')))
        s.replace(QLatin1Char(','), kBlank);
    return TrimBlanks(StrTran(s, QStringLiteral("  "), QStringLiteral(" ")));
}

// The first token of a hex stream as ParseByteFromHexStream takes it, without
// its message: false when the token is no byte. *cleaned is the stream from
// that token on, as the message shows it.
bool takeHexToken(QString &stream, bool peekOnly, qint32 *value, QString *cleaned) {
    const QString s = cleanHexStream(stream);
    *cleaned = s;
    // An exhausted stream yields an empty token, which passes below as 0 without being refused.
    const QString token = TextParser(s, QStringLiteral(" "), 1);
    const qsizetype blank = s.indexOf(kBlank);
    qint64 v = 0;
    // A token that is not all hex ("ZZ", "0x55", "1G", "01<tab>02") would read
    // as a byte nobody wrote.
    const bool ok = token.isEmpty() || ReadHexNumber(token, 255, &v);
    *value = ok ? qint32(v) : 0;
    // Peeking keeps the token but still writes the cleaned text back. Otherwise the token goes
    // even if it was refused, so a caller's loop moves on.
    stream = peekOnly ? s : blank < 0 ? QString() : s.mid(blank + 1);
    return ok;
}

// Calls take(start, end) for every token of a hex-text frame, in order, until
// it returns false; true when every token was taken.
template <typename Take>
bool forEachHexFrameToken(const QString &text, Take take) {
    const qsizetype n = text.size();
    qsizetype i = 0;
    for (;;) {
        // Runs of separators are skipped whole, so take never gets an empty token, and a text of
        // separators alone succeeds with none.
        while (i < n && IsHexFrameSeparator(text.at(i)))
            ++i;
        if (i >= n)
            return true;
        const qsizetype start = i;
        while (i < n && !IsHexFrameSeparator(text.at(i)))
            ++i;
        // The range is half open: i is one past the token's last character.
        if (!take(start, i))
            return false;
    }
}

void showIncorrectHexData(const QString &stream) {
    kx::prompter().msgBox(QStringLiteral("ParseByteFromHexStream: Incorrect data: ") + stream
                              + QStringLiteral("\ntwo-digit hex stream is expected\nExample: \"01 02 FF\""),
                          kx::vbOKOnly);
}

} // namespace

// Reads the whole text as hex, allowing blanks around it and one trailing "h", so "5Ah" is 90.
// *value is written only on success.
bool ReadHexNumber(const QString &text, qint64 maximum, qint64 *value) {
    QString s = TrimBlanks(text);
    if (s.endsWith(QLatin1Char('h')) || s.endsWith(QLatin1Char('H')))
        s.chop(1);
    if (s.isEmpty())
        return false;
    qint64 v = 0;
    for (const QChar c : std::as_const(s)) {
        const int d = hexDigit(c);
        // Tested before multiplying, so v cannot pass maximum or overflow. With 255 and v = 15,
        // digit F passes since (255 - 15) / 16 is 15; v = 16 is refused. The separate test of d is
        // needed because a small negative difference divides to 0.
        if (d < 0 || d > maximum || v > (maximum - d) / 16)
            return false;
        v = v * 16 + d;
    }
    *value = v;
    return true;
}

bool ReadHexByte(const QString &text, quint8 *value) {
    qint64 v = 0;
    if (!ReadHexNumber(text, 255, &v))
        return false;
    *value = quint8(v);
    return true;
}

// Only builds the message text; showing it is up to the caller.
QString HexByteRefusal(const QString &what, const QString &text) {
    return what + QStringLiteral(": Incorrect data: ") + text
           + QStringLiteral("\ntwo-digit hex byte is expected\nExample: \"5A\"");
}

// Takes the first token off stream, or just looks at it, and returns its byte. A token that is no
// byte brings up the message and returns 0; only *refused tells that from a written 00.
quint8 ParseByteFromHexStream(QString &stream, bool peekOnly, bool *refused) {
    qint32 value = 0;
    QString cleaned;
    const bool bad = !takeHexToken(stream, peekOnly, &value, &cleaned);
    if (bad)
        showIncorrectHexData(cleaned);
    if (refused)
        *refused = bad;
    return quint8(value);
}

// Other white space is no separator: a tab stays inside its token, which ReadHexNumber then
// refuses.
bool IsHexFrameSeparator(QChar c) { return c == kBlank || c == QLatin1Char(','); }

QStringList HexFrameTokens(const QString &text) {
    QStringList tokens;
    // Splits only, so the tokens may be something other than hex; the lambda returns true to go
    // through to the end.
    forEachHexFrameToken(text, [&tokens, &text](qsizetype start, qsizetype end) {
        tokens << text.mid(start, end - start);
        return true;
    });
    return tokens;
}

// All or nothing: the first bad token empties bytes and ends the walk, so no partial frame
// remains. A caller that passes refusedAt gets the stream from that token on and no message is
// shown; without it the message box appears. An empty text succeeds with no bytes.
bool ParseHexFrame(const QString &text, QByteArray &bytes, QString *refusedAt) {
    bytes.clear();
    // The tokens ParseByteFromHexStream would take one by one, in one pass.
    return forEachHexFrameToken(text, [&](qsizetype start, qsizetype end) {
        qint64 value = 0;
        if (!ReadHexNumber(text.mid(start, end - start), 255, &value)) {
            const QString cleaned = cleanHexStream(text.mid(start));
            if (refusedAt)
                *refusedAt = cleaned;
            else
                showIncorrectHexData(cleaned);
            bytes.clear();
            return false;
        }
        bytes.append(char(value));
        return true;
    });
}

qint16 CountBytesInHexStream(const QString &stream, bool *refused) {
    QString s = TrimBlanks(stream);
    qint16 n = 0;
    bool any = false;
    // Works on a copy, which each call shortens by one token. Refused tokens are counted as well,
    // and each brings up its own message.
    while (!s.isEmpty()) {
        bool r = false;
        ParseByteFromHexStream(s, false, &r);
        any = any || r;
        // Checked before the increment, as 32767 has no successor in a qint16. A stream of exactly
        // 32767 tokens still passes.
        if (n == std::numeric_limits<qint16>::max())
            kx::Error::raise(kx::errOverflow, QStringLiteral("CountBytesInHexStream"));
        ++n;
    }
    if (refused)
        *refused = any;
    return n;
}

QString BytesToHexStream(const QByteArray &bytes, const QVariant &count) {
    // An invalid count means all bytes, and a count of 0 or less gives an empty text.
    const qint64 n = count.isValid() ? kx::toLong(count) : bytes.size();
    if (n > bytes.size())
        kx::Error::raise(kx::errSubscriptOutOfRange, QStringLiteral("BytesToHexStream"));
    QString out;
    for (qint64 i = 0; i < n; ++i) {
        if (i)
            out += kBlank;
        // Where char is signed, a byte of 80 hex would be negative without the cast, and HexPad
        // would write FFFFFF80.
        out += HexPad(quint8(bytes.at(i)), 2);
    }
    return out;
}

// Fills a buffer that the caller has sized and returns the number of bytes stored. The buffer is
// neither cleared nor resized, so old content stays behind that count, and text is left in upper
// case.
qint16 HexStreamToBytes(QString &text, QByteArray &bytes, bool *refused) {
    text = text.toUpper();
    qint16 stored = 0;
    if (refused)
        *refused = false;
    qsizetype i = 0;
    while (i < text.size()) {
        int hi = hexDigit(text.at(i));
        // Whatever is no hex digit separates, so "0x55" gives the two bytes 00 and 55.
        if (hi < 0) {
            ++i;
            continue;
        }
        int v = hi;
        ++i;
        // Digits pair up from the left and a single one is a byte of its own: "123" gives 12 and
        // 03.
        if (i < text.size() && hexDigit(text.at(i)) >= 0)
            v = v * 16 + hexDigit(text.at(i++));
        // Reached only with a further byte in hand, so a text that exactly fills the buffer is not
        // refused.
        if (stored >= bytes.size() || stored == std::numeric_limits<qint16>::max()) {
            // The frame does not fit: the caller must not send the part that did.
            if (refused)
                *refused = true;
            break;
        }
        bytes[stored++] = char(v);
    }
    return stored;
}

// Expects two hex digits and one character in between, so bytes start at 0, 3, 6; the character
// between is not looked at. "01 02" gives 2. A missing digit, a non-hex digit or a full buffer
// gives -1, and bytes, which the caller must size, may then already hold the first values.
qint16 HexTextToBytes(const QString &text, QByteArray &bytes) {
    qint16 n = 0;
    for (qsizetype pos = 0; pos < text.size(); pos += 3) {
        if (pos + 1 >= text.size())
            return -1;
        const int hi = hexDigit(text.at(pos));
        const int lo = hexDigit(text.at(pos + 1));
        if (hi < 0 || lo < 0 || n >= bytes.size() || n == std::numeric_limits<qint16>::max())
            return -1;
        bytes[n++] = char(hi * 16 + lo);
    }
    return n;
}

} // namespace UtiLib
