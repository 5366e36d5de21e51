// Reading the meters and judging their range violations: which points become
// rows, how the sweep goes on, what is logged; a failed reading or a row that
// cannot be stored; violations at the last point of an inner level.
#include "SweepTestSupport.h"
#include "kxConsoleLines.h"
#include "kxLocales.h"

#include <QLocale>

using namespace sweeptest;

namespace {

// The tests judge points in two ways. Some call ReadMeasurements() directly, so a single point is
// evaluated without any timer. Others call Run() and let the engine go until it is idle, to see
// where the sweep goes next. In both, the lambda in instruments->reading makes up the meter
// values: against the band 0..1 of M, 5.0 is a violation and 0.5 is not. Results are taken from
// the stored rows, the next status, the set calls and the console lines.
class RangeEvaluation : public EngineTest {
protected:
    // The console lines are cleared after the log is switched on, so sweepLog() sees nothing left
    // from an earlier test.
    void SetUp() override {
        EngineTest::SetUp();
        kx::logConsole().setLogEnabled(true);
        kx::test::clearConsoleLines();
    }
    // The log is switched off and its window unloaded, and pending events are run, while the base
    // fixture still stands.
    void TearDown() override {
        kx::logConsole().setLogEnabled(false);
        kx::logConsole().unloadWindow();
        processEvents();
        EngineTest::TearDown();
    }
    // Gi and the meter M, whose range "band" (0..1) carries the severity.
    clsDevice *meter(enumRangeSeverity severity) {
        // M is added once and reused, so a test can call this again in mid-course just to change
        // the severity.
        clsDevice *m = rack.Exists("M") ? rack.Item("M") : add("M");
        m->setEnableOutOfRangeMessage(true);
        // The old band must go before the new one comes, or two ranges with different severities
        // would judge the same reading. Any range found on M is taken to be "band".
        if (m->Ranges()->Count())
            m->Ranges()->Remove("band");
        m->Ranges()->Add("band", "outside 0..1", severity, 0, 1, false);
        return m;
    }
    // M's column and its range column, with only the points out of its band recorded.
    void recordOutOfRangeOnly(enumRangeSeverity severity) {
        meter(severity);
        results->AddResultColumn("M");
        // The option has to be set before AddRangeColumns(), which adds nothing while range
        // recording is off.
        panel.options[swpopt_OutOfRangeOnly] = true;
        results->AddRangeColumns();
    }
    // Every meter reads inside the band but at the nth reading of each.
    void outOfBandAt(int nth) {
        // The count n runs per device from 1 and goes on over all points and outer values until
        // instruments->reads is cleared. So nth = 2 hits the second point only once, even if the
        // inner sweep starts again.
        instruments->reading = [nth](const QString &, int n) { return n == nth ? 5.0 : 0.5; };
    }
    // The pattern ends with a space after "of", so lines that start with "Sweeper:" are not
    // counted.
    QStringList sweepLog() const { return kx::test::consoleLines().filter(QRegularExpression("^Sweep of ")); }
    // The reading 0.5 as the results store it: in the user's locale.
    static QString half() { return QLocale().toString(0.5); }
};

} // namespace

