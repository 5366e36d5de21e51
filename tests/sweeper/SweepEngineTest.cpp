// The sweep engine on the virtual clock against rack devices: how a sweep
// starts, ends and is cancelled, and what stops it before it measures.
#include "SweepTestSupport.h"

#include <QLineEdit>

using namespace sweeptest;

// The sweeps on the virtual clock are started with Run() and then driven by runUntilIdle() or
// runUntil(), which let the engine's timer tick without real waiting. What happened is read
// afterwards from the set and read calls of the instruments, the status reports to them, the texts
// on the panel and the rows. Here the sweep must end before the first point, because a column has
// no device.
TEST_F(EngineTest, ColumnOfADeviceThatLeftTheRackCancelsAtTheStart) {
    add("M1");
    results->AddResultColumn("M1");
    // A column can outlive its device: it belongs to the results table, not to the rack.
    results->AddResultColumn("gone");
    engine->Run();
    ASSERT_TRUE(runUntilIdle());
    ASSERT_EQ(prompter.count(Asked::MsgBox), 1);
    EXPECT_EQ(prompter.last()->prompt, "5:Device gone\r\ndoesn't exist");
    EXPECT_EQ(prompter.last()->title, "frmSweeper");
    // The start fails through the cancel path, so the panel is released as after a stop by the
    // operator.
    EXPECT_EQ(panel.statuses.last(), "Canceled.");
    EXPECT_EQ(panel.pointer, 1);
}

TEST_F(EngineTest, OuterValuesWithoutATopGeneratorCancel) {
    add("G1", mod_GeneratorV);
    add("M1");
    results->AddResultColumn("G1");
    results->AddResultColumn("M1");
    panel.checks[SweepPanel::SingleSweep] = false;  // outer values from the top boxes
    panel.delayNextSweep = "0";                      // a gap of 0 would stop the timer for good
    engine->Run();
    ASSERT_TRUE(runUntilIdle());
    ASSERT_EQ(prompter.count(Asked::MsgBox), 1);
    // G1 is in the rack but was not chosen as the top generator, so the outer values have nowhere
    // to go. The sweep ends before any row is written.
    EXPECT_EQ(prompter.last()->prompt, "Target for repeater values not defined.");
    EXPECT_EQ(prompter.last()->title, "frmSweeper");
    EXPECT_TRUE(rows().isEmpty());
}

TEST_F(EngineTest, StopWhileIdleGoesThroughCanceled) {
    // Even without a sweep the request goes the whole way: the devices are told of the cancel and
    // must report ready before the engine rests.
    engine->Stop();
    EXPECT_EQ(panel.statuses.last(), "!Cancel request - finishing cycle");
    EXPECT_EQ(panel.runHalt.last(), (QList<bool>{true, false, false}));
    ASSERT_TRUE(runUntilIdle());
    EXPECT_EQ(panel.statuses.mid(1), (QStringList{"Waiting for status report response from devices", "Devices Ready",
                                                  "Canceled."}));
    // The flag is taken back at the end. Left set, it would cancel the next sweep as soon as it
    // started.
    EXPECT_FALSE(engine->CancelRequest);
}

TEST_F(EngineTest, TickPeriodsAreClamped) {
    struct Case { double ms; int want; };
    // The result stays within 1 to 65535. Zero and negative periods become 1, since a period of 0
    // would stop the timer for good. NAN needs care of its own, because it compares false with
    // both limits.
    const Case cases[] = {{0, 1}, {-5, 1}, {0.4, 1}, {2.5, 2}, {100, 100}, {65535, 65535}, {1e9, 65535}, {NAN, 1}};
    for (const Case &c : cases)
        EXPECT_EQ(clsSweepEngine::ClampPeriodMs(c.ms), c.want) << c.ms;
}

// ---- Whole sweeps --------------------------------------------------------------------------------

