// The sweep engine on the virtual clock against rack devices: how a sweep
// starts, ends and is cancelled, and what stops it before it measures.
#include "SweepTestSupport.h"

using namespace sweeptest;

TEST_F(EngineTest, ColumnOfADeviceThatLeftTheRackCancelsAtTheStart) {
    add("M1");
    results->AddResultColumn("M1");
    results->AddResultColumn("gone");
    engine->Run();
    ASSERT_TRUE(runUntilIdle());
    ASSERT_EQ(prompter.count(Asked::MsgBox), 1);
    EXPECT_EQ(prompter.last()->prompt, "5:Device gone\r\ndoesn't exist");
    EXPECT_EQ(prompter.last()->title, "frmSweeper");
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
    EXPECT_EQ(prompter.last()->prompt, "Target for repeater values not defined.");
    EXPECT_EQ(prompter.last()->title, "frmSweeper");
    EXPECT_TRUE(rows().isEmpty());
}

TEST_F(EngineTest, StopWhileIdleGoesThroughCanceled) {
    engine->Stop();
    EXPECT_EQ(panel.statuses.last(), "!Cancel request - finishing cycle");
    EXPECT_EQ(panel.runHalt.last(), (QList<bool>{true, false, false}));
    ASSERT_TRUE(runUntilIdle());
    EXPECT_EQ(panel.statuses.mid(1), (QStringList{"Waiting for status report response from devices", "Devices Ready",
                                                  "Canceled."}));
    EXPECT_FALSE(engine->CancelRequest);
}

TEST_F(EngineTest, TickPeriodsAreClamped) {
    struct Case { double ms; int want; };
    const Case cases[] = {{0, 1}, {-5, 1}, {0.4, 1}, {2.5, 2}, {100, 100}, {65535, 65535}, {1e9, 65535}, {NAN, 1}};
    for (const Case &c : cases)
        EXPECT_EQ(clsSweepEngine::ClampPeriodMs(c.ms), c.want) << c.ms;
}
