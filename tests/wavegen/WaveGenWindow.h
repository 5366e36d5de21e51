/*
 * SetUp opens the port object first, hands its raw pointer to the generator, shows it and only
 * then asks for the form. Tests then drive that form through the lookups below, each of which
 * searches again on every call.
 */
#pragma once
// The pattern sender's window on the simulated parallel port (LPT1), shown,
// with the controls a test reaches by name.
#include "LptRegisterFile.h"
#include "clsLPT.h"
#include "clsWaveGen.h"
#include "hTimerCls.h"
#include "kxControls.h"
#include "kxCtrlProps.h"
#include "kxTestFixture.h"
#include "sweeper/frmWaveGenControl.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <memory>

namespace kx::test {

class WaveGenWindowTest : public KxTest {
protected:
    void SetUp() override {
        lpt = std::make_unique<clsLPT>();
        lpt->setSuppressLog(true);
        lpt->Init(port2_LPT1, &host);
        gen.Init(lpt.get());
        gen.Show();
        w = frmWaveGenControl::of(gen);
        ASSERT_NE(w, nullptr);
        // Last, so that a test's trace starts without anything recorded during start-up.
        port.clearTrace();
    }

    template <typename T>
    T *ctl(const char *name, int index = -1) const {
        // Index 0 is a real array element, so only a negative index means a lookup by plain name.
        QObject *o = index < 0 ? w->findChild<T *>(QLatin1String(name)) : ctrlArrayElement(w, QLatin1String(name), index);
        // Gives null for a missing control or one of another type.
        return qobject_cast<T *>(o);
    }
    QPushButton *send() const { return ctl<QPushButton>("cmdSend"); }
    QLineEdit *timeWindow() const { return ctl<QLineEdit>("txtTimeWindow"); }
    QLineEdit *channel(int i) const { return ctl<QLineEdit>("txtChanel", i); }
    QComboBox *signalList(int i) const { return ctl<QComboBox>("cmbLPTSignal", i); }
    QLineEdit *startBox() const { return ctl<QLineEdit>("txtStartingPattern"); }

    // Members die in reverse order: gen goes before the lpt it points to, and lpt before host and
    // port.
    sim::LptRegisterFile port;
    QWidget host;
    std::unique_ptr<clsLPT> lpt;
    clsWaveGen gen;
    frmWaveGenControl *w = nullptr;
};

} // namespace kx::test