// Runs four option sets with four violation states, each without and with a manual skip: 32 cases,
// each with one direct call of ReadMeasurements().
TEST_F(RangeEvaluation, OptionsSeveritiesAndManualSkip) {
    columns({{"Gi", mod_GeneratorV}});
    meter(rangeseverity_RegisterAndContinue);
    results->AddResultColumn("M");
    // The start box holds 1.5 while Gi last stood at 3, which tells the two sources of the log
    // text apart: a skip names the present value 3, an abort the start value 1.5.
    panel.start[1] = "1.5";
    enum Options { Off, Opt0, Opt1, Opt1And2 };
    struct Want { bool row; enumSweepStatus next; const char *log; };
    // By severity (-1: no violation), without and with the manual skip.
    const Want recording[4][2] = {
        {{false, swp_RunMeasurement, nullptr}, {true, swp_NextSweep, "Sweep of Gi manually skipped at 3"}},
        {{true, swp_RunMeasurement, nullptr}, {true, swp_RunMeasurement, nullptr}},
        {{true, swp_NextSweep, "Sweep of Gi skipped at 3"}, {true, swp_NextSweep, "Sweep of Gi skipped at 3"}},
        {{true, swp_Finished, "Sweep of Gi aborted at 1.5"}, {true, swp_Finished, "Sweep of Gi aborted at 1.5"}},
    };
    for (int options : {Off, Opt0, Opt1, Opt1And2}) {
        panel.options[swpopt_OutOfRangeOnly] = options == Opt0;
        panel.options[swpopt_LastInRangeOnly] = options == Opt1 || options == Opt1And2;
        // Both sets with LastInRangeOnly share one table of expected results: at a single point,
        // RecordAtLeastLast changes nothing.
        panel.options[swpopt_RecordAtLeastLast] = options == Opt1And2;
        if (options == Off)
            results->DropRangeColumns();
        else
            results->AddRangeColumns();
        for (int severity = -1; severity <= 2; ++severity) {
            for (bool skip : {false, true}) {
                const std::string what = "options " + std::to_string(options) + " severity " +
                                         std::to_string(severity) + (skip ? " skip" : "");
                results->ClearResults();
                kx::test::clearConsoleLines();
                // Without a violation the band of the previous case stays on M. Its severity does
                // not matter then, because the reading 0.5 lies inside it.
                if (severity >= 0)
                    meter(enumRangeSeverity(severity));
                instruments->reading = [&](const QString &, int) { return severity >= 0 ? 5.0 : 0.5; };
                instruments->last["Gi"] = "3";
                // The previous point gets values unlike the present ones, 2 and 0.25 against 3 and
                // 5 or 0.5, so the stored row shows which of the two points it came from.
                engine->PreviousReadings = SweepReadings();
                engine->PreviousReadings.columns = {"Gi", "M"};
                engine->PreviousReadings.values = {{"Gi", "2"}, {"M", "0.25"}};
                if (skip)
                    engine->RequestManualSkip();

                enumSweepStatus next = swp_RunMeasurement;
                const QString answer = engine->ReadMeasurements(next, QString(), "Gi");
                // With both recording options off, every point is stored and the sweep goes on,
                // whatever the reading or the skip request says.
                const Want want = options == Off ? Want{true, swp_RunMeasurement, nullptr} : recording[severity + 1][skip];
                EXPECT_EQ(rows().size(), want.row ? 1 : 0) << what;
                EXPECT_EQ(next, want.next) << what;
                EXPECT_EQ(sweepLog(), want.log ? QStringList{want.log} : QStringList()) << what;
                // The request is used up by this one point in all cases, also where it had no
                // effect. Left standing, it would skip at a later point.
                EXPECT_FALSE(engine->ManualSkipRequest) << what;
                const QString reading = severity >= 0 ? "5" : half();
                const QString range = severity >= 0 ? "outside 0..1" : "";
                // The answer is the number of rows stored, a colon, and the readings in turn. With
                // range columns, each device is followed by its range text: severity 1 under
                // option 0 gives "1:3;;5;outside 0..1;", where the empty place is the range of Gi.
                const QString readings = options == Off ? "3;" + reading + ";" : "3;;" + reading + ";" + range + ";";
                EXPECT_EQ(answer, (want.row ? "1:" : "0:") + readings) << what;
                if (!want.row)
                    continue;
                // The device columns of option 1 hold the previous point's readings;
                // the Range_ columns, at the end of the table, this point's.
                const QStringList values = options >= Opt1 ? QStringList{"2", "0.25"} : QStringList{"3", reading};
                // In the table the range columns stand behind all the devices, unlike in the
                // answer. A violation under option 1 gives 2, 0.25, an empty Range_Gi and "outside
                // 0..1".
                EXPECT_EQ(rows().first(), options == Off ? values : (values + QStringList{"", range})) << what;
            }
        }
    }
    EXPECT_EQ(prompter.count(Asked::MsgBox), 0);
}

