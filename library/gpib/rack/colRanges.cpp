/*
 * Keeps an owning, ordered collection of limit ranges and checks values against them. Ranges come
 * in through Add, which AddList and Update also use, and are freed on removal or with the
 * collection. OutOfRangeId and BackInRange walk the ranges in collection order, so the order of
 * adding affects which id they return. Both first bring the value to single precision through one
 * shared helper.
 */
#include "colRanges.h"

#include "core/runtime/UtiLib.h"
#include "core/runtime/kxVariant.h"
#include "kxError.h"
#include "kxPrompter.h"

namespace {

// The value as the checks compare it: in single precision, as the limits are,
// so that a value equal to a limit is inside.
bool checkedValue(const QVariant &Value, float *v) {
    // An invalid variant leaves *v untouched; both callers then return an empty id. The narrowing
    // matters for a limit such as 0.1: as a float it lies slightly above the double 0.1, which
    // would otherwise fall below a low limit of 0.1.
    if (!Value.isValid())
        return false;
    *v = kx::isNumericValue(Value) ? float(Value.toDouble()) : UtiLib::XValEng(UtiLib::XToCInvariant(Value));
    return true;
}

} // namespace

colRanges::colRanges(QObject *parent) : QObject(parent), m_ranges(QStringLiteral("colRanges")) {}

colRanges::~colRanges() {
    while (!m_ranges.isEmpty())
        delete m_ranges.takeFirst();
}

clsRange *colRanges::Add(const QString &RangeId, const QString &Description, enumRangeSeverity Severity,
                         const QVariant &LowLimit, const QVariant &HighLimit, bool RecordPrevious) {
    auto *r = new clsRange();
    try {
        m_ranges.add(r, RangeId);
    } catch (...) {
        // The collection has not taken the range, so it must be freed here. Once add succeeds the
        // collection owns it, even if a later setter throws.
        delete r;
        throw;
    }
    r->Init(this, RangeId, Description);
    r->setRangeSeverity(Severity);
    r->SetLimits(LowLimit, HighLimit);
    r->setRecordPrevious(RecordPrevious);
    return r;
}

clsRange *colRanges::AddList(const QString &RangeList) {
    // A scratch range that only serves to parse the list; it never enters the collection.
    clsRange reader;
    const QString id = reader.GetItemFromList(RangeList, rangeitem_Id).toString();
    if (id.isEmpty())
        return nullptr;
    const QString description = reader.GetItemFromList(RangeList, rangeitem_Description).toString();
    const auto severity = enumRangeSeverity(kx::toLong(reader.GetItemFromList(RangeList, rangeitem_Severity)));
    const QVariant low = reader.GetItemFromList(RangeList, rangeitem_LowLimit);
    const QVariant high = reader.GetItemFromList(RangeList, rangeitem_HighLimit);
    const bool recordPrevious = kx::toBoolean(reader.GetItemFromList(RangeList, rangeitem_RecordPrevious));
    return Add(id, description, severity, low, high, recordPrevious);
}

clsRange *colRanges::Item(const QVariant &vntIndexKey) const { return m_ranges.item(vntIndexKey); }

// Frees the range as well, so pointers obtained earlier from Add or Item must no longer be used.
void colRanges::Remove(const QVariant &vntIndexKey) { delete m_ranges.take(m_ranges.indexOf(vntIndexKey)); }

void colRanges::Member_RangeChanged(const QString &RangeId) { emit RangeChanged(RangeId); }

QVariant colRanges::ListRanges(enumRangeListModes ListMode) const {
    QString text;
    for (const clsRange *r : m_ranges.items())
        text += r->ListRange(ListMode, false) + QStringLiteral("\r\n");
    return text;
}

void colRanges::Update(const QString &RangeId, const QString &Description, enumRangeSeverity Severity,
                       const QVariant &LowLimit, const QVariant &HighLimit, bool RecordPrevious) {
    if (RangeId.isEmpty())
        return;
    const auto show = [&](const kx::Error &e) {
        kx::prompter().msgBox(QString::number(e.number()) + ':' + e.description() + QStringLiteral("\r\n")
                                  + QStringLiteral("Update(") + RangeId + ')' + QStringLiteral("\r\n")
                                  + ListRanges().toString(),
                              kx::vbOKOnly);
    };
    // An unknown id is added and then looked up again, which also applies the values a second
    // time. After two additions a third failed lookup ends the loop silently.
    for (int additions = 0;;) {
        clsRange *r = nullptr;
        try {
            r = Item(RangeId);
        } catch (const kx::Error &e) {
            if (e.number() != kx::errInvalidArgument)
                return show(e);
            if (additions++ == 2)
                return;
            try {
                Add(RangeId, Description, Severity, LowLimit, HighLimit, RecordPrevious);
            } catch (const kx::Error &added) {
                return show(added);
            }
            continue;
        }
        try {
            r->setRangeDescription(Description);
            r->setRangeSeverity(Severity);
            r->SetLimits(LowLimit, HighLimit);
            r->setRecordPrevious(RecordPrevious);
        } catch (const kx::Error &e) {
            // Setters that ran before the failing one keep their effect: if SetLimits throws,
            // description and severity are already changed.
            show(e);
        }
        return;
    }
}

QString colRanges::OutOfRangeId(const QVariant &Value) const {
    float v = 0;
    if (!checkedValue(Value, &v))
        return QString();
    // A range is taken when it is violated by no more than the range visited
    // before it: of nested ranges listed from the narrowest, the widest violated
    // one wins.
    QString id;
    double previous = 0;
    for (const clsRange *r : m_ranges.items()) {
        const float low = r->lowValue(), high = r->highValue();
        // The distance to the violated limit, 0 when inside. With 4..6 then 3..7, the value 8
        // gives 2 then 1, so the second id wins; 6.5 gives 0.5 then 0, so the first id stays.
        const double deviation = v < low ? double(low) - v : v > high ? double(v) - high : 0.0;
        if (deviation != 0 && (previous == 0 || previous > deviation))
            id = r->RangeId();
        previous = deviation;
    }
    return id;
}

QString colRanges::BackInRange(const QVariant &Value) const {
    float v = 0;
    if (!checkedValue(Value, &v))
        return QString();
    // Limits are inclusive and the first match wins: with 4..6 before 3..7, 5 returns the first id
    // and 6.5 the second.
    for (const clsRange *r : m_ranges.items())
        if (r->lowValue() <= v && v <= r->highValue())
            return r->RangeId();
    return QString();
}

void colRanges::ResetTriggers() {
    for (clsRange *r : m_ranges.items())
        r->setTriggered(false);
}

// Walks backwards because taking an entry shifts only those after it, which have already been
// visited.
void colRanges::RemoveEmptyRanges() {
    // By position: a renamed range or one without key goes as well.
    for (qsizetype i = m_ranges.size() - 1; i >= 0; --i) {
        const clsRange *r = m_ranges.at(i);
        // Both limits must be 0 to count as empty; a range 0..5 stays.
        if (r->lowValue() == 0 && r->highValue() == 0)
            delete m_ranges.take(i);
    }
}
