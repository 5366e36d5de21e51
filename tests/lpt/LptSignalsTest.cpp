// Single signals, pulses, edges and the panel's requests as the port object
// serves them, on the simulated register file.
#include "LptTestSupport.h"
#include "core/runtime/kxVariant.h"
#include "kxControls.h"
#include "kxError.h"
#include "kxHostWindow.h"

#include <QCheckBox>
#include <QLineEdit>

namespace kx::test {
namespace {

// Drives a port object on LPT1 through its signal calls and through the panel's menu items, boxes
// and signals, and checks the results. The main evidence is the register file's trace, where
// W37A=03 is a write of 03 to the control register and R379 a read of the status register. Beside
// it stand the image that SignalGet answers from, the events of the port object and the boxes the
// prompter recorded. Each test changes one thing, clears the trace where earlier accesses would
// blur the result, acts and compares.
class LptSignalsTest : public LptObjectTest {
protected:
    void SetUp() override {
        LptObjectTest::SetUp();
        initPort();
        // With the pulse on, a data write also brings control register writes, as the
        // last-but-three test's W37A=01 W37A=00 shows. The exact traces below need it off.
        lpt.setSuppressStrobePulse(true);
        // Init and the setter may access the port, so the trace starts empty here for tests that
        // compare it without clearing it first.
        port.clearTrace();
    }
    QCheckBox *box(const char *name, int index) const {
        return qobject_cast<QCheckBox *>(ctrlArrayElement(panel, QString::fromLatin1(name), index));
    }
};

TEST_F(LptSignalsTest, SignalWriteMergesIntoTheImageWithoutStrobe) {
    lpt.OutRegCtrl(0x01);
    port.clearTrace();
    lpt.SignalWrite(sig_Ctrl_14_AutoFeed, bit_Set);
    // The new bit 02 joins the 01 already in the image, giving 03 in a single write with no read
    // before it.
    EXPECT_EQ(port.traceText(), "W37A=03");

    lpt.OutRegData(0x0F);
    port.clearTrace();
    lpt.SignalWrite(sig_2_D0, 0, sig_3_D1, 1, sig_4_D2, 0, sig_5_D3, 1, sig_6_D4, 0, sig_7_D5, 1, sig_8_D6, 0,
                    sig_9_D7, 7);
    // Eight signals of one register go out as one write: D1, D3, D5 and D7 set make 10101010, or
    // AA, and the old 0F is fully replaced. The 7 given for D7 counts as set, and SignalGet
    // answers 1 for it.
    EXPECT_EQ(port.traceText(), "W378=AA");
    EXPECT_EQ(lpt.SignalGet(sig_9_D7), 1);
    EXPECT_EQ(lpt.SignalGet(sig_2_D0), 0);
}

TEST_F(LptSignalsTest, BadSignalsAreRefusedBeforeAnyAccess) {
    struct Case {
        const char *name;
        std::function<void()> call;
        long number;
    };
    // The casts make values that name no signal. Calls that mix registers are here too, because
    // their first signal alone would be valid and must still not be written.
    const Case cases[] = {
        {"status signal", [this] { lpt.SignalWrite(sig_15_Status_Error, bit_Set); }, 1001},
        {"mixed registers", [this] { lpt.SignalWrite(sig_2_D0, bit_Set, sig_Ctrl_1_Strobe, bit_Set); }, 5},
        {"mixed with status", [this] { lpt.SignalWrite(sig_Ctrl_16_Initiate, 1, sig_11_Status_Busy, 1); }, 5},
        {"pin number beyond a register", [this] { lpt.SignalWrite(enumLPTSignals(9), bit_Set); }, 5},
        {"unknown register", [this] { lpt.SignalWrite(enumLPTSignals(35), bit_Set); }, 5},
        {"negative", [this] { lpt.SignalWrite(enumLPTSignals(-5), bit_Set); }, 5},
        {"read of unknown", [this] { lpt.SignalRead(enumLPTSignals(45)); }, 5},
        {"get of unknown", [this] { lpt.SignalGet(enumLPTSignals(10)); }, 5},
        {"edge of no signal", [this] { lpt.SignalLastEdge(sig_NoSignal); }, 6},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(errorOf(c.call), c.number);
    }
    // The trace is not cleared between the cases, so this one check covers them all.
    EXPECT_TRUE(port.trace().isEmpty()) << port.traceText().toStdString();
}

TEST_F(LptSignalsTest, PulseTogglesTheSignalsOfTheCallAtOnce) {
    lpt.setPulse(true);
    lpt.SignalWrite(sig_2_D0, bit_Set);
    EXPECT_EQ(port.traceText(), "W378=01 W378=00");
    // The image keeps the value asked for, 01, although the last write of the pulse put 00 on the
    // port. The pulse setting is used up by that one call.
    EXPECT_EQ(lpt.D7D0(), 0x01);
    EXPECT_FALSE(lpt.Pulse());

    // The fast clock pulse of the test access port: low, at once high, then high.
    port.clearTrace();
    // The pulsed reset writes 00 and toggles to 04, while the image stays at 00. The plain set
    // that follows therefore writes 04 once more, which gives the third entry.
    lpt.setPulse(true);
    lpt.SignalWrite(sig_Ctrl_16_Initiate, bit_Reset);
    lpt.SignalWrite(sig_Ctrl_16_Initiate, bit_Set);
    EXPECT_EQ(port.traceText(), "W37A=00 W37A=04 W37A=04");
}

TEST_F(LptSignalsTest, SignalReadReadsThePortAndSignalGetTheImage) {
    // 0x48 has bits 6 and 3 set, so Ack and Error read 1 and Busy, bit 7, reads 0. The first
    // SignalGet still answers 0, because the image changes only once SignalRead has fetched the
    // register.
    port.set(0x379, 0x48);
    EXPECT_EQ(lpt.SignalGet(sig_10_Status_Ack), 0);
    EXPECT_EQ(lpt.SignalRead(sig_10_Status_Ack), 1);
    EXPECT_EQ(lpt.SignalGet(sig_10_Status_Ack), 1);
    EXPECT_EQ(lpt.SignalRead(sig_15_Status_Error), 1);
    EXPECT_EQ(lpt.SignalRead(sig_11_Status_Busy), 0);
    port.clearTrace();
    EXPECT_EQ(lpt.SignalRead(sig_NoSignal), 0);
    // No signal maps to register 0 with bit index -1, so the data register is read but the answer
    // is 0.
    EXPECT_EQ(port.traceText(), "R378");
    EXPECT_EQ(lpt.SignalGet(sig_NoSignal), 0);
}

TEST_F(LptSignalsTest, IndexesAndEdgesByTable) {
    struct Sig {
        enumLPTSignals s;
        int bit;
        int reg;
    };
    const Sig sigs[] = {{sig_2_D0, 0, 0},           {sig_9_D7, 7, 0},         {sig_Ctrl_1_Strobe, 0, 2},
                        {sig_Ctrl_17_Selectinput, 3, 2}, {sig_11_Status_Busy, 7, 1}, {sig_15_Status_Error, 3, 1},
                        {sig_NoSignal, -1, 0}};
    for (const Sig &s : sigs) {
        EXPECT_EQ(lpt.BitIndex(s.s), s.bit) << s.s;
        EXPECT_EQ(lpt.RegIndex(s.s), s.reg) << s.s;
    }
    EXPECT_EQ(lpt.WhatEdge(0, 1), edge_rising);
    EXPECT_EQ(lpt.WhatEdge(1, 0), edge_falling);
    EXPECT_EQ(lpt.WhatEdge(1, 1), edge_None);
    EXPECT_EQ(lpt.WhatEdge(0, 0), edge_None);
}

TEST_F(LptSignalsTest, EdgeBetweenTwoAutomaticReadouts) {
    // Busy is bit 7, so it goes from 0 to 1 between the first two readings, while Ack stays 0 in
    // both.
    port.script(0x379, {0x00, 0x80, 0x80});
    lpt.setAutoReadOutPeriod(5);
    lpt.setAutoReadOutEnabled(true);
    int reads = 0;
    QObject::connect(&lpt, &clsLPT::DataRead, &lpt, [&](enumLPTRegOffset r, quint8) { reads += r == lpt_RegOffset_Status; });
    ASSERT_TRUE(waitUntil([&] { return reads == 2; }, 5000));
    // Stopped before the edge is checked, since a further 0x80 after 0x80 would be no change.
    lpt.setAutoReadOutEnabled(false);
    EXPECT_EQ(lpt.SignalLastEdge(sig_11_Status_Busy), edge_rising);
    EXPECT_EQ(lpt.SignalLastEdge(sig_10_Status_Ack), edge_None);
    EXPECT_EQ(box("chkS", 7)->isChecked(), true);
}

TEST_F(LptSignalsTest, AutoReadoutRequestAsksForThePeriod) {
    struct Case {
        const char *answer;  // nullptr: cancelled
        bool enabled;
        int period;
        bool message;
    };
    // Cancel and an empty answer both keep the 250 ms and switch the read-out on. "2k" becomes
    // 2000, "12.7" loses its fraction, and "0" switches off and stores 0. A refused answer such as
    // "-5" leaves the old period and the read-out off.
    const Case cases[] = {
        {nullptr, true, 250, false}, {"", true, 250, false},     {"0", false, 0, false},
        {"2k", true, 2000, false},   {"40000", false, 250, true}, {"-5", false, 250, true},
        {"12.7", true, 12, false},
    };
    QAction *item = menuItem("mnuOptions", optlpt_AutoReadout);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.answer ? c.answer : "cancel");
        // Every case starts from the same state, because the request changes both the switch and
        // the period.
        lpt.setAutoReadOutEnabled(false);
        lpt.setAutoReadOutPeriod(250);
        prompter.clear();
        if (c.answer)
            prompter.answerInput(QString::fromLatin1(c.answer));
        else
            prompter.cancelInput();
        item->trigger();
        ASSERT_GE(prompter.asked().size(), 1);
        EXPECT_EQ(prompter.asked().first().prompt, "Auto Readout period [ms]");
        EXPECT_EQ(prompter.asked().first().title, "LPT Status readout");
        EXPECT_EQ(lpt.AutoReadOutEnabled(), c.enabled);
        EXPECT_EQ(item->isChecked(), c.enabled);
        EXPECT_EQ(lpt.AutoReadOutPeriod(), c.period);
        EXPECT_EQ(panel->timerInterval(), c.period);
        // The input request is counted too, so a message makes two.
        EXPECT_EQ(prompter.asked().size(), c.message ? 2 : 1);
        if (c.message) {
            EXPECT_TRUE(prompter.last()->prompt.endsWith("\r\nAcceptable period is within [0..65535] ms"));
        }
    }
    lpt.setAutoReadOutEnabled(false);
}