TEST_F(EngineTest, TwoOuterValuesTimesThreePoints) {
    columns({{"Gt", mod_GeneratorV}, {"Gi", mod_GeneratorV}, {"M", mod_Voltmeter}});
    panel.repeatList = "1 2";
    inner("0", "0.5", "1");
    engine->Run();
    ASSERT_TRUE(runUntilIdle());
    // A point takes two ticks: one to measure after the settle delay and one to set the next
    // value. Each entry is the status and the timer period set for it.
    const QStringList point = {"RunMeasurement@200", "RunGenerate@100"};
    QStringList want = {"Start@100", "NextSweep@100"};
    for (int outer = 0; outer < 2; ++outer) {
        want << "StartSweep@1" << "RunGenerate@1";
        for (int i = 0; i < 3; ++i)
            want << point;
        // After the last point of an inner sweep there is no next value to set, so the tick leads
        // to the next outer value instead.
        want.last() = "NextSweep@100";
    }
    want << "Finished@1" << "Idle@off";
    EXPECT_EQ(ticks, want);
    EXPECT_EQ(instruments->setCalls(), (QStringList{"set Gt=1", "set Gi=0", "set Gi=0.5", "set Gi=1", "set Gt=2",
                                                    "set Gi=0", "set Gi=0.5", "set Gi=1"}));
    // The first two calls set Gt and Gi. Then the meter is started before anything is read, and
    // the devices are read in the order of the columns, the generators included.
    EXPECT_EQ(instruments->calls.mid(2, 4), (QStringList{"start M", "read Gt", "read Gi", "read M"}));
    EXPECT_EQ(rows(), (QList<QStringList>{{"1", "0", "M#1"},
                                          {"1", "0.5", "M#2"},
                                          {"1", "1", "M#3"},
                                          {"2", "0", "M#4"},
                                          {"2", "0.5", "M#5"},
                                          {"2", "1", "M#6"}}));
    EXPECT_EQ(instruments->reports, (QList<enumSweepStatus>{swp_Start, swp_Finished}));
    EXPECT_EQ(panel.statuses.last(), "Finished.");
    EXPECT_EQ(panel.finishTimeLabel, "Finished at");
    EXPECT_EQ(panel.runHalt.last(), (QList<bool>{true, false, false}));
    // Two outer values with three points each make the 6, and all were measured, so the progress
    // ends at exactly 1.
    EXPECT_EQ(engine->TotalPoints, 6);
    EXPECT_FLOAT_EQ(engine->SweepProgress, 1.0f);
    EXPECT_EQ(prompter.count(Asked::MsgBox), 0);
}

TEST_F(EngineTest, DirectionComesFromStartAndFinish) {
    columns({{"Gi", mod_GeneratorV}, {"M", mod_Voltmeter}});
    struct Case { const char *start, *step, *finish; QStringList sets; const char *stepBox; };
    // The sign of the step is taken from start and finish, whatever was typed: from 1 to 0 the
    // step 0.5 becomes -0.5, and -0.5 stays as it is. A step of 0 becomes the whole distance, here
    // 1. With "1k" to "2k" and 500, the values are 1000, 1500 and 2000.
    const Case cases[] = {
        {"1", "0.5", "0", {"set Gi=1", "set Gi=0.5", "set Gi=0"}, "-0.5"},
        {"1", "-0.5", "0", {"set Gi=1", "set Gi=0.5", "set Gi=0"}, "-0.5"},
        {"0", "0", "1", {"set Gi=0", "set Gi=1"}, "1"},      // no step: start and finish
        {"2", "5", "2", {"set Gi=2"}, "5"},                   // start = finish with a step: one point
        {"1k", "500", "2k", {"set Gi=1000", "set Gi=1500", "set Gi=2000"}, "500"},
    };
    for (const Case &c : cases) {
        instruments->calls.clear();
        inner(c.start, c.step, c.finish);
        engine->Run();
        ASSERT_TRUE(runUntilIdle()) << c.start << c.step << c.finish;
        EXPECT_EQ(instruments->setCalls(), c.sets) << c.start << " " << c.step << " " << c.finish;
        // The corrected step is written back into the box, so the operator sees the one really
        // used. With start equal to finish there is no direction, and the 5 stays.
        EXPECT_EQ(panel.step[1], c.stepBox) << c.start << " " << c.step << " " << c.finish;
        EXPECT_EQ(rows().size(), c.sets.size());
        EXPECT_EQ(panel.statuses.last(), "Finished.");
    }
}

