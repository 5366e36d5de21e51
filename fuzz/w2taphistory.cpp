// W2TAP history lines replayed by the window against the simulated target on
// the simulated port: every line of the input as the history log hands it over.
// Seeds: fuzz/seeds/w2taphistory
// MaxLen: 65536
#include "kxFuzz.h"

#include "LptRegisterFile.h"
#include "SimW2TAPTarget.h"
#include "clsLPT.h"
#include "clsLogInterpret.h"
#include "clsW2TAP.h"
#include "kxTextFile.h"
#include "w2tap/clsW2TAPhw.h"
#include "w2tap/frmW2TAP.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    struct Bench {
        kx::sim::LptRegisterFile port;
        kx::sim::SimW2TAPTarget target;
        clsLPT lpt;
        clsW2TAP tap;
        Bench() {
            lpt.Init(port2_LPT1);
            target.attach(port);
            tap.Init(&lpt);
            tap.LoadForm();
            frmW2TAP::of(tap)->TAPhw()->setDRtimeout(20);
            frmW2TAP::of(tap)->TAPhw()->setDWtimeout(20);
        }
    };
    static Bench *bench = new Bench();
    clsLogInterpret *log = frmW2TAP::of(bench->tap)->HistLog();
    for (QString line : kx::splitLines(kx::fuzz::text(data, size)).mid(0, 20)) {
        bench->target.resync();
        enumRunStatus cont = rsRun;
        emit log->RunCommandRequest(line, cont);
    }
    bench->target.clearRecord();
    bench->port.clearTrace();
    kx::fuzz::resetPrompter();
    return 0;
}