TEST_F(RangeEvaluation, ViolationsOfSeveralMetersGiveTheHighestSeverity) {
    columns({{"Gi", mod_GeneratorV}});
    meter(rangeseverity_RegisterAndContinue);
    results->AddResultColumn("M");
    add("M2")->setEnableOutOfRangeMessage(true);
    // This range runs from 1 to 10, so 5.0 is good for M2 but bad for M, and 0.5 the other way
    // round.
    rack.Item("M2")->Ranges()->Add("low", "below 1", rangeseverity_RegisterAndNextSweep, 1, 10, false);
    results->AddResultColumn("M2");
    panel.options[swpopt_OutOfRangeOnly] = true;
    results->AddRangeColumns();
    instruments->reading = [](const QString &, int) { return 5.0; };  // M out of its band, M2 inside
    enumSweepStatus next = swp_RunMeasurement;
    engine->ReadMeasurements(next, QString(), "Gi");
    EXPECT_EQ(next, swp_RunMeasurement);
    // Now both meters violate: M asks to continue, M2 asks for the next sweep. The stronger demand
    // wins although M comes first in the table.
    instruments->reading = [](const QString &id, int) { return id == "M" ? 5.0 : 0.5; };
    engine->ReadMeasurements(next, QString(), "Gi");
    EXPECT_EQ(next, swp_NextSweep);
    // Gi was never set, so its value is empty. Both range texts are kept, not only the one that
    // decided how the sweep goes on.
    EXPECT_EQ(rows().last(), (QStringList{"", "5", half(), "", "outside 0..1", "below 1"}));
}

// A reading is stored as the user's locale writes it, and its range is judged
// by its value in every locale.
TEST_F(RangeEvaluation, ReadingsAreStoredInTheUsersLocale) {
    columns({{"Gi", mod_GeneratorV}});
    meter(rangeseverity_RegisterAndContinue);
    results->AddResultColumn("M");
    panel.options[swpopt_OutOfRangeOnly] = true;
    results->AddRangeColumns();
    instruments->last["Gi"] = "3";
    struct Case { QLocale locale; const char *inBand, *outOfBand; };
    const Case cases[] = {
        {QLocale::c(), "0.5", "1.234"},
        {QLocale(QLocale::German, QLocale::Germany), "0,5", "1,234"},
        {QLocale(QLocale::French, QLocale::France), "0,5", "1,234"},
    };
    for (const Case &c : cases) {
        // The locale is held by this object for one pass of the loop, and the band is entered anew
        // while it holds.
        const kx::test::UserLocale user(c.locale);
        meter(rangeseverity_RegisterAndContinue);
        results->ClearResults();
        instruments->reading = [](const QString &, int) { return 0.5; };
        enumSweepStatus next = swp_RunMeasurement;
        // A point inside the band stores no row, yet its reading is still in the answer: in the
        // German case "0:3;;0,5;;".
        EXPECT_EQ(engine->ReadMeasurements(next, QString(), "Gi"), QStringLiteral("0:3;;") + c.inBand + ";;")
            << c.locale.name().toStdString();
        EXPECT_TRUE(rows().isEmpty()) << c.locale.name().toStdString();
        instruments->reading = [](const QString &, int) { return 1.234; };
        EXPECT_EQ(engine->ReadMeasurements(next, QString(), "Gi"),
                  QStringLiteral("1:3;;") + c.outOfBand + ";outside 0..1;")
            << c.locale.name().toStdString();
        EXPECT_EQ(rows(), (QList<QStringList>{{"3", c.outOfBand, "", "outside 0..1"}})) << c.locale.name().toStdString();
    }
}