// A level without a step (start equal to finish, step box 0) never passes its
// finish: the same point is measured again until the operator stops the sweep
// or the range evaluation skips or aborts it; with a step it has one point.
TEST_F(EngineTest, InnerLevelWithoutAStepRunsUntilStopped) {
    columns({{"Gi", mod_GeneratorV}, {"M", mod_Voltmeter}});
    inner("2", "0", "2");
    engine->Run();
    // The sweep would never get idle, so the test waits for the fifth reading instead.
    ASSERT_TRUE(runUntil([&] { return instruments->reads["M"] == 5; }));
    EXPECT_EQ(instruments->setCalls(), QStringList(5, "set Gi=2"));
    EXPECT_EQ(rows().size(), 5);
    EXPECT_FALSE(panel.statuses.contains("Finished."));
    EXPECT_EQ(panel.progress.last(), 1);  // past its estimate of two points
    engine->Stop();
    ASSERT_TRUE(runUntilIdle());
    EXPECT_EQ(panel.statuses.last(), "Canceled.");
    EXPECT_EQ(instruments->reports, (QList<enumSweepStatus>{swp_Start, swp_Canceled}));
    // A stop must not come between the reading of a point and its row: both counts still agree.
    EXPECT_EQ(rows().size(), instruments->reads["M"]);
}

TEST_F(EngineTest, TopLevelWithoutAStepRunsUntilStopped) {
    columns({{"Gt", mod_GeneratorV}, {"Gi", mod_GeneratorV}, {"M", mod_Voltmeter}});
    panel.checks[SweepPanel::SingleSweep] = false;
    inner("0", "1", "1");
    struct Case { const char *step; bool endless; };
    // Both cases start and finish at 5; only the step differs. With 0 the top level repeats, with
    // 2 the next value would pass the finish, so it has one outer value.
    for (const Case c : {Case{"0", true}, Case{"2", false}}) {
        instruments->calls.clear();
        panel.start[0] = panel.finish[0] = "5";
        panel.step[0] = c.step;
        engine->Run();
        if (c.endless) {
            // Each pass makes three set calls, one for Gt and two for Gi, so nine calls are three
            // passes.
            ASSERT_TRUE(runUntil([&] { return instruments->setCalls().size() == 9; }));
            EXPECT_EQ(instruments->setCalls(), (QStringList{"set Gt=5", "set Gi=0", "set Gi=1", "set Gt=5", "set Gi=0",
                                                            "set Gi=1", "set Gt=5", "set Gi=0", "set Gi=1"}));
            EXPECT_NE(engine->SweepStatus, swp_Idle);
            engine->Stop();
            ASSERT_TRUE(runUntilIdle());
            EXPECT_EQ(panel.statuses.last(), "Canceled.");
        } else {
            ASSERT_TRUE(runUntilIdle());
            EXPECT_EQ(instruments->setCalls(), (QStringList{"set Gt=5", "set Gi=0", "set Gi=1"}));
            EXPECT_EQ(panel.statuses.last(), "Finished.");
        }
    }
}

