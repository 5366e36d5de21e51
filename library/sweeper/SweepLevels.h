#pragma once
// The values a sweep steps through: which result columns are the two
// generators, the next outer value (from the repeat list or from the top
// cycle's Start/Step/Finish), the points of a level and of the whole sweep, and
// how a duration is shown. Pure functions over the window's box texts, so the
// engine and the tests share them.
#include <QString>
#include <QStringList>
#include <functional>

namespace SweepLevels {

// The Start, Step and Finish boxes of one level, as typed.
struct LevelBoxes {
    QString start;
    QString step;
    QString finish;
};

// What the top cycle keeps from one outer value to the next; the step found at
// one call is applied at the next, across sweeps too.
struct TopCycleState {
    float TopStart = 0;
    float TopFinish = 0;
    float TopStep = 0;
    float TopCurrent = 0;
};

// -1 when the level runs downwards (start above finish), else +1.
float LevelSign(float start, float finish);
// A computed generator value or step rounded to five significant digits.
float RoundValue(double value);
// A value as the boxes and generators get it: "." as decimal mark, the
// shortest text that reads back as the same single.
QString SingleText(float value);

// The device id of the level's generator (0 top cycle, 1 inner cycle), empty
// when there is none. fields are the result table's columns in order;
// generatorIdOf gives the device id of a column whose device is a generator,
// empty for a meter, and raises when the column's device has left the rack.
QString GetGeneratorId(const QStringList &fields, qint16 Index,
                       const std::function<QString(const QString &column)> &generatorIdOf);

// Item Index (1-based) of the Separator-separated list as a number text; empty
// when there is no such item. Two separators in a row enclose an item "0".
QString GetStringArrayValue(const QString &List, qint32 Index, const QString &Separator);

// The next outer value. Index is the engine's 1-based position, set to 0 when
// the outer level is exhausted. With repeatValues the values come from List,
// else from the top boxes, whose step box gets the signed step (stepBoxText).
float GetNextTopValue(const QString &List, qint32 &Index, bool repeatValues, const LevelBoxes &top,
                      TopCycleState &state, QString *stepBoxText);

// Points of a level (an estimate of what the engine measures); at least 1.
qint64 CountCyclePoints(const LevelBoxes &level);
// Outer values of the sweep.
qint64 CountTopValues(const QString &List, bool repeatValues, const LevelBoxes &top);

// "hh:mm:ss" of a duration in days; whole days are dropped.
QString FormatDuration(double days);

} // namespace SweepLevels
