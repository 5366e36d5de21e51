#pragma once
// Shared by the sweeper tests: a results database in the test's folder with a
// faked window, reading the table back, and running one disabled test of this
// binary in a child process.
#include "SimGpibBus.h"
#include "SimSweepPanel.h"
#include "kxTestFixture.h"

#include "clsGPIBCore.h"
#include "colGPIBDevices.h"

#include "core/kxClockTimer.h"
#include "sweeper/clsDB.h"
#include "sweeper/clsSweepEngine.h"
#include "sweeper/clsSweepResults.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSqlQuery>
#include <QSqlRecord>
#include <memory>

namespace sweeptest {

using Asked = kx::sim::ScriptedPrompter::Asked;

// Every row of GraphData (ordered by id), each as its column values but id.
inline QList<QStringList> rowsOf(const QSqlDatabase &db) {
    QList<QStringList> rows;
    QSqlQuery q(db);
    q.exec(QStringLiteral("SELECT * FROM GraphData ORDER BY id"));
    while (q.next()) {
        QStringList row;
        for (int i = 1; i < q.record().count(); ++i)
            row << q.value(i).toString();
        rows << row;
    }
    return rows;
}

// A results table over a rack of devices on the simulated GPIB bus.
class ResultsTest : public kx::test::KxTest {
protected:
    kx::sim::SimGpibBus bus;
    clsGPIBCore core;
    colGPIBDevices rack;
    kx::sim::SimSweepPanel panel;
    std::unique_ptr<clsDB> db;
    std::unique_ptr<clsSweepResults> results;

    void SetUp() override {
        core.GPIBInit();
        rack.Init(&core);
        open();
    }
    void TearDown() override {
        results.reset();
        db.reset();
    }
    void open() {
        results.reset();
        db = std::make_unique<clsDB>();
        db->Init(tempDir.path());
        ASSERT_TRUE(db->IsOpen());
        results = std::make_unique<clsSweepResults>(*db, panel);
        results->SetDevices(&rack);
    }
    clsDevice *add(const QString &id, enumMode mode = mod_Voltmeter, qint16 address = 5) {
        return rack.Add(&core, mode, id, address);
    }
    QStringList fields() const { return results->Fields(); }
    QList<QStringList> rows() const { return rowsOf(db->Conn()); }
};

// The engine over that table and rack, on the virtual clock.
class EngineTest : public ResultsTest {
protected:
    std::unique_ptr<clsSweepEngine> engine;

    void SetUp() override {
        useVirtualClock();
        ResultsTest::SetUp();
        engine = std::make_unique<clsSweepEngine>(panel, *results);
        engine->SetDevices(&rack);
    }
    void TearDown() override {
        engine.reset();
        ResultsTest::TearDown();
    }
    // Runs the engine until it rests (idle or paused with its timer off), at most limitMs.
    bool runUntilIdle(int limitMs = 600000) {
        return kx::waitUntil(
            [&] {
                return !engine->Timer1->isActive() &&
                       (engine->SweepStatus == swp_Idle || engine->SweepStatus == swp_Paused);
            },
            limitMs);
    }
};

// Runs the disabled test `name` of this binary in a child process with the
// given environment entries; its exit code (-1 when it did not end normally).
inline int runChildTest(const QString &name, const QStringList &env, int timeoutMs = 60000) {
    QProcess child;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    for (const QString &kv : env)
        e.insert(kv.section(QLatin1Char('='), 0, 0), kv.section(QLatin1Char('='), 1));
    child.setProcessEnvironment(e);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_also_run_disabled_tests"), QStringLiteral("--gtest_filter=") + name});
    if (!child.waitForFinished(timeoutMs))
        return -1;
    return child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
}

} // namespace sweeptest
