// The values a sweep steps through, as tables: outer values from the repeat
// list and from the top cycle's boxes, point counts, generator columns and the
// duration text.
#include "kxTestFixture.h"

#include "sweeper/SweepLevels.h"

#include <QSet>
#include <limits>
#include <vector>

using namespace SweepLevels;

namespace {

// Every outer value a sweep would get, with the position after each call, until
// the position returns to 0 (at most limit calls); the value that comes with
// position 0 is no outer value.
struct TopRun {
    std::vector<float> values;
    std::vector<int> positions;
    QString stepBox;
};

TopRun runTop(const QString &list, bool repeat, const LevelBoxes &top, int limit = 20) {
    TopRun run;
    TopCycleState state;
    qint32 index = 0;
    for (int i = 0; i < limit; ++i) {
        const float v = GetNextTopValue(list, index, repeat, top, state, &run.stepBox);
        if (index != 0)
            run.values.push_back(v);
        run.positions.push_back(index);
        if (index == 0)
            break;
    }
    return run;
}

} // namespace

TEST(SweepLevels, ListItems) {
    struct Case { const char *list; int index; const char *want; };
    const Case cases[] = {
        {"1 2 3", 1, "1"},
        {"1 2 3", 3, "3"},
        {"1 2 3", 4, ""},
        {"  1 2 3  ", 1, "1"},        // the list is trimmed first
        {"1  3", 2, "0"},             // two blanks enclose an empty item
        {"1  3", 3, "3"},
        {"1 volt 3", 2, "0"},         // a word is no number
        {"1k 2m", 1, "1000"},
        {"1k 2m", 2, "0.002"},
        {"1,5", 1, "1.5"},
        {"", 1, ""},
        {"   ", 1, ""},
        {"1 2", 0, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(GetStringArrayValue(QString::fromUtf8(c.list), c.index, QStringLiteral(" ")),
                  QString::fromUtf8(c.want))
            << c.list << " #" << c.index;
}

TEST(SweepLevels, RepeatListOuterValues) {
    struct Case { const char *list; std::vector<float> values; std::vector<int> positions; };
    const Case cases[] = {
        {"1 2 3", {1, 2, 3}, {1, 2, 3, 0}},
        {"1  3", {1, 0, 3}, {1, 2, 3, 0}},     // the empty item is an outer value 0
        {"1 volt", {1, 0}, {1, 2, 0}},
        {"", {}, {0}},
    };
    for (const Case &c : cases) {
        const TopRun run = runTop(QString::fromUtf8(c.list), true, {});
        EXPECT_EQ(run.values, c.values) << c.list;
        EXPECT_EQ(run.positions, c.positions) << c.list;
    }
}

TEST(SweepLevels, TopCycleOuterValues) {
    struct Case { LevelBoxes top; std::vector<float> values; const char *stepBox; };
    const Case cases[] = {
        {{"0", "0.5", "1"}, {0, 0.5f, 1}, "0.5"},          // the finish itself is a value
        {{"1", "0.5", "0"}, {1, 0.5f, 0}, "-0.5"},         // falling: the box gets the sign
        {{"1", "-0.5", "0"}, {1, 0.5f, 0}, "-0.5"},
        {{"0", "-0.5", "1"}, {0, 0.5f, 1}, "0.5"},         // the box's sign is not used
        {{"0", "0", "1"}, {0, 1}, "1"},                    // step 0: start and finish
        {{"0", "0.3", "1"}, {0, 0.3f, 0.6f, 0.9f}, "0.3"},
        {{"1m", "1m", "3m"}, {0.001f, 0.002f, 0.003f}, "0.001"},
        {{"5", "2", "5"}, {5}, "2"},                       // start = finish with a step: one value
    };
    for (const Case &c : cases) {
        const TopRun run = runTop(QString(), false, c.top);
        ASSERT_EQ(run.values.size(), c.values.size()) << c.top.start.toStdString() << ".." << c.top.finish.toStdString();
        for (size_t i = 0; i < c.values.size(); ++i)
            EXPECT_FLOAT_EQ(run.values[i], c.values[i]) << c.top.start.toStdString() << " #" << i;
        EXPECT_EQ(run.positions.back(), 0);
        EXPECT_EQ(run.stepBox, QString::fromUtf8(c.stepBox));
    }
}

// Start equal to finish with a step box that reads 0: the position never
// returns to 0, and every value is the start.
TEST(SweepLevels, TopCycleWithoutAStepNeverEnds) {
    struct Case { LevelBoxes top; float value; };
    for (const Case &c : {Case{{"5", "0", "5"}, 5}, Case{{"-2m", "", "-2m"}, -0.002f}}) {
        const TopRun run = runTop(QString(), false, c.top, 50);
        ASSERT_EQ(run.values.size(), 50u) << c.top.start.toStdString();
        for (float v : run.values)
            EXPECT_FLOAT_EQ(v, c.value);
        EXPECT_EQ(run.positions.back(), 50);
        EXPECT_EQ(run.stepBox, "0");
    }
}

TEST(SweepLevels, PointCounts) {
    struct Case { LevelBoxes level; qint64 want; };
    const Case cases[] = {
        {{"0", "0.5", "1"}, 3},
        {{"1", "0.5", "0"}, 3},
        {{"0", "0", "1"}, 2},        // step box 0: start and finish
        {{"0", "0.4", "1"}, 4},      // 3.5 rounds to the even 4 (the level measures 3)
        {{"0", "0.2", "1"}, 6},
        {{"7", "0", "7"}, 2},        // step box 0, whatever start and finish are
        {{"7", "3", "7"}, 1},        // start = finish with a step: one point
        {{"x", "", "y"}, 2},
        {{"0", "1a", "1G"}, std::numeric_limits<qint64>::max()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CountCyclePoints(c.level), c.want) << c.level.start.toStdString() << "/" << c.level.step.toStdString()
                                                     << "/" << c.level.finish.toStdString();
}

TEST(SweepLevels, OuterValueCounts) {
    struct Case { const char *list; bool repeat; LevelBoxes top; qint64 want; };
    const Case cases[] = {
        {"1 2 3", true, {}, 3},
        {"1 0 5 6", true, {}, 1},      // counting stops at the first value 0
        {"0 2", true, {}, 2},          // the first counts whatever it reads
        {"1  3", true, {}, 1},
        {"   ", true, {}, 1},
        {"", true, {}, 1},
        {"1 2 3", false, {"0", "0.25", "1"}, 5},
        {"", false, {"2", "0", "2"}, 2},
        {"", false, {"2", "1", "2"}, 1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CountTopValues(QString::fromUtf8(c.list), c.repeat, c.top), c.want) << c.list;
}

TEST(SweepLevels, GeneratorColumns) {
    const QSet<QString> generators{QStringLiteral("G1"), QStringLiteral("G2"), QStringLiteral("G3")};
    auto idOf = [&](const QString &column) { return generators.contains(column) ? column : QString(); };
    struct Case { QStringList fields; const char *top, *inner; };
    const Case cases[] = {
        {{"id", "M1", "G1", "M2"}, "", "G1"},
        {{"id", "G2", "M1", "G1"}, "G2", "G1"},
        {{"id", "G1", "Range_G1", "G2", "G3"}, "G1", "G2"},
        {{"id", "M1", "M2"}, "", ""},
        {{"id"}, "", ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(GetGeneratorId(c.fields, 0, idOf), QString::fromUtf8(c.top)) << c.fields.join(',').toStdString();
        EXPECT_EQ(GetGeneratorId(c.fields, 1, idOf), QString::fromUtf8(c.inner)) << c.fields.join(',').toStdString();
    }
    // "Range_" columns and "id" are never looked up in the rack.
    QStringList asked;
    GetGeneratorId({"id", "G1", "Range_G1"}, 1, [&](const QString &c) { asked << c; return idOf(c); });
    EXPECT_EQ(asked, QStringList{"G1"});
}

TEST(SweepLevels, DurationText) {
    struct Case { double days; const char *want; };
    const Case cases[] = {
        {1 + 2 / 24.0 + 3 / 1440.0 + 4 / 86400.0, "02:03:04"},   // the day is dropped
        {0, "00:00:00"},
        {0.5, "12:00:00"},
        {59.6 / 86400.0, "00:01:00"},                           // rounded to the second
        {1 - 0.2 / 86400.0, "00:00:00"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FormatDuration(c.days), QString::fromUtf8(c.want)) << c.days;
}

TEST(SweepLevels, ValueTexts) {
    struct Case { float v; const char *want; };
    const Case cases[] = {
        {0, "0"}, {0.5f, "0.5"}, {-0.5f, "-0.5"}, {1000, "1000"}, {0.3f, "0.3"},
        {1.2346f, "1.2346"}, {1e-3f, "0.001"}, {1e20f, "1E+20"}, {1e-9f, "1E-09"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SingleText(c.v), QString::fromUtf8(c.want)) << c.v;
}