TEST_F(EngineTest, PauseWaitsForTheNextPointAndResumesFromEditedValues) {
    columns({{"Gi", mod_GeneratorV}, {"M", mod_Voltmeter}});
    inner("0", "1", "4");
    engine->Run();
    // Asked during the settle delay of the second point: that point is still measured.
    ASSERT_TRUE(runUntil([&] { return instruments->setCalls().size() == 2; }));
    ASSERT_EQ(engine->SweepStatus, swp_RunMeasurement);
    engine->Pause();
    EXPECT_EQ(panel.statuses.last(), "!Pause request - finishing cycle");
    // A pause counts as idle for this wait, since the timer rests; the status tells it from the
    // end of a sweep.
    ASSERT_TRUE(runUntilIdle());
    EXPECT_EQ(engine->SweepStatus, swp_Paused);
    EXPECT_EQ(instruments->reads["M"], 2);
    // No top generator is chosen, so its name is empty and its value 0. Gi=2 is the value to come
    // next, which has not been sent yet.
    EXPECT_EQ(panel.statuses.last(), "Paused at =0, Gi=2");
    EXPECT_FALSE(panel.currentLocked);
    EXPECT_FALSE(engine->PauseRequest);

    // The sweep resumes from the edited box, so 3.5 takes the place of 2. The next value would be
    // 4.5, beyond the finish 4, which makes three points in all.
    panel.current[1] = "3.5";
    engine->Run();
    ASSERT_TRUE(runUntilIdle());
    EXPECT_EQ(engine->SweepStatus, swp_Idle);
    EXPECT_EQ(instruments->setCalls(), (QStringList{"set Gi=0", "set Gi=1", "set Gi=3.5"}));
    EXPECT_EQ(rows().size(), 3);
    EXPECT_EQ(panel.statuses.last(), "Finished.");
}

TEST_F(EngineTest, PausedTopValueIsSetAgainOnlyWhenEdited) {
    columns({{"Gt", mod_GeneratorV}, {"Gi", mod_GeneratorV}, {"M", mod_Voltmeter}});
    panel.repeatList = "1";
    inner("0", "1", "2");
    for (const char *top : {"1", "7"}) {
        instruments->calls.clear();
        engine->Run();
        // The pause is asked for right after the first inner point is set: the two calls are Gt=1
        // and Gi=0.
        ASSERT_TRUE(runUntil([&] { return instruments->setCalls().size() == 2; }));
        engine->Pause();
        ASSERT_TRUE(runUntilIdle());
        ASSERT_EQ(engine->SweepStatus, swp_Paused);
        panel.current[0] = top;
        engine->Run();
        ASSERT_TRUE(runUntilIdle());
        // With the box unchanged, Gt is not sent a second time. With 7 it is set before the inner
        // sweep goes on, so that the next point is measured under the new outer value.
        const QStringList want = QString(top) == "1"
                                     ? QStringList{"set Gt=1", "set Gi=0", "set Gi=1", "set Gi=2"}
                                     : QStringList{"set Gt=1", "set Gi=0", "set Gt=7", "set Gi=1", "set Gi=2"};
        EXPECT_EQ(instruments->setCalls(), want) << top;
    }
}

TEST_F(EngineTest, CancelFromEachState) {
    columns({{"Gi", mod_GeneratorV}, {"M", mod_Voltmeter}});
    inner("0", "1", "9");
    // The rows of earlier runs are kept, so that the comparison of row counts is not upset by the
    // clearing at a start.
    panel.checks[SweepPanel::ClearBeforeStart] = false;
    const enumSweepStatus states[] = {swp_Start,       swp_NextSweep,      swp_StartSweep,
                                      swp_RunGenerate, swp_RunMeasurement, swp_Paused};
    for (enumSweepStatus state : states) {
        instruments->calls.clear();
        instruments->reports.clear();
        engine->Run();
        // A pause is not reached by a normal sweep, so it is requested right away and takes effect
        // after the first point.
        if (state == swp_Paused)
            engine->Pause();
        ASSERT_TRUE(runUntil([&] { return engine->SweepStatus == state; })) << stateName(state).toStdString();
        // The count is taken just before the stop. Afterwards nothing may be set, started or read
        // any more, in whatever state the sweep was caught.
        const qsizetype callsBefore = instruments->calls.size();
        const qsizetype rowsBefore = rows().size();
        engine->Stop();
        ASSERT_TRUE(runUntilIdle());
        EXPECT_EQ(engine->SweepStatus, swp_Idle);
        EXPECT_FALSE(engine->Timer1->isActive());
        EXPECT_EQ(instruments->calls.size(), callsBefore) << stateName(state).toStdString();
        EXPECT_EQ(rows().size(), rowsBefore);
        EXPECT_EQ(instruments->reports.last(), swp_Canceled);
        EXPECT_EQ(panel.statuses.last(), "Canceled.");
        EXPECT_EQ(panel.pointer, 1);
    }
    EXPECT_EQ(prompter.count(Asked::MsgBox), 0);
}

