// Log-interpreter scripts run by the engine: every line of the input is a
// script line handed to a host that does nothing. Time moves one millisecond
// per pass of the event loop (waits end at once), and a run is stopped after
// 2000 passes, so that endless repeat blocks end too. The first 200 lines are
// the script.
// Grow: fuzz/seeds/logscript/nested.txt 200 lines
// MaxLen: 65536
#include "kxFuzz.h"

#include "clsLogInterpret.h"
#include "kxTextFile.h"
#include "kxClock.h"
#include "w2tap/frmLogInterpret.h"

#include <QCoreApplication>

namespace {

class CountingClock final : public kx::Clock {
public:
    qint64 nowNs() const override { return m_now; }
    void waitForEvents(int maxMs) override {
        QCoreApplication::processEvents();
        m_now += qint64(qMax(maxMs, 1)) * 1000000;
        if (++m_passes == 2000 && m_log)
            m_log->StopExecution();
    }
    void start(clsLogInterpret *log) {
        m_passes = 0;
        m_log = log;
    }

private:
    qint64 m_now = 0;
    int m_passes = 0;
    clsLogInterpret *m_log = nullptr;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static CountingClock clock;
    static clsLogInterpret *log = [] {
        kx::setClock(&clock);
        auto *l = new clsLogInterpret();
        l->Init(false);
        QObject::connect(l, &clsLogInterpret::RunCommandRequest, [](QString &, enumRunStatus &) {});
        return l;
    }();
    frmLogInterpret *w = frmLogInterpret::of(*log);
    w->ClearLog();
    const QStringList lines = kx::splitLines(kx::fuzz::text(data, size)).mid(0, 200);
    // A placeholder first, so that an empty first line is not taken for the empty log.
    for (int i = 0; i < lines.size(); ++i)
        w->Entry(QStringLiteral("x"));
    for (int i = 0; i < lines.size(); ++i)
        w->ReplaceLine(i, lines.at(i));
    w->SetFileChanged(false);
    clock.start(log);
    log->RunExecution(0, -1);
    kx::fuzz::resetPrompter();
    return 0;
}