TEST_F(LptSignalsTest, PortChangeRequests) {
    // To the adapter and back: the adapter is opened, then closed again.
    menuItem("mnuLPTs", 2)->trigger();
    EXPECT_EQ(lpt.PortAdr(), 0);
    EXPECT_EQ(adapter.opens, 1);
    EXPECT_EQ(panel->PortCaption(), "LPT via USB");
    menuItem("mnuLPTs", 0)->trigger();
    EXPECT_EQ(adapter.closes, 1);
    EXPECT_EQ(lpt.PortAdr(), 0x378);
    EXPECT_EQ(panel->PortCaption(), "LPT 1");

    menuItem("mnuLPTs", 1)->trigger();
    EXPECT_EQ(lpt.PortAdr(), 0x278);
    EXPECT_TRUE(menuItem("mnuLPTs", 1)->isChecked());
    EXPECT_FALSE(menuItem("mnuLPTs", 0)->isChecked());

    // A number without a port: the message, then LPT1 at its own address.
    emit panel->LPTPortChangeRequest(7);
    // The list holds every message box of the test, so the valid choices before raised none.
    EXPECT_EQ(prompter.msgBoxTexts(), QStringList({"Unknown LPT port"}));
    EXPECT_EQ(lpt.PortAdr(), 0x378);
    EXPECT_EQ(panel->PortCaption(), "LPT 1");
    // Nothing was written to any port on the way.
    EXPECT_TRUE(port.trace().isEmpty());
    // The register file's trace does not show the adapter's writes, so its data register is
    // checked separately.
    EXPECT_EQ(adapter.dataReg, 0);
}