TEST_F(EngineTest, KeyWaitOfTheInnerGenerator) {
    columns({{"Gi", mod_GeneratorV}, {"M", mod_Voltmeter}});
    rack.Item("Gi")->setWaitForKey(true);
    // Start equals finish with a step, so the sweep has one point and one value to wait for.
    inner("3", "1", "3");
    const QString question = "Device Gi is still not responding.\nContinue waiting for keypress?";

    // No: the device is confirmed through itself, and the point is measured.
    prompter.answerMsgBox(kx::vbNo);
    engine->Run();
    ASSERT_TRUE(runUntilIdle());
    // The value is first offered to the device, which waits for its Enter key. The answer No then
    // sets it without the key.
    EXPECT_EQ(instruments->setCalls(), (QStringList{"wait Gi=3", "set Gi=3"}));
    ASSERT_EQ(prompter.count(Asked::MsgBox), 1);
    EXPECT_EQ(prompter.last()->prompt, question);
    EXPECT_EQ(prompter.last()->style, kx::vbYesNoCancel | kx::vbDefaultButton2);
    // The question for an inner generator comes after a minute of waiting, not at once.
    EXPECT_TRUE(ticks.contains("WaitingKey@60000"));
    EXPECT_TRUE(panel.statuses.contains("Waiting for keypress (Enter) in Gi device."));
    EXPECT_EQ(rows(), (QList<QStringList>{{"3", "M#1"}}));
    EXPECT_TRUE(engine->WaitingKeyDevice.isEmpty());

    // Yes: asked again a minute later; the device's own Enter ends the wait.
    instruments->calls.clear();
    prompter.clear();
    // Two answers are queued because the wait is meant to go past the first question.
    prompter.answerMsgBox(kx::vbYes);
    prompter.answerMsgBox(kx::vbYes);
    engine->Run();
    ASSERT_TRUE(runUntil([&] { return prompter.count(Asked::MsgBox) == 2; }));
    const qint64 secondAsked = vclock->nowMs();
    instruments->SetGeneratedValue(*rack.Item("Gi"), "3", true);  // Enter on the device's panel
    // Enter shortens the running period from a minute to 100 ms. Otherwise the sweep would go on
    // only when the next question was due.
    EXPECT_EQ(engine->Timer1->interval(), 100);
    ASSERT_TRUE(runUntilIdle());
    EXPECT_EQ(prompter.count(Asked::MsgBox), 2);
    EXPECT_LT(vclock->nowMs() - secondAsked, 1000);
    EXPECT_EQ(instruments->setCalls(), (QStringList{"wait Gi=3", "set Gi=3"}));
    EXPECT_EQ(rows().size(), 1);

    // Cancel: the sweep is cancelled and nothing is sent or recorded.
    instruments->calls.clear();
    prompter.clear();
    prompter.answerMsgBox(kx::vbCancel);
    engine->Run();
    ASSERT_TRUE(runUntilIdle());
    EXPECT_EQ(instruments->setCalls(), QStringList{"wait Gi=3"});
    // The row of the run before was cleared at the start, and the cancelled run adds none.
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_EQ(panel.statuses.last(), "Canceled.");
    EXPECT_TRUE(engine->WaitingKeyDevice.isEmpty());
}

