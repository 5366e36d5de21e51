/*
 * Turns a stored reading into display text by way of a picture. Format reads the number, then
 * parse splits the picture into literal prefix, digit placeholders, exponent and literal suffix.
 * The digits are built by fixed with plain "." and ",", and withMarksOf swaps these for the
 * locale's marks last, so literal text keeps its own. ColumnDelegate applies this while drawing,
 * on a copy of the value as text, so the model keeps the stored reading.
 */
#include "sweeper/SweepFormats.h"

#include "core/runtime/UtiLib.h"

#include <QRegularExpression>
#include <cmath>

namespace SweepFormats {

namespace {

struct Picture {
    QString prefix, suffix;
    QString intPart, fracPart;  // the placeholders around "."
    bool hasPoint = false;
    bool thousands = false;
    bool percent = false;
    bool exponent = false;
    bool exponentPlus = false;  // E+ shows the sign always, E- only a minus
    QChar exponentLetter;
    int exponentDigits = 0;
};

bool isPlaceholder(QChar c) { return c == QLatin1Char('0') || c == QLatin1Char('#'); }

// Literal text: quoted runs, "\x", and characters that are no placeholders.
bool takeLiteral(const QString &p, qsizetype &i, QString &out, Picture &pic) {
    const QChar c = p.at(i);
    if (c == QLatin1Char('"')) {
        const qsizetype end = p.indexOf(QLatin1Char('"'), i + 1);
        // An unclosed quote, like a trailing backslash below, makes parse refuse the whole
        // picture.
        if (end < 0)
            return false;
        out += p.mid(i + 1, end - i - 1);
        i = end + 1;
        return true;
    }
    if (c == QLatin1Char('\\')) {
        if (i + 1 >= p.size())
            return false;
        out += p.at(i + 1);
        i += 2;
        return true;
    }
    // Only a bare "%" scales the number; one that is quoted or escaped has returned above and
    // stays plain text.
    if (c == QLatin1Char('%'))
        pic.percent = true;
    out += c;
    ++i;
    return true;
}

bool parse(const QString &p, Picture &pic) {
    // Sections and text placeholders are beyond this subset; a named format
    // ("Fixed") has no digit placeholder and is refused below.
    static const QString unknown = QStringLiteral(";@&<>!*_?");
    qsizetype i = 0;
    while (i < p.size() && !isPlaceholder(p.at(i)) && p.at(i) != QLatin1Char('.') && p.at(i) != QLatin1Char(',')) {
        // Tested before takeLiteral, which consumes quoted and escaped text whole, so "\;" is
        // accepted while a bare ";" is refused.
        if (unknown.contains(p.at(i)))
            return false;
        if (!takeLiteral(p, i, pic.prefix, pic))
            return false;
    }
    bool digits = false;
    while (i < p.size()) {
        const QChar c = p.at(i);
        if (isPlaceholder(c)) {
            (pic.hasPoint ? pic.fracPart : pic.intPart) += c;
            digits = true;
        } else if (c == QLatin1Char('.') && !pic.hasPoint) {
            pic.hasPoint = true;
        } else if (c == QLatin1Char(',') && !pic.hasPoint) {
            pic.thousands = true;
        } else {
            break;
        }
        ++i;
    }
    if (!digits)
        return false;
    // "E" counts as an exponent only with a sign after it. In "0E0" it becomes suffix text, and
    // the digit behind it then refuses the picture.
    if (i + 1 < p.size() && (p.at(i) == QLatin1Char('E') || p.at(i) == QLatin1Char('e')) &&
        (p.at(i + 1) == QLatin1Char('+') || p.at(i + 1) == QLatin1Char('-'))) {
        pic.exponent = true;
        pic.exponentLetter = p.at(i);
        pic.exponentPlus = p.at(i + 1) == QLatin1Char('+');
        i += 2;
        while (i < p.size() && isPlaceholder(p.at(i))) {
            if (p.at(i) == QLatin1Char('0'))
                ++pic.exponentDigits;
            ++i;
        }
        if (pic.exponentDigits == 0)
            pic.exponentDigits = 1;
    }
    while (i < p.size()) {
        // One run of placeholders only.
        if (unknown.contains(p.at(i)) || isPlaceholder(p.at(i)) || p.at(i) == QLatin1Char('.'))
            return false;
        if (!takeLiteral(p, i, pic.suffix, pic))
            return false;
    }
    return true;
}

// The number with at most maxFrac and at least minFrac decimals, the integer
// part padded to minInt digits ("" for a lone 0 when minInt is 0).
QString fixed(double v, int minInt, int minFrac, int maxFrac, bool thousands) {
    QString t = QString::number(v, 'f', maxFrac);
    QString intText = t, frac;
    const qsizetype point = t.indexOf(QLatin1Char('.'));
    if (point >= 0) {
        intText = t.left(point);
        frac = t.mid(point + 1);
    }
    // Zeros go only down to minFrac: for "0.0#" 1.50 becomes "1.5", while 1.00 stops at "1.0".
    while (frac.size() > minFrac && frac.endsWith(QLatin1Char('0')))
        frac.chop(1);
    if (intText == QLatin1String("0") && minInt == 0)
        intText.clear();
    while (intText.size() < minInt)
        intText.prepend(QLatin1Char('0'));
    // Runs from the right so that earlier insertions don't shift the later positions: 1234567 gets
    // its commas at 4, then at 1, giving "1,234,567".
    if (thousands)
        for (qsizetype k = intText.size() - 3; k > 0; k -= 3)
            intText.insert(k, QLatin1Char(','));
    // With "#.##" a zero has lost both parts by now; it shows as "0" instead of a blank cell.
    if (intText.isEmpty() && frac.isEmpty())
        return QStringLiteral("0");
    return frac.isEmpty() ? intText : intText + QLatin1Char('.') + frac;
}

// The number's marks as the locale writes them.
QString withMarksOf(const QString &number, const QLocale &locale) {
    const QString point = locale.decimalPoint();
    const QString group = locale.groupSeparator();
    QString out;
    out.reserve(number.size());
    for (const QChar c : number)
        out += c == QLatin1Char('.') ? point : c == QLatin1Char(',') ? group : QString(c);
    return out;
}

} // namespace

QString Format(const QString &stored, const QString &picture, const QLocale &locale) {
    if (picture.trimmed().isEmpty())
        return stored;
    // A reading is stored as the user's locale wrote it ("1,234" with a
    // decimal comma), and a results file may come from another locale.
    double v = 0;
    if (!UtiLib::WrittenNumberReading(stored, &v))
        return stored;
    Picture pic;
    if (!parse(picture, pic))
        return stored;
    // Scaled before any rounding, so 0.1234 in "0.0%" shows "12.3%".
    if (pic.percent)
        v *= 100;
    // The sign is taken off here and put back in front of the prefix at the end, so fixed pads and
    // groups digits only.
    const bool negative = v < 0;
    v = std::fabs(v);
    const int minInt = int(pic.intPart.count(QLatin1Char('0')));
    const int minFrac = int(pic.fracPart.count(QLatin1Char('0')));
    const int maxFrac = int(pic.fracPart.size());
    QString number;
    if (!pic.exponent) {
        number = fixed(v, minInt, minFrac, maxFrac, pic.thousands);
    } else {
        // Each integer placeholder, "#" included, claims a mantissa digit: with "0.00E+00" 12345
        // gets exponent 4 and mantissa 1.2345, shown as "1.23E+04". Zero skips log10, which has no
        // finite result there.
        const int intDigits = std::max<int>(1, int(pic.intPart.size()));
        int exp = v == 0 ? 0 : int(std::floor(std::log10(v))) - (intDigits - 1);
        double mantissa = v / std::pow(10.0, exp);
        // Rounding may carry into one more integer digit.
        if (QString::number(mantissa, 'f', maxFrac).toDouble() >= std::pow(10.0, intDigits)) {
            ++exp;
            mantissa = v / std::pow(10.0, exp);
        }
        QString e = QString::number(std::abs(exp)).rightJustified(pic.exponentDigits, QLatin1Char('0'));
        e.prepend(exp < 0 ? QStringLiteral("-") : pic.exponentPlus ? QStringLiteral("+") : QString());
        number = fixed(mantissa, std::max(minInt, 1), minFrac, maxFrac, false) + pic.exponentLetter + e;
    }
    // Judged on the rounded digits, so -0.001 in "0.00" shows "0.00" without a minus.
    const bool zero = number.count(QRegularExpression(QStringLiteral("[1-9]"))) == 0;
    return (negative && !zero ? QStringLiteral("-") : QString()) + pic.prefix + withMarksOf(number, locale) + pic.suffix;
}

QString ColumnDelegate::displayText(const QVariant &value, const QLocale &locale) const {
    if (picture.isEmpty())
        return QStyledItemDelegate::displayText(value, locale);
    return Format(value.toString(), picture, locale);
}

void ColumnDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const {
    // The base call fills the option from the model, alignment included, so the override has to
    // come after it.
    QStyledItemDelegate::initStyleOption(option, index);
    option->displayAlignment = Qt::AlignRight | Qt::AlignVCenter;
}

} // namespace SweepFormats
