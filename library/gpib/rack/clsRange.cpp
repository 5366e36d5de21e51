#include "clsRange.h"

#include "colRanges.h"
#include "core/runtime/UtiLib.h"

namespace {

// A limit as the checks read it: its text form in engineering notation.
float limitValue(const QVariant &limit) { return UtiLib::XValEng(UtiLib::XToCInvariant(limit)); }

QString field(const QString &text, const char *sep, int n) {
    return UtiLib::TextParser(text, QLatin1String(sep), n);
}

// The fields of a range list text.
struct ListFields {
    QString id, description, severity, low, high, recordPrevious;
};

// The fields as each is found between its separators. A description with ","
// or ":" in it breaks these.
ListFields fieldsBySeparators(const QString &text) {
    const QString rest = field(text, ":", 2);
    return {field(text, ":", 1),
            field(rest, ",", 1),
            field(rest, ",", 2),
            field(field(text, "[", 2), "..", 1),
            field(field(text, "..", 2), "]", 1),
            field(rest, ",", 4)};
}

// The id is everything up to the first ":"; severity, limits and flag are read
// from the right end, so the description between them may hold any text. A text
// that does not have that shape is read by its separators.
ListFields fieldsOf(const QString &text) {
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    const QString rest = colon < 0 ? QString() : text.mid(colon + 1);
    const qsizetype close = rest.lastIndexOf(QLatin1Char(']'));
    const qsizetype open = close < 0 ? -1 : rest.lastIndexOf(QLatin1Char('['), close);
    QString head = open < 0 ? QString() : UtiLib::TrimBlanks(rest.left(open));
    if (open < 0 || !head.endsWith(QLatin1Char(',')))
        return fieldsBySeparators(text);
    head.chop(1);
    const qsizetype comma = head.lastIndexOf(QLatin1Char(','));
    if (comma < 0)
        return fieldsBySeparators(text);
    // Low up to the first "..", high up to the next one; a limit that ends in
    // "." keeps it.
    const QString limits = rest.mid(open + 1, close - open - 1);
    const qsizetype dots = limits.indexOf(QLatin1String(".."));
    const QString upper = dots < 0 ? QString() : limits.mid(dots + 2);
    const qsizetype next = upper.indexOf(QLatin1String(".."));
    return {field(text, ":", 1),
            UtiLib::TrimBlanks(head.left(comma)),
            UtiLib::TrimBlanks(head.mid(comma + 1)),
            UtiLib::TrimBlanks(dots < 0 ? limits : limits.left(dots)),
            UtiLib::TrimBlanks(next < 0 ? upper : upper.left(next)),
            field(rest.mid(close + 1), ",", 2)};
}

// A limit in a range list: "," separates the list's fields, so a limit held
// as a text with a decimal comma before its decimals ("1,5", "4,7k", as a box
// in a comma locale takes it) is listed with "." in its place, which every
// reader of limits takes for the same number. A text with other marks stays
// as it is: a second ".", or one at the end of the low limit, would run into
// the ".." between the limits.
QString listedLimit(const QVariant &limit) {
    QString text = UtiLib::XToCInvariant(limit);
    if (limit.typeId() != QMetaType::QString || text.contains(QLatin1Char('.')))
        return text;
    const qsizetype comma = text.indexOf(QLatin1Char(','));
    if (comma >= 0 && text.indexOf(QLatin1Char(','), comma + 1) < 0 && comma + 1 < text.size()
        && text.at(comma + 1).isDigit())
        text[comma] = QLatin1Char('.');
    return text;
}

QString boolText(bool b) { return b ? QStringLiteral("True") : QStringLiteral("False"); }

} // namespace

clsRange::clsRange(QObject *parent) : QObject(parent) {}

void clsRange::reportChange() {
    if (m_owner)
        m_owner->Member_RangeChanged(m_id);
}

void clsRange::setRangeId(const QString &RangeId) {
    if (RangeId == m_id)
        return;
    m_id = RangeId;
    reportChange();
}

void clsRange::setRangeDescription(const QString &RangeDescription) {
    if (RangeDescription == m_description)
        return;
    m_description = RangeDescription;
    reportChange();
}

void clsRange::setRangeSeverity(enumRangeSeverity RangeSeverity) {
    if (RangeSeverity == m_severity)
        return;
    m_severity = RangeSeverity;
    reportChange();
}

void clsRange::Init(colRanges *objptrRanges, const QString &RangeId, const QVariant &RangeDescription) {
    m_owner = objptrRanges;
    m_id = RangeId;
    m_description = UtiLib::XToCInvariant(RangeDescription);
    m_triggered = false;
    m_recordPrevious = false;
    reportChange();
}

void clsRange::SetLimits(const QVariant &LowLimit, const QVariant &HighLimit) {
    const QString oldLow = UtiLib::XToCInvariant(m_low);
    const QString oldHigh = UtiLib::XToCInvariant(m_high);
    m_low = LowLimit;
    m_high = HighLimit;
    // Limits held as texts are compared by the numbers they stand for.
    if (limitValue(m_low) > limitValue(m_high))
        std::swap(m_low, m_high);
    m_triggered = false;
    if (UtiLib::XToCInvariant(m_low) != oldLow || UtiLib::XToCInvariant(m_high) != oldHigh)
        reportChange();
}

float clsRange::lowValue() const { return limitValue(m_low); }

float clsRange::highValue() const { return limitValue(m_high); }

QString clsRange::ListRange(enumRangeListModes ListMode, bool IncludeTriggeredFlag) const {
    const QString severity = ListMode == rangelistmode_Literal ? GetSeverityLiteral(m_severity).toString()
                                                               : QString::number(int(m_severity));
    // Numbers always with ".": "," separates the fields.
    QString text = m_id + ':' + m_description + QStringLiteral(", ") + severity + QStringLiteral(", [")
        + listedLimit(m_low) + QStringLiteral("..") + listedLimit(m_high) + QStringLiteral("], ")
        + boolText(m_recordPrevious) + QStringLiteral(", ");
    if (IncludeTriggeredFlag)
        text += QStringLiteral("Triggered=") + boolText(m_triggered);
    return text;
}

QVariant clsRange::GetItemFromList(const QString &RangeList, enumRangeItems RangeItem) const {
    const ListFields f = fieldsOf(RangeList);
    switch (RangeItem) {
    case rangeitem_Id: return f.id;
    case rangeitem_Description: return f.description;
    case rangeitem_Severity: return f.severity;
    case rangeitem_LowLimit: return f.low;
    case rangeitem_HighLimit: return f.high;
    case rangeitem_RecordPrevious: return f.recordPrevious;
    }
    return QVariant();
}

QVariant clsRange::GetSeverityLiteral(enumRangeSeverity Severity) const {
    switch (Severity) {
    case rangeseverity_RegisterAndContinue: return QStringLiteral("RegisterAndContinue");
    case rangeseverity_RegisterAndNextSweep: return QStringLiteral("RegisterAndNextSweep");
    case rangeseverity_RegisterAndAbortSweep: return QStringLiteral("RegisterAndAbortSweep");
    default: return QVariant();
    }
}