TEST_F(EngineTest, KeyWaitOfTheTopGeneratorAsksAtOnce) {
    columns({{"Gt", mod_GeneratorV}, {"Gi", mod_GeneratorV}, {"M", mod_Voltmeter}});
    rack.Item("Gt")->setWaitForKey(true);
    panel.repeatList = "4";
    inner("0", "1", "0");
    prompter.answerMsgBox(kx::vbNo);
    engine->Run();
    ASSERT_TRUE(runUntil([&] { return prompter.count(Asked::MsgBox) == 1; }));
    // The top generator's question comes within the first second, without the minute that passes
    // for an inner generator.
    EXPECT_LT(vclock->nowMs(), 1000);
    ASSERT_TRUE(runUntilIdle());
    // The inner level is prepared and its generator set before the point is measured.
    EXPECT_EQ(instruments->setCalls(), (QStringList{"wait Gt=4", "set Gt=4", "set Gi=0"}));
    EXPECT_EQ(rows().size(), 1);
}

TEST_F(EngineTest, ReturnPassSetsStartValuesAndRecordsNothing) {
    columns({{"Gt", mod_GeneratorV}, {"Gi", mod_GeneratorV}, {"M", mod_Voltmeter}});
    panel.repeatList = "1 2";
    inner("0", "1", "1");
    panel.checks[SweepPanel::ReturnToZero] = true;

    engine->Run();
    ASSERT_TRUE(runUntilIdle());
    // The sweep itself makes six set calls, two outer values with one call for Gt and two for Gi.
    // What follows belongs to the return pass.
    EXPECT_EQ(instruments->setCalls().mid(6), (QStringList{"set Gt=1", "set Gi=0"}));
    EXPECT_EQ(instruments->reports,
              (QList<enumSweepStatus>{swp_Start, swp_Finished, swp_ReturnToZero, swp_Finished}));
    // Two outer values with two points each give four rows; the return pass sets its values but
    // does not measure.
    EXPECT_EQ(rows().size(), 4);
    EXPECT_EQ(panel.statuses.filter("Finished.").size(), 2);
    EXPECT_TRUE(panel.statuses.contains("Return to initial values"));

    // After a cancel, the same pass; the table is not cleared by it.
    instruments->calls.clear();
    instruments->reports.clear();
    engine->Run();
    // The count goes on from the four readings of the first run, so 6 is the second point of this
    // one.
    ASSERT_TRUE(runUntil([&] { return instruments->reads["M"] == 6; }));
    engine->Stop();
    ASSERT_TRUE(runUntilIdle());
    EXPECT_EQ(instruments->setCalls().mid(instruments->setCalls().size() - 2), (QStringList{"set Gt=1", "set Gi=0"}));
    EXPECT_EQ(instruments->reports,
              (QList<enumSweepStatus>{swp_Start, swp_Canceled, swp_ReturnToZero, swp_Canceled}));
    // The two rows are those measured before the stop. If the return pass cleared the table like a
    // normal start, none would be left.
    EXPECT_EQ(rows().size(), 2);
    EXPECT_EQ(panel.statuses.last(), "Canceled.");
}

TEST_F(EngineTest, ForeverStartsAgainWithoutReturnPass) {
    columns({{"Gi", mod_GeneratorV}, {"M", mod_Voltmeter}});
    inner("0", "1", "1");
    panel.checks[SweepPanel::Forever] = true;
    panel.checks[SweepPanel::ReturnToZero] = true;
    panel.checks[SweepPanel::ClearBeforeStart] = false;
    engine->Run();
    // The third start report means that two sweeps of two points are complete, which makes the
    // four rows below.
    ASSERT_TRUE(runUntil([&] { return instruments->reports.count(swp_Start) == 3; }));
    // Between two rounds the generators do not go back first, although the box for it is checked:
    // the next sweep sets its own start values.
    EXPECT_EQ(instruments->reports.count(swp_ReturnToZero), 0);
    EXPECT_EQ(rows().size(), 4);
    engine->Stop();
    ASSERT_TRUE(runUntilIdle());
    // A cancelled sweep still gets its pass.
    EXPECT_EQ(instruments->reports.mid(instruments->reports.size() - 3),
              (QList<enumSweepStatus>{swp_Canceled, swp_ReturnToZero, swp_Canceled}));

    // With the results cleared before each start, one sweep's rows remain.
    panel.checks[SweepPanel::ClearBeforeStart] = true;
    panel.checks[SweepPanel::ReturnToZero] = false;
    instruments->reports.clear();
    engine->Run();
    ASSERT_TRUE(runUntil([&] { return instruments->reports.count(swp_Start) == 3; }));
    engine->Stop();
    ASSERT_TRUE(runUntilIdle());
    EXPECT_TRUE(rows().isEmpty());  // cleared by the third start, cancelled before its first point
}

