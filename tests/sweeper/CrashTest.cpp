// Rows committed by a sweep survive a crash of the program: a child process
// records rows and aborts without any clean-up; the file then holds them all.
#include "SweepTestSupport.h"

#include <cstdlib>

using namespace sweeptest;

namespace {
constexpr int kRows = 25;

// The rows of the results file in folder, opened anew after the child's crash.
QList<QStringList> rowsAfterCrash(const QString &folder) {
    clsDB reopened;
    reopened.Init(folder);
    EXPECT_TRUE(reopened.IsOpen());
    return rowsOf(reopened.Conn());
}
} // namespace

// The child: records kRows rows into the results file of KX_SWEEP_FOLDER and aborts.
TEST_F(ResultsTest, DISABLED_ChildRecordsThenAborts) {
    results.reset();
    db = std::make_unique<clsDB>();
    db->Init(qEnvironmentVariable("KX_SWEEP_FOLDER"));
    ASSERT_TRUE(db->IsOpen());
    results = std::make_unique<clsSweepResults>(*db, panel);
    results->AddResultColumn("U1");
    for (int i = 0; i < kRows; ++i)
        ASSERT_TRUE(results->AppendRow({{"U1", QString::number(i)}}));
    std::abort();
}

TEST_F(ResultsTest, RecordedRowsSurviveACrash) {
    const QString folder = tempPath("crash");
    QDir().mkpath(folder);
    const int code = runChildTest("ResultsTest.DISABLED_ChildRecordsThenAborts", {"KX_SWEEP_FOLDER=" + folder});
    EXPECT_EQ(code, -1);  // it did not end normally
    const QList<QStringList> got = rowsAfterCrash(folder);
    ASSERT_EQ(got.size(), kRows);
    for (int i = 0; i < kRows; ++i)
        EXPECT_EQ(got[i], QStringList{QString::number(i)});
}

// The child: a sweep of the engine over KX_SWEEP_FOLDER's results file that
// aborts while it reads the point after kRows recorded ones.
TEST_F(EngineTest, DISABLED_ChildSweepsThenAborts) {
    engine.reset();
    results.reset();
    db = std::make_unique<clsDB>();
    db->Init(qEnvironmentVariable("KX_SWEEP_FOLDER"));
    ASSERT_TRUE(db->IsOpen());
    results = std::make_unique<clsSweepResults>(*db, panel);
    results->SetDevices(&rack);
    startEngine();
    columns({{"Gi", mod_GeneratorV}, {"M", mod_Voltmeter}});
    inner("1", "1", QString::number(2 * kRows));
    instruments->afterRead = [](const QString &id, int n) {
        if (id == "M" && n == kRows + 1)
            std::abort();
    };
    engine->Run();
    runUntilIdle();
}

TEST_F(ResultsTest, SweptRowsSurviveACrash) {
    const QString folder = tempPath("crash");
    QDir().mkpath(folder);
    const int code = runChildTest("EngineTest.DISABLED_ChildSweepsThenAborts", {"KX_SWEEP_FOLDER=" + folder});
    EXPECT_EQ(code, -1);
    const QList<QStringList> got = rowsAfterCrash(folder);
    ASSERT_EQ(got.size(), kRows);
    for (int i = 0; i < kRows; ++i)
        EXPECT_EQ(got[i], (QStringList{QString::number(i + 1), "M#" + QString::number(i + 1)}));
}
