#pragma once
// Shared by the sweeper tests: a results database in the test's folder with a
// faked window, scripted instruments for the rack's devices, reading the table
// back, and running one disabled test of this binary in a child process.
#include "SimGpibBus.h"
#include "QtPrinters.h"
#include "SimSweepPanel.h"
#include "kxTestFixture.h"

#include "clsGPIBCore.h"
#include "colGPIBDevices.h"
#include "colRanges.h"

#include "core/runtime/UtiLib.h"
#include "core/runtime/kxClockTimer.h"
#include "kxClock.h"
#include "sweeper/SweepInstruments.h"
#include "sweeper/clsDB.h"
#include "sweeper/clsSweepEngine.h"
#include "sweeper/clsSweepResults.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QRegularExpression>
#include <QSet>
#include <functional>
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

// The rack's devices as a sweep sees them, answering from a script: a reading
// is checked against the device's ranges and reported through the rack as the
// device does; a generator with WaitForKey holds its value, reports the wait,
// and sends it on its Enter (a call with the wait suppressed) or the next call.
class ScriptedInstruments : public SweepInstruments {
public:
    explicit ScriptedInstruments(colGPIBDevices &rack) : m_rack(rack) {}

    QStringList calls;                   // "set G=1", "wait G=1", "start M", "read M" in order
    QList<enumSweepStatus> reports;      // what the rack was told
    QHash<QString, QVariant> last;       // last value per device
    QHash<QString, int> reads;           // readings per device
    QSet<QString> failing;               // devices whose reading raises
    // The n-th (1-based) reading of a meter; by default "<id>#<n>". A
    // generator reads its last value.
    std::function<QVariant(const QString &id, int n)> reading;
    // Runs after each reading (a test may end the process there).
    std::function<void(const QString &id, int n)> afterRead;
    // Run after each generator call and each status report, as a slow
    // instrument's reply lets events run there.
    std::function<void(const QString &id)> afterSet;
    std::function<void(enumSweepStatus status)> afterReport;

    QStringList setCalls() const { return calls.filter(QRegularExpression("^(set|wait) ")); }

    void StartMeasurement(clsDevice &d) override { calls << "start " + d.DeviceId(); }
    QVariant ReadValue(clsDevice &d) override {
        const QString id = d.DeviceId();
        calls << "read " + id;
        const int n = ++reads[id];
        if (failing.contains(id))
            throw kx::Error(1002, "no reply", id);
        QVariant v = d.IsGenerator() ? last.value(id) : reading ? reading(id, n) : QVariant(id + "#" + QString::number(n));
        if (!d.IsGenerator())
            last[id] = v;
        if (d.EnableOutOfRangeMessage()) {
            const QString rangeId = d.Ranges()->OutOfRangeId(v);
            if (!rangeId.isEmpty() && !d.Ranges()->Item(rangeId)->Triggered()) {
                clsRange *r = d.Ranges()->Item(rangeId);
                m_rack.Member_OutOfRangeMessage(id, rangeId, r->RangeSeverity());
                if (d.SingleOutOfRangeMessage())
                    r->setTriggered(true);
            }
        }
        if (afterRead)
            afterRead(id, n);
        return v;
    }
    void SetGeneratedValue(clsDevice &d, const QVariant &value, bool suppressWaitForKey) override {
        const QString id = d.DeviceId();
        const QString text = UtiLib::XToC(value);
        if (d.WaitForKey() && !m_waiting.contains(id) && !suppressWaitForKey) {
            m_waiting << id;
            calls << "wait " + id + "=" + text;
            m_rack.Member_DeviceIsWaitingForKey(id, true);
            return;
        }
        if (m_waiting.remove(id))
            m_rack.Member_DeviceIsWaitingForKey(id, false);
        calls << "set " + id + "=" + text;
        last[id] = value;
        if (afterSet)
            afterSet(id);
    }
    QVariant LastValue(const clsDevice &d) const override { return last.value(d.DeviceId()); }
    void SweeperStatusReport(colGPIBDevices &, enumSweepStatus status) override {
        reports << status;
        if (afterReport)
            afterReport(status);
    }

private:
    colGPIBDevices &m_rack;
    QSet<QString> m_waiting;
};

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
        // The devices' instrument: generators set their start level on it.
        bus.instrument(5);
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

// The engine over that table and rack with scripted instruments, on the
// virtual clock; every tick leaves "<state>@<period>" ("@off" with the timer
// stopped) in ticks.
class EngineTest : public ResultsTest {
protected:
    std::unique_ptr<clsSweepEngine> engine;
    std::unique_ptr<ScriptedInstruments> instruments;
    QStringList ticks;

    void SetUp() override {
        useVirtualClock();
        ResultsTest::SetUp();
        startEngine();
    }
    void TearDown() override {
        engine.reset();
        ResultsTest::TearDown();
    }
    void startEngine() {
        engine = std::make_unique<clsSweepEngine>(panel, *results);
        instruments = std::make_unique<ScriptedInstruments>(rack);
        engine->SetDevices(&rack);
        engine->SetInstruments(instruments.get());
        QObject::connect(engine->Timer1, &kx::ClockTimer::timeout, [this] {
            ticks << stateName(engine->SweepStatus) + "@" +
                         (engine->Timer1->isActive() ? QString::number(engine->Timer1->interval()) : "off");
        });
    }
    static QString stateName(enumSweepStatus s) {
        static const char *names[] = {"Idle",     "Start",    "NextSweep", "StartSweep",   "RunGenerate", "RunMeasurement",
                                      "Canceled", "Finished", "PauseRequest", "Paused", "WaitingKey", "ReturnToZero"};
        return QString::fromLatin1(names[s]);
    }
    // Columns for the given devices (in order), each added to the rack first.
    void columns(std::initializer_list<std::pair<const char *, enumMode>> devices) {
        for (const auto &[id, mode] : devices) {
            add(id, mode);
            results->AddResultColumn(id);
        }
    }
    // The inner level's boxes.
    void inner(const QString &start, const QString &step, const QString &finish) {
        panel.start[1] = start;
        panel.step[1] = step;
        panel.finish[1] = finish;
    }
    bool runUntil(const std::function<bool()> &done, int limitMs = 600000) { return kx::waitUntil(done, limitMs); }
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