TEST_F(LptSignalsTest, TypedAddressSelectsThePortAndGarbageFallsBackToTheStandard) {
    auto *box1 = qobject_cast<QLineEdit *>(ctrlArrayElement(panel, QStringLiteral("txtPortAdr"), 1));
    // Text is read as hexadecimal, with a leading zero or a trailing h allowed. The blank entry
    // follows 0x3BC, which shows that unusable text brings back 0x378 and does not keep the last
    // address.
    const struct {
        const char *typed;
        qint32 address;
    } cases[] = {{"03BC", 0x3BC}, {"  ", 0x378}, {"zz", 0x378}, {"80000000", 0x378}, {"12345", 0x378},
                 {"0", 0x378},    {"3bch", 0x3BC}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        box1->setText(QString::fromLatin1(c.typed));
        // setText does not emit editingFinished, so the test sends it as leaving the box would.
        emit box1->editingFinished();
        EXPECT_EQ(lpt.PortAdr(), c.address);
    }
}

TEST_F(LptSignalsTest, EnableRequestFalseRefusesLaterWrites) {
    menuItem("mnuOptions", optlpt_Enabled)->trigger();
    EXPECT_FALSE(lpt.Enabled());
    EXPECT_FALSE(menuItem("mnuOptions", optlpt_Enabled)->isChecked());
    LptEvents events(lpt);
    lpt.OutRegData(0x10);
    // Only NT appears, without a PV entry: the write is refused before PreValidate is emitted.
    EXPECT_EQ(events.text(), "NT");
    EXPECT_TRUE(port.trace().isEmpty());
}

