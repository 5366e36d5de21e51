#include "sweeper/SweepLevels.h"

#include "core/runtime/UtiLib.h"
#include "core/runtime/kxVariant.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace SweepLevels {

float LevelSign(float start, float finish) { return start > finish ? -1.0f : 1.0f; }

float RoundValue(double value) { return float(kx::toNumber(UtiLib::XRound(value, 4))); }

QString SingleText(float value) {
    char buf[64];
    const float a = std::fabs(value);
    // Plain decimals where they stay short, so every reader of the boxes (and a
    // user's locale) takes them; an exponent only for extreme values.
    const bool plain = value == 0 || (std::isfinite(value) && a >= 1e-6f && a < 1e15f);
    const auto r = plain ? std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed)
                         : std::to_chars(buf, buf + sizeof buf, value);
    return QString::fromLatin1(buf, r.ptr - buf).toUpper();
}

QString GetGeneratorId(const QStringList &fields, qint16 Index,
                       const std::function<QString(const QString &column)> &generatorIdOf) {
    QStringList generators;
    for (const QString &f : fields) {
        if (f == QLatin1String("id") || f.startsWith(QLatin1String("Range_")))
            continue;
        const QString id = generatorIdOf(f);
        if (!id.isEmpty())
            generators << id;
    }
    if (Index == 0)
        return generators.size() == 1 ? QString() : generators.value(0);
    return generators.size() == 1 ? generators.first() : generators.value(1);
}

QString GetStringArrayValue(const QString &List, qint32 Index, const QString &Separator) {
    const QString list = UtiLib::TrimBlanks(List);
    if (list.isEmpty() || Index < 1 || Separator.isEmpty())
        return QString();
    const QStringList items = list.split(Separator);
    if (Index > items.size())
        return QString();
    return SingleText(UtiLib::XValEng(items.at(Index - 1)));
}

float GetNextTopValue(const QString &List, qint32 &Index, bool repeatValues, const LevelBoxes &top,
                      TopCycleState &state, QString *stepBoxText) {
    if (repeatValues) {
        ++Index;
        const QString item = GetStringArrayValue(List, Index, QStringLiteral(" "));
        if (item.isEmpty())
            Index = 0;
        return UtiLib::XValEng(item);
    }
    ++Index;
    state.TopStart = UtiLib::XValEng(top.start);
    state.TopFinish = UtiLib::XValEng(top.finish);
    state.TopCurrent = RoundValue(double(state.TopStart) + double(state.TopStep) * double(Index - 1));
    const float sign = LevelSign(state.TopStart, state.TopFinish);
    float s = UtiLib::XValEng(top.step);
    if (s == 0)
        s = state.TopFinish - state.TopStart;
    state.TopStep = RoundValue(double(sign) * std::fabs(double(s)));
    if (stepBoxText)
        *stepBoxText = SingleText(state.TopStep);
    // The finish itself is still a value; a level without a step (start equal
    // to finish, step box 0) never passes it.
    if (RoundValue(double(sign) * state.TopCurrent) > RoundValue(double(sign) * state.TopFinish))
        Index = 0;
    return UtiLib::XValEng(SingleText(state.TopCurrent));
}

namespace {
qint64 saturatedCount(double n) {
    if (!(n < 9.0e18))  // infinite and NaN too
        return std::numeric_limits<qint64>::max();
    return std::max<qint64>(1, qint64(kx::roundHalfEven(n)));
}
} // namespace

qint64 CountCyclePoints(const LevelBoxes &level) {
    const float start = UtiLib::XValEng(level.start);
    const float finish = UtiLib::XValEng(level.finish);
    const float step = UtiLib::XValEng(level.step);
    if (step == 0)
        return 2;
    // In singles, as the boxes hold them: 1 / 0.4 is 2.5 there, and 3.5 points
    // round to 4.
    const float n = std::fabs(start - finish) / std::fabs(step) + 1.0f;
    return saturatedCount(double(n));
}

qint64 CountTopValues(const QString &List, bool repeatValues, const LevelBoxes &top) {
    if (!repeatValues)
        return CountCyclePoints(top);
    if (UtiLib::TrimBlanks(List).isEmpty())
        return 1;
    // The first value counts whatever it reads; the rest up to the first that
    // reads 0 (or is missing), as the outer values come one after another.
    const QStringList items = UtiLib::TrimBlanks(List).split(QLatin1Char(' '));
    qint64 n = 1;
    while (n < items.size() && UtiLib::XValEng(items.at(n)) != 0)
        ++n;
    return n;
}

QString FormatDuration(double days) {
    if (!std::isfinite(days))
        return QStringLiteral("00:00:00");
    // A date's time of day is the fraction's size, rounded to the second.
    const double fraction = std::fabs(days - std::trunc(days));
    const qint64 seconds = qint64(std::llround(fraction * 86400.0)) % 86400;
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

} // namespace SweepLevels