TEST_F(EngineTest, ProgressPastItsEstimateKeepsTheBarAtItsMaximum) {
    columns({{"Gt", mod_GeneratorV}, {"Gi", mod_GeneratorV}, {"M", mod_Voltmeter}});
    panel.repeatList = "1 0 3";  // counts 1 (the second reads 0) but gives three outer values
    inner("0", "1", "0");
    engine->Run();
    ASSERT_TRUE(runUntilIdle());
    EXPECT_EQ(rows().size(), 3);
    // Three points were measured against an estimate of one, so the progress reaches 3. Only the
    // value handed to the bar is held at 1.
    EXPECT_FLOAT_EQ(engine->SweepProgress, 3.0f);
    // The first entry is the reset at the start; after it comes one for each point.
    EXPECT_EQ(panel.progress, (QList<double>{0, 1, 1, 1}));
    EXPECT_EQ(panel.statuses.last(), "Finished.");
    EXPECT_EQ(prompter.count(Asked::MsgBox), 0);
}

TEST_F(EngineTest, RemainingTimeFromTheVirtualClock) {
    columns({{"Gi", mod_GeneratorV}, {"M", mod_Voltmeter}});
    inner("0", "1", "3");
    panel.delay = "60000";
    engine->Run();
    ASSERT_TRUE(runUntil([&] { return instruments->reads["M"] == 1; }));
    // The reading comes before the progress is worked out, so the test also waits for the first
    // value above 0.
    ASSERT_TRUE(runUntil([&] { return !panel.progress.isEmpty() && panel.progress.last() > 0; }));
    // One point of four took a minute and a little: three minutes remain.
    EXPECT_EQ(panel.finishTime, "00:03:01");
    EXPECT_EQ(panel.finishTimeLabel, "Remaining time");
    engine->Stop();
    ASSERT_TRUE(runUntilIdle());
}

TEST_F(EngineTest, SettleDelayIsClampedToTheTimersRange) {
    columns({{"Gi", mod_GeneratorV}, {"M", mod_Voltmeter}});
    inner("0", "1", "0");
    for (const char *delay : {"0", "-70", "1E6", "none"}) {
        ticks.clear();
        panel.delay = delay;
        engine->Run();
        ASSERT_TRUE(runUntilIdle()) << delay;
        // A negative delay loses its sign, so -70 gives 70. A million is cut to 65535, and 0 as
        // well as a text that is no number gives 1.
        const int want = QString(delay) == "1E6" ? 65535 : QString(delay) == "-70" ? 70 : 1;
        EXPECT_TRUE(ticks.contains("RunMeasurement@" + QString::number(want))) << delay << ticks.join(' ').toStdString();
    }
}

// The rack's own devices: a generator writing into a box of a test window and a
// generic meter reading another box, which follows the first at twice its value.
TEST_F(EngineTest, SweepOverTheRacksOwnDevices) {
    engine->SetInstruments(nullptr);
    QWidget host;
    auto *target = new QLineEdit(&host);
    auto *source = new QLineEdit(&host);
    // The meter's box follows the generator's box at once, so each reading shows whether the value
    // was set before the meter was read.
    QObject::connect(target, &QLineEdit::textChanged, source,
                     [source](const QString &t) { source->setText(QString::number(2 * t.toDouble())); });
    rack.Add(&core, mod_BinValueGenerator, "G", 1, acc_Slow, QString(), dev_Auxiliary)->setGenericTargetControl(target);
    rack.Add(&core, mod_GenericMeter, "M", 2, acc_Slow, QString(), dev_Auxiliary)->setGenericSourceControl(source);
    results->AddResultColumn("G");
    results->AddResultColumn("M");
    inner("1", "1", "3");
    prompter.clear();
    engine->Run();
    ASSERT_TRUE(runUntilIdle());
    EXPECT_EQ(panel.statuses.last(), "Finished.");
    EXPECT_EQ(target->text(), "3");
    const QList<QStringList> got = rows();
    ASSERT_EQ(got.size(), 3);
    // The values 1, 2 and 3 must give the readings 2, 4 and 6. A reading taken too early would
    // show the double of the point before.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(got[i].at(1), QString::number(2 * (i + 1))) << i;
    EXPECT_EQ(prompter.count(Asked::MsgBox), 0);
}