// Uses the base fixture because the driver must be missing before initPort runs. The strobe pulse
// also stays on, so the traces below include it.
TEST_F(LptObjectTest, FirstDriverRequestWithoutItShowsTheInstallMessage) {
    port.setMissing(sim::LptRegisterFile::Driver::First, true);
    initPort();
    QAction *item = menuItem("mnuOptions", optlpt_DLPortUsed);
    EXPECT_FALSE(item->isChecked());
    port.clearTrace();
    item->trigger();
    EXPECT_EQ(prompter.msgBoxTexts(),
              QStringList({"DLPort support not avaliable on this system\r\nPlease install DLportIO.dll, sys first"}));
    EXPECT_FALSE(item->isChecked());
    // The rewrite of the data register went out through the fallback.
    EXPECT_EQ(port.traceText(), "W37A=00(FB) W378=00(FB) W37A=01(FB) W37A=00(FB)");

    // With the first driver back, the request succeeds and the accesses use it.
    port.setMissing(sim::LptRegisterFile::Driver::First, false);
    prompter.clear();
    port.clearTrace();
    item->trigger();
    EXPECT_TRUE(prompter.asked().isEmpty());
    // The same four writes as before, now without the (FB) mark of the fallback.
    EXPECT_EQ(port.traceText(), "W37A=00 W378=00 W37A=01 W37A=00");
}

TEST_F(LptSignalsTest, I2CReadThroughAStatusBoxReadsThePort) {
    port.set(0x379, 0x40);
    QObject *ctl = box("chkS", 6);
    QVariant line = 2;
    QVariant direction = 1;
    QVariant result = 0;
    hostWindowOf(ctl).I2CCallback(ctl, line, direction, result);
    EXPECT_EQ(port.traceText(), "R379");
    // Bit 6 of 0x40 is set and the box has index 6, so the result changes from its preset 0 to 1.
    EXPECT_EQ(toLong(result), 1);
    // A write direction does nothing.
    port.clearTrace();
    direction = 0;
    // A preset that no single bit could give, so an untouched result can be told from a read one.
    result = 5;
    hostWindowOf(ctl).I2CCallback(ctl, line, direction, result);
    EXPECT_TRUE(port.trace().isEmpty());
    EXPECT_EQ(toLong(result), 5);
}

TEST_F(LptSignalsTest, MaskRequestsFromThePanelKeepTheEnabledState) {
    // Register 0 gets its mask while the masks stay disabled, unlike with the direct call below.
    emit panel->InversionMaskChangeRequest(0, 0xF0);
    EXPECT_EQ(lpt.RegDataInversionMask(), 0xF0);
    EXPECT_FALSE(lpt.InversionMaskEnabled());
    // A client's mask call always leaves the masks enabled.
    lpt.SetRegInversionMask(lpt_RegOffset_Ctrl, 0x0B);
    EXPECT_TRUE(lpt.InversionMaskEnabled());
    EXPECT_TRUE(menuItem("mnuOptions", optlpt_InvMaskEnabled)->isChecked());
}

TEST_F(LptSignalsTest, CloseOfThePanelBecomesUnloadRequest) {
    int unloads = 0;
    QObject::connect(&lpt, &clsLPT::UnloadRequest, &lpt, [&] { ++unloads; });
    // A child widget counts as visible only when its parent is shown, so the host comes first.
    host.show();
    lpt.Show();
    EXPECT_TRUE(panel->isVisible());
    panel->close();
    EXPECT_EQ(unloads, 1);
    EXPECT_FALSE(panel->isVisible());
}

} // namespace
} // namespace kx::test
