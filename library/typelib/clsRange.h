#pragma once
// A value range of an instrument device: a named band of allowed values with a
// severity that tells the sweeper what to do when a value leaves it. Ranges live
// in a colRanges, which reports their changes.
//
// The range list text, one line per range:
//   <id>:<description>, <severity>, [<low>..<high>], <record previous>, [Triggered=<flag>]
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

class colRanges;

enum enumRangeSeverity : int {
    rangeseverity_Unknown = -1,
    rangeseverity_RegisterAndContinue = 0,
    rangeseverity_RegisterAndNextSweep = 1,
    rangeseverity_RegisterAndAbortSweep = 2,
};

enum enumRangeListModes : int {
    rangelistmode_Normal = 0,
    rangelistmode_Literal = 1,
};

enum enumRangeItems : int {
    rangeitem_Id = 1,
    rangeitem_Description = 2,
    rangeitem_Severity = 3,
    rangeitem_LowLimit = 4,
    rangeitem_HighLimit = 5,
    rangeitem_RecordPrevious = 6,
};

class clsRange : public QObject {
    Q_OBJECT
public:
    explicit clsRange(QObject *parent = nullptr);

    // The lets of id, description and severity report a change to the owner.
    QString RangeId() const { return m_id; }
    void setRangeId(const QString &RangeId);
    QString RangeDescription() const { return m_description; }
    void setRangeDescription(const QString &RangeDescription);
    enumRangeSeverity RangeSeverity() const { return m_severity; }
    void setRangeSeverity(enumRangeSeverity RangeSeverity);
    // The limits as they were handed over: a number or a number text.
    QVariant RangeLowLimit() const { return m_low; }
    QVariant RangeHighLimit() const { return m_high; }
    bool Triggered() const { return m_triggered; }
    void setTriggered(bool Triggered) { m_triggered = Triggered; }
    bool RecordPrevious() const { return m_recordPrevious; }
    void setRecordPrevious(bool RecordPrevious) { m_recordPrevious = RecordPrevious; }

    void Init(colRanges *objptrRanges, const QString &RangeId, const QVariant &RangeDescription);
    // Stores both limits, the lower first (compared as numbers); clears Triggered.
    void SetLimits(const QVariant &LowLimit, const QVariant &HighLimit);
    QString ListRange(enumRangeListModes ListMode = rangelistmode_Normal, bool IncludeTriggeredFlag = false) const;
    // One field of a range list text, as text; Empty for an unknown item.
    QVariant GetItemFromList(const QString &RangeList, enumRangeItems RangeItem) const;
    // "RegisterAndContinue", "RegisterAndNextSweep", "RegisterAndAbortSweep"; Empty otherwise.
    QVariant GetSeverityLiteral(enumRangeSeverity Severity) const;

private:
    friend class colRanges;
    // The limits as the checks use them: single-precision numbers, 0 for an
    // empty or unreadable limit.
    float lowValue() const;
    float highValue() const;
    void reportChange();

    QString m_id;
    QString m_description;
    enumRangeSeverity m_severity = rangeseverity_RegisterAndContinue;
    QVariant m_low;
    QVariant m_high;
    bool m_triggered = false;
    bool m_recordPrevious = false;
    QPointer<colRanges> m_owner;
};