// The failed meter leaves an empty place in the answer and in the row. Were it left out, the
// reading of M2 would slip into the column of M.
TEST_F(RangeEvaluation, FailedReadingKeepsItsOwnPlace) {
    columns({{"Gi", mod_GeneratorV}, {"M", mod_Voltmeter}, {"M2", mod_Voltmeter}});
    instruments->failing << "M";
    instruments->last["Gi"] = "0";
    enumSweepStatus next = swp_RunMeasurement;
    EXPECT_EQ(engine->ReadMeasurements(next, QString(), "Gi"), "1:0;;M2#1;");
    EXPECT_EQ(rows(), (QList<QStringList>{{"0", "", "M2#1"}}));
    ASSERT_EQ(prompter.count(Asked::MsgBox), 1);
    // The box gives the error and the readings collected before it, here only the 0 of Gi.
    EXPECT_EQ(prompter.last()->prompt, "1002:no reply\nReadMeasurements()->0;");
}

TEST_F(RangeEvaluation, RowThatCannotBeStoredIsReportedAndNotCounted) {
    columns({{"Gi", mod_GeneratorV}, {"M", mod_Voltmeter}});
    inner("0", "1", "0");
    // Clearing the table is a write too. It would run into the lock at the start, before the point
    // under test is measured.
    panel.checks[SweepPanel::ClearBeforeStart] = false;
    QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "blocking-writer");
    other.setDatabaseName(db->FileSpec());
    ASSERT_TRUE(other.open());
    {
        QSqlQuery lock(other);
        // BEGIN IMMEDIATE takes SQLite's write lock at once, without writing anything. The engine
        // can still read the file, but its insert fails as busy with code 5.
        ASSERT_TRUE(lock.exec("BEGIN IMMEDIATE"));
        kx::test::clearConsoleLines();
        engine->Run();
        ASSERT_TRUE(runUntilIdle());
        // The status line gives the readings that did not reach the table, so the operator still
        // sees them, and it must appear exactly once for the one point.
        EXPECT_TRUE(panel.statuses.filter(QRegularExpression("^!Not recorded \\(5: .*\\)\\. Meters read: 0;M#1;$"))
                        .size() == 1)
            << panel.statuses.join('|').toStdString();
        EXPECT_EQ(kx::test::consoleLines().filter("Sweeper: point not recorded").size(), 1);
        lock.exec("ROLLBACK");
    }
    other.close();
    // The query ended with its block, and the last handle is let go here. Qt requires both before
    // removeDatabase(), since it complains about a connection still in use.
    other = QSqlDatabase();
    QSqlDatabase::removeDatabase("blocking-writer");
    EXPECT_TRUE(rows().isEmpty());
    // A row that cannot be stored does not cancel the sweep.
    EXPECT_EQ(panel.statuses.last(), "Finished.");
}

TEST_F(RangeEvaluation, AtLeastTheLastPointOfEachInnerSweep) {
    columns({{"Gi", mod_GeneratorV}});
    recordOutOfRangeOnly(rangeseverity_RegisterAndContinue);
    panel.options[swpopt_RecordAtLeastLast] = true;
    inner("0", "1", "2");
    // The points are 0, 1 and 2. The second reading is out of the band and recorded for that; the
    // third is good and recorded only as the last of its inner sweep; the first gives no row.
    outOfBandAt(2);
    engine->Run();
    ASSERT_TRUE(runUntilIdle());
    EXPECT_EQ(rows(), (QList<QStringList>{{"1", "5", "", "outside 0..1"}, {"2", half(), "", ""}}));
}

