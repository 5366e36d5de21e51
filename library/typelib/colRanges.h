#pragma once
// The value ranges of one instrument device, in order of insertion, keyed by
// range id. The device asks them which range a value violates or lies in.
#include "clsRange.h"
#include "kxKeyedCollection.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

class colRanges : public QObject {
    Q_OBJECT
public:
    explicit colRanges(QObject *parent = nullptr);
    // Removes and deletes the ranges one by one.
    ~colRanges() override;

    // Error 457 for an id already in use (an empty id gives a range without key).
    clsRange *Add(const QString &RangeId, const QString &Description, enumRangeSeverity Severity,
                  const QVariant &LowLimit, const QVariant &HighLimit, bool RecordPrevious);
    // A range from its list text; nullptr when the id field is empty. A severity or
    // flag that does not convert raises error 13.
    clsRange *AddList(const QString &RangeList);
    // By id or 1-based position; error 5 when there is none.
    clsRange *Item(const QVariant &vntIndexKey) const;
    qint32 Count() const { return qint32(m_ranges.size()); }
    void Remove(const QVariant &vntIndexKey);
    QList<clsRange *> NewEnum() const { return m_ranges.items(); }

    // Called by the ranges; raises RangeChanged.
    void Member_RangeChanged(const QString &RangeId);
    // Every range's list text, each followed by CR LF; the empty text for none.
    QVariant ListRanges(enumRangeListModes ListMode = rangelistmode_Normal) const;
    // Sets a range's values, adding the range when the id is new; an empty id does nothing.
    void Update(const QString &RangeId, const QString &Description, enumRangeSeverity Severity,
                const QVariant &LowLimit, const QVariant &HighLimit, bool RecordPrevious);
    // The id of a range the value violates (the widest of nested ones), or "".
    QString OutOfRangeId(const QVariant &Value) const;
    // The id of the first range that holds the value, or "".
    QString BackInRange(const QVariant &Value) const;
    void ResetTriggers();
    // Removes every range whose limits are both 0 as numbers.
    void RemoveEmptyRanges();

signals:
    void RangeChanged(const QString &RangeId);

private:
    kx::KeyedCollection<clsRange> m_ranges;
};