// ---- On the real clock -----------------------------------------------------------------------------

// As in the product, the tick's timer wakes the event loop itself, also inside
// a wait of the tick.
class RealClockEngineTest : public EngineTest {
protected:
    // SetUp() of EngineTest is passed over on purpose in favour of its base, so that the engine
    // starts on the real clock. The delays of 1 ms keep the test short.
    void SetUp() override {
        ResultsTest::SetUp();
        startEngine();
        panel.delay = "1";
        panel.delayNextSweep = "1";
    }
};

// A stop pressed while a tick waits (for the devices' status reply, a generator
// or a meter) ends the sweep at the next tick: the devices hear of the cancel
// and the engine rests with its timer off.
TEST_F(RealClockEngineTest, StopDuringAnyWaitOfATickEndsTheSweep) {
    columns({{"Gi", mod_GeneratorV}, {"M", mod_Voltmeter}});
    inner("0", "1", "1");
    enum During { StartReport, Generator, Meter, FinishReport };
    struct Case { During during; QList<enumSweepStatus> reports; };
    // The cancel is reported after whatever was reported already. Stopped during the finish
    // report, the sweep has announced its end, and the cancel still follows.
    const Case cases[] = {{StartReport, {swp_Start, swp_Canceled}},
                          {Generator, {swp_Start, swp_Canceled}},
                          {Meter, {swp_Start, swp_Canceled}},
                          {FinishReport, {swp_Start, swp_Finished, swp_Canceled}}};
    for (const Case &c : cases) {
        instruments->calls.clear();
        instruments->reports.clear();
        bool stopped = false;
        // The instrument takes a while to answer; the timer's wake-ups come meanwhile.
        auto stopWhileWaiting = [&](During where) {
            // The hooks are called at many points of a sweep; the flag makes sure that only the
            // first match presses stop.
            if (where != c.during || stopped)
                return;
            stopped = true;
            engine->Stop();
            // The condition never comes true, so this is a plain wait of 30 ms with the event loop
            // running. The 1 ms timer can fire inside it, and such a tick must not start work
            // while the outer one is unfinished.
            bool never = false;
            kx::waitUntil([&] { return never; }, 30);
        };
        instruments->afterReport = [&](enumSweepStatus s) {
            if (s == swp_Start)
                stopWhileWaiting(StartReport);
            else if (s == swp_Finished)
                stopWhileWaiting(FinishReport);
        };
        instruments->afterSet = [&](const QString &) { stopWhileWaiting(Generator); };
        // The generator is read at each point too, so the id is checked to stop in the wait for
        // the meter.
        instruments->afterRead = [&](const QString &id, int) {
            if (id == "M")
                stopWhileWaiting(Meter);
        };
        engine->Run();
        // Both conditions are needed: an engine that came to rest without the stop ever being
        // pressed would otherwise pass as well.
        ASSERT_TRUE(kx::waitUntil([&] { return stopped && !engine->Running(); }, 10000)) << c.during;
        EXPECT_EQ(engine->SweepStatus, swp_Idle) << c.during;
        EXPECT_FALSE(engine->Timer1->isActive()) << c.during;
        // The request must be taken back here too, or the next case would be cancelled at its
        // start.
        EXPECT_FALSE(engine->CancelRequest) << c.during;
        EXPECT_EQ(instruments->reports, c.reports) << c.during;
        EXPECT_EQ(panel.statuses.last(), "Canceled.") << c.during;
    }
}