TEST_F(RangeEvaluation, AbortAtTheLastInnerPointEndsTheSweep) {
    columns({{"Gt", mod_GeneratorV}, {"Gi", mod_GeneratorV}});
    recordOutOfRangeOnly(rangeseverity_RegisterAndAbortSweep);
    panel.repeatList = "1 2";
    inner("0", "1", "1");
    // With two points per inner sweep, the second reading falls on the last one, where the level
    // would end anyway. The abort must still win over the step to outer value 2.
    outOfBandAt(2);
    engine->Run();
    ASSERT_TRUE(runUntilIdle());
    // Gt=2 is never set. The last call puts the inner generator back at its start value.
    EXPECT_EQ(instruments->setCalls(), (QStringList{"set Gt=1", "set Gi=0", "set Gi=1", "set Gi=0"}));
    EXPECT_EQ(rows().size(), 1);
    EXPECT_EQ(instruments->reports, (QList<enumSweepStatus>{swp_Start, swp_Finished}));
    EXPECT_EQ(panel.statuses.last(), "Finished.");
}

TEST_F(RangeEvaluation, SkipInASweepWithoutOuterLevel) {
    columns({{"Gi", mod_GeneratorV}});
    recordOutOfRangeOnly(rangeseverity_RegisterAndNextSweep);
    inner("0", "1", "2");
    // In the middle: the inner sweep starts again from its start value.
    outOfBandAt(2);
    // Readings 1 and 2 belong to the values 0 and 1. The skip restarts at 0, and readings 3 to 5
    // are good, so the second pass reaches 2.
    engine->Run();
    ASSERT_TRUE(runUntilIdle());
    EXPECT_EQ(instruments->setCalls(),
              (QStringList{"set Gi=0", "set Gi=1", "set Gi=0", "set Gi=1", "set Gi=2"}));
    // At the last point: the level ends, and with it the sweep.
    instruments->calls.clear();
    // The count starts at 1 again, so the third reading falls on the value 2, the last point.
    instruments->reads.clear();
    outOfBandAt(3);
    engine->Run();
    ASSERT_TRUE(runUntilIdle());
    EXPECT_EQ(instruments->setCalls(), (QStringList{"set Gi=0", "set Gi=1", "set Gi=2"}));
    EXPECT_EQ(panel.statuses.last(), "Finished.");
}

// An inner level without a step (start equal to finish, step box 0) measures its
// point until the range evaluation skips to the next outer value or aborts.
TEST_F(RangeEvaluation, LevelWithoutAStepEndsBySkipOrAbort) {
    columns({{"Gt", mod_GeneratorV}, {"Gi", mod_GeneratorV}});
    recordOutOfRangeOnly(rangeseverity_RegisterAndNextSweep);
    panel.repeatList = "1 2";
    inner("3", "0", "3");
    // Every second reading is out of the band, so each outer value gets two points: readings 1 and
    // 2 for Gt=1, readings 3 and 4 for Gt=2.
    instruments->reading = [](const QString &, int n) { return n % 2 == 0 ? 5.0 : 0.5; };
    engine->Run();
    ASSERT_TRUE(runUntilIdle());
    EXPECT_EQ(instruments->setCalls(),
              (QStringList{"set Gt=1", "set Gi=3", "set Gi=3", "set Gt=2", "set Gi=3", "set Gi=3"}));
    EXPECT_EQ(panel.statuses.last(), "Finished.");

    instruments->calls.clear();
    instruments->reads.clear();
    meter(rangeseverity_RegisterAndAbortSweep);
    outOfBandAt(3);
    engine->Run();
    ASSERT_TRUE(runUntilIdle());
    // Three points, then the inner generator back at its start.
    EXPECT_EQ(instruments->setCalls(), (QStringList{"set Gt=1", "set Gi=3", "set Gi=3", "set Gi=3", "set Gi=3"}));
    // Gi is set four times but read at three points only: the fourth call is the return to the
    // start value, which is not measured.
    EXPECT_EQ(instruments->reads["M"], 3);
    EXPECT_EQ(panel.statuses.last(), "Finished.");
}
