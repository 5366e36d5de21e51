/*
 * Tests the serial port panel behind clsCOMport over a pseudo-terminal whose far end the test
 * holds. Bytes travel through that terminal, while the modem lines come from a fake object that
 * the fixture shares with the panel's control through a static factory. The tests act as a host or
 * a user would, then compare the panel's boxes, the control's state, the recorded CommEvents and
 * the message boxes caught by the prompter. Init leaves the port closed, so tests that need
 * traffic or line changes first open it with SetComPortAgain(1).
 */
#include "kxTestFixture.h"

#include "FakeSerialLines.h"
#include "PtyPeer.h"
#include "clsCOMport.h"
#include "kxCtrlProps.h"
#include "core/runtime/kxDragDropShared.h"
#include "kxError.h"
#include "kxHostWindow.h"
#include "ports/serial/frmCOMPort.h"
#include "ports/serial/kxSerialControl.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSerialPort>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

using namespace kx;

using kx::test::errorOf;

namespace {

// One CommEvent as the slot received it; ev is copied before the slot overwrites its reference
// argument.
struct Received {
    int port;
    int ev;
    QVariant data;
};

// Owns both ends of the link. Members are declared so that com, which uses the peer and the lines,
// would also be destroyed before them.
class COMportTest : public test::KxTest {
protected:
    sim::PtyPeer peer;
    // Shared with the control, so a test can change an input or read an output while the port is
    // open.
    std::shared_ptr<sim::FakeSerialLines> lines = std::make_shared<sim::FakeSerialLines>();
    std::unique_ptr<clsCOMport> com;
    std::vector<Received> events;

    void SetUp() override {
        ASSERT_TRUE(peer.isOpen()) << peer.errorText().toStdString();
        peer.mapToPort(1);
        // The missing-device test sets this variable and a failed assertion there would skip its
        // own cleanup, so each test starts by clearing it.
        qunsetenv("KXLIB_COM2");
        // A pseudo-terminal has no modem lines: the panel's control gets these.
        kxSerialControl::setLinesFactory([this](kxSerialControl &) { return lines; });
        com = std::make_unique<clsCOMport>();
        com->Init(comPort_COM2, nullptr);
        // com is also the context object, so the connection ends with it and the captured fixture
        // pointer is not used afterwards.
        QObject::connect(com.get(), &clsCOMport::CommEvent, com.get(),
                         [this](enumComPorts port, qint16 &ev, QVariant &data) {
                             events.push_back({int(port), ev, data});
                             ev = 99;   // not read back
                         });
    }
    // The factory is static and captures this fixture, so it must be cleared before the fixture
    // goes, or a control made by a later test would call into a dead object. The panel is released
    // first, and events still queued then run.
    void TearDown() override {
        com.reset();
        kxSerialControl::setLinesFactory(nullptr);
        processEvents();
    }

    // Gives nullptr when GetCtrl finds nothing or the control is not a T. Index -1 stands for no
    // index; indexes of chkD are pin numbers minus one, so 3 is pin 4, DTR.
    template <typename T = QObject>
    T *ctrl(const QString &name, int index = -1) {
        return qobject_cast<T *>(com->GetCtrl(name, enumCommSignals(index)).value<QObject *>());
    }
    kxSerialControl *control() { return qobject_cast<kxSerialControl *>(com->MSComm().value<QObject *>()); }
    // Dereferences the lookup unchecked, so the name must be that of a combo box.
    QString selection(const char *name) { return ctrl<QComboBox>(name)->currentText(); }
    // The boxes are inverted: 0 stands for a line that is on, 1 for one that is off. Output boxes
    // can differ from their line just after opening, as they still show 0 then.
    int chk(int i) { return getCtrlProperty(ctrl("chkD", i), "Value").toInt(); }
};

TEST_F(COMportTest, InitLeavesThePortClosedWithTheDefaults) {
    EXPECT_EQ(selection("cmbPort"), "None");
    EXPECT_EQ(selection("cmbBaud"), "19200");
    EXPECT_EQ(selection("cmbParity"), "No");
    EXPECT_EQ(selection("cmbDatabits"), "8");
    EXPECT_EQ(selection("cmbStopbits"), "1");
    kxSerialControl *c = control();
    ASSERT_NE(c, nullptr);
    EXPECT_FALSE(c->PortOpen());
    EXPECT_EQ(c->Settings(), "19200,N,8,1");
    EXPECT_EQ(c->InputMode(), 1);
    EXPECT_EQ(c->RThreshold(), 1);
    ASSERT_TRUE(peer.write("x"));
    // Gives a byte that wrongly got through the closed port time to raise an event before the list
    // is checked.
    QTest::qWait(30);
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(prompter.asked().isEmpty());
    // Hosts reach the control's members by name.
    EXPECT_EQ(com->MSComm().value<QObject *>()->property("Settings").toString(), "19200,N,8,1");
}

TEST_F(COMportTest, SelectingPortsAndRatesByPosition) {
    // Both lines start on, so finding them off below proves that opening switched them off.
    lines->dtr = lines->rts = true;
    // Position 0 is "None" and position 1 is COM1, the port mapped to the peer.
    com->SetComPortAgain(1);
    kxSerialControl *c = control();
    ASSERT_TRUE(c->PortOpen());
    EXPECT_EQ(c->devicePath(), peer.slavePath());
    EXPECT_EQ(c->Settings(), "19200,N,8,1");
    EXPECT_FALSE(lines->dtr);
    EXPECT_FALSE(lines->rts);

    com->SetBaudrateAgain(5);
    EXPECT_EQ(selection("cmbBaud"), "9600");
    EXPECT_EQ(c->Settings(), "9600,N,8,1");
    EXPECT_EQ(c->port()->baudRate(), 9600);
    // Choosing the selected entry again reopens / reapplies.
    c->setSettings("1200,N,8,1");
    // The list already stands at position 5, so a combo box would signal no change. The call must
    // still push 9600 over the 1200 set directly on the control.
    com->SetBaudrateAgain(5);
    EXPECT_EQ(c->Settings(), "9600,N,8,1");
    com->SetComPortAgain(1);
    EXPECT_TRUE(c->PortOpen());

    // The rates occupy positions 0 to 12, so 13 is the first one past the end; for the ports that
    // is 3.
    EXPECT_EQ(errorOf([&] { com->SetBaudrateAgain(13); }), 380);
    EXPECT_EQ(errorOf([&] { com->SetComPortAgain(3); }), 380);
    EXPECT_EQ(errorOf([&] { com->SetComPortAgain(-1); }), 380);
    // A refused position must leave both the selection and the open port as they were.
    EXPECT_EQ(selection("cmbBaud"), "9600");
    EXPECT_TRUE(c->PortOpen());

    com->SetComPortAgain(0);
    EXPECT_FALSE(c->PortOpen());
    EXPECT_EQ(selection("cmbPort"), "None");
    EXPECT_TRUE(prompter.asked().isEmpty());
}

TEST_F(COMportTest, BytesBothWaysThroughThePseudoTerminal) {
    com->SetComPortAgain(1);
    // Each character goes out as one byte, so the last one is sent as E9, not as a two-byte UTF-8
    // sequence. The TxD boxes then show that last byte, 233 or E9.
    com->Send(QStringLiteral("AB\u00e9"));
    EXPECT_EQ(peer.read(3), QByteArray("AB\xe9"));
    EXPECT_EQ(ctrl<QLineEdit>("txtTxD")->text(), "233");
    EXPECT_EQ(ctrl<QLineEdit>("txtTxDhex")->text(), "E9");

    ASSERT_TRUE(peer.write(QByteArray("\x41", 1)));
    // Reception needs the event loop, so the test waits with a limit instead of checking at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !events.empty(); }, 2000));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].port, 1);
    EXPECT_EQ(events[0].ev, comEvReceive);
    EXPECT_EQ(events[0].data, QVariant(QStringLiteral("A")));
    EXPECT_EQ(ctrl<QLineEdit>("txtRxD")->text(), "65");
    EXPECT_EQ(ctrl<QLineEdit>("txtRxDhex")->text(), "41");

    // Several bytes: the boxes show the first, the event carries all.
    events.clear();
    ASSERT_TRUE(peer.write(QByteArray("\x07\x80\xff", 3)));
    QString all;
    // The three bytes may arrive in one event or in several, so the data of all events so far is
    // joined again on each try.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        all.clear();
        for (const auto &e : events)
            all += e.data.toString();
        return all.size() >= 3;
    }, 2000));
    EXPECT_EQ(all, QStringLiteral("\u0007\u20ac\u00ff"));   // one ANSI character per byte
    EXPECT_EQ(ctrl<QLineEdit>("txtRxD")->text(), "7");

    // Sending with the port closed is ignored.
    com->SetComPortAgain(0);
    EXPECT_NO_THROW(com->Send("Z"));
    // The box still takes the byte, as "Z" is 90; only the transmission is dropped.
    EXPECT_EQ(ctrl<QLineEdit>("txtTxD")->text(), "90");
}

// Picks combinations by list position and checks the settings text they build. For example {0, 2,
// 3, 0} gives 110 baud, even parity, 7 data bits and 1 stop bit: "110,E,7,1".
TEST_F(COMportTest, SettingsTextForSelectorCombinations) {
    struct Case {
        int baud, parity, data, stop;   // list positions
        const char *text;               // expected settings, or the text refused
        bool refused;
    } cases[] = {
        {7, 0, 4, 0, "19200,N,8,1", false},    {7, 1, 4, 2, "19200,O,8,2", false},
        {0, 2, 3, 0, "110,E,7,1", false},      {12, 3, 1, 2, "256000,M,5,2", false},
        {5, 4, 2, 0, "9600,S,6,1", false},     {11, 0, 4, 0, "128000,N,8,1", false},
        {7, 0, 4, 1, "19200,N,8,1.5", true},   {7, 0, 0, 0, "19200,N,4,1", true},
    };
    for (const Case &c : cases) {
        // Returns to 19200,N,8,1, so that a refused case can be seen to leave exactly these
        // settings in the control.
        ctrl<QComboBox>("cmbBaud")->setCurrentIndex(7);
        ctrl<QComboBox>("cmbParity")->setCurrentIndex(0);
        ctrl<QComboBox>("cmbDatabits")->setCurrentIndex(4);
        ctrl<QComboBox>("cmbStopbits")->setCurrentIndex(0);
        // Cleared after the reset, since its intermediate combinations are not part of the case.
        prompter.clear();
        // The user picks each selector in turn.
        ctrl<QComboBox>("cmbParity")->setCurrentIndex(c.parity);
        // Each pick applies the settings at once, so the combinations on the way count too. The
        // fourth case passes through 19200,M,8,1, then 19200,M,5,1 and 19200,M,5,2 before it
        // reaches 256000,M,5,2, and none of them may raise a message.
        ctrl<QComboBox>("cmbDatabits")->setCurrentIndex(c.data);
        ctrl<QComboBox>("cmbStopbits")->setCurrentIndex(c.stop);
        ctrl<QComboBox>("cmbBaud")->setCurrentIndex(c.baud);
        if (c.refused) {
            // At least one, as more than one pick may be refused; the last message is the one
            // compared.
            ASSERT_GE(prompter.asked().size(), 1) << c.text;
            EXPECT_TRUE(prompter.asked().last().prompt.startsWith("Invalid property value\r\n")) << c.text;
            EXPECT_TRUE(prompter.asked().last().prompt.endsWith(c.text)) << c.text;
            EXPECT_EQ(prompter.asked().last().title, "COM port control");
            EXPECT_EQ(control()->Settings(), "19200,N,8,1") << c.text;
        } else {
            EXPECT_TRUE(prompter.asked().isEmpty()) << c.text;
            EXPECT_EQ(control()->Settings(), c.text);
        }
    }

    // Settings the device refuses at opening (a pseudo-terminal only carries 8
    // data bits): reported, the port stays closed and the selector shows "None".
    ctrl<QComboBox>("cmbDatabits")->setCurrentIndex(3);
    // Only messages from the opening itself are to be counted.
    prompter.clear();
    com->SetComPortAgain(1);
    EXPECT_FALSE(control()->PortOpen());
    EXPECT_EQ(selection("cmbPort"), "None");
    ASSERT_EQ(prompter.asked().size(), 1);
    EXPECT_TRUE(prompter.asked()[0].prompt.endsWith(",7,1"));
    ctrl<QComboBox>("cmbDatabits")->setCurrentIndex(4);
    // The failed opening put the selector back on "None", so this is a fresh pick, now with 8 data
    // bits.
    com->SetComPortAgain(1);
    EXPECT_TRUE(control()->PortOpen());
}

// Walks each output through off and on, checking that box, line and GetSignal agree. For DTR,
// bit_Set moves the box from 0 to 1 and leaves the line off; bit_Reset moves it back to 0 and
// switches the line on. For TxD the line is the break.
TEST_F(COMportTest, OutputSignalsFollowTheCheckBoxConvention) {
    com->SetComPortAgain(1);
    kxSerialControl *c = control();
    frmCOMPort *f = qobject_cast<frmCOMPort *>(ctrl("cmbPort")->parent());
    ASSERT_NE(f, nullptr);

    // After opening the lines are off while the boxes still show 0: the value a
    // box already shows is no click, so the line stays as it is.
    com->SetSignal(comSignalOut_DTR, bit_Reset);
    EXPECT_FALSE(lines->dtr);

    struct Step {
        enumCommSignalsOut signal;
        enumBitValue value;
        int box;
        bool line;   // the line's state after the step
    } steps[] = {
        {comSignalOut_TxD, bit_Set, 2, false},  {comSignalOut_TxD, bit_Reset, 2, true},
        {comSignalOut_DTR, bit_Set, 3, false},  {comSignalOut_DTR, bit_Reset, 3, true},
        {comSignalOut_RTS, bit_Set, 6, false},  {comSignalOut_RTS, bit_Reset, 6, true},
    };
    for (const Step &s : steps) {
        com->SetSignal(s.signal, s.value);
        EXPECT_EQ(chk(s.box), int(s.value));
        // Picks the fake's state that belongs to the signal: the break for TxD, otherwise DTR or
        // RTS.
        const bool line = s.signal == comSignalOut_TxD ? lines->brk : s.signal == comSignalOut_DTR ? lines->dtr : lines->rts;
        EXPECT_EQ(line, s.line) << s.signal << " " << s.value;
        EXPECT_EQ(f->GetSignal(s.signal), s.line ? 0 : 1);
    }
    EXPECT_TRUE(c->PortOpen());

    // The same value again is no click: the line is not switched again.
    com->SetSignal(comSignalOut_TxD, bit_Reset);
    // The count shows a repeated switch to the same state, which the break flag alone would hide.
    const int changes = lines->breakChanges;
    com->SetSignal(comSignalOut_TxD, bit_Reset);
    EXPECT_EQ(lines->breakChanges, changes);
    EXPECT_TRUE(f->TxDBreak());

    // A user's click switches the line too.
    auto *dtr = ctrl<QCheckBox>("chkD", 3);
    const bool before = lines->dtr;
    // Clicks near the left edge, on the indicator, because a check box ignores clicks beyond its
    // indicator and text.
    QTest::mouseClick(dtr, Qt::LeftButton, {}, QPoint(5, dtr->height() / 2));
    EXPECT_EQ(lines->dtr, !before);

    // An unknown signal is reported in a message box with its number and raises no error.
    com->SetSignal(enumCommSignalsOut(5), bit_Set);
    ASSERT_EQ(prompter.asked().size(), 1);
    EXPECT_EQ(prompter.asked()[0].prompt, "Unknown output signal for Comm port:5");

    // Input pins and fixed pins.
    EXPECT_EQ(f->GetSignal(comSignal_RxD), 0);
    EXPECT_EQ(f->GetSignal(5), 1);
    EXPECT_EQ(f->GetSignal(comSignal_RI), 1);
    EXPECT_EQ(f->GetSignal(comSignal_CTS), 1);
    lines->in.cts = true;
    // The fake changes silently; the control learns of the new CTS state by polling.
    c->pollLines();
    EXPECT_EQ(f->GetSignal(comSignal_CTS), 0);
}

// Sets one input at a time and polls by hand, so each change must give exactly one event. Both
// edges raise the same code, without data, and the box tells which edge it was.
TEST_F(COMportTest, InputLineChangesShowInTheBoxesAndRaiseCommEvent) {
    com->SetComPortAgain(1);
    kxSerialControl *c = control();
    struct Case {
        // Pointer to member, so one loop can drive any of the inputs.
        bool SerialLines::Inputs::*line;
        int box;
        int code;
    } cases[] = {
        {&SerialLines::Inputs::cts, 7, comEvCTS},
        {&SerialLines::Inputs::dsr, 5, comEvDSR},
        {&SerialLines::Inputs::cd, 0, comEvCD},
    };
    for (const Case &k : cases) {
        // On comes first because the lines start off; off first would be no change and raise
        // nothing.
        for (bool holding : {true, false}) {
            events.clear();
            lines->in.*(k.line) = holding;
            c->pollLines();
            ASSERT_EQ(events.size(), 1u) << k.code;
            EXPECT_EQ(events[0].ev, k.code);
            EXPECT_FALSE(events[0].data.isValid());
            EXPECT_EQ(chk(k.box), holding ? 0 : 1) << k.code;
        }
    }
    // Ring and line errors are only passed on.
    events.clear();
    const int ringBox = chk(8);
    lines->in.ri = true;
    lines->count.frame = 1;
    // One poll finds both changes and reports the ring before the framing error, which shows as
    // the counter going from 0 to 1.
    c->pollLines();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].ev, comEvRing);
    EXPECT_EQ(events[1].ev, comEventFrame);
    EXPECT_EQ(chk(8), ringBox);
}

TEST_F(COMportTest, AnOutputWiredBackToAnInputShowsAtOnce) {
    // A bit-banged bus: RTS drives the line that CTS reads, DTR the one DSR reads.
    lines->onOutput = [this] {
        // Runs inside the output change, so the input already has its new level when that change
        // returns.
        lines->in.cts = lines->rts;
        lines->in.dsr = lines->dtr;
    };
    com->SetComPortAgain(1);
    auto *rtsBox = ctrl("chkD", 6);
    auto *ctsBox = ctrl("chkD", 7);
    // Needed because setting 0 on a box that already shows 0 is no click, and the first level
    // below would then switch nothing.
    setCtrlProperty(rtsBox, "Value", 1);   // the box now shows the line as it is (off)
    for (int level : {0, 1, 0, 1}) {
        setCtrlProperty(rtsBox, "Value", level);
        // No poll or event loop pass happens in between: changing an output must itself refresh
        // the input boxes.
        EXPECT_EQ(getCtrlProperty(ctsBox, "Value").toInt(), level);
    }
    com->SetSignal(comSignalOut_DTR, bit_Set);
    com->SetSignal(comSignalOut_DTR, bit_Reset);
    EXPECT_EQ(chk(5), 0);
}

// Lookup is case-sensitive and gives an invalid value for an unknown name or an index past the
// last box, 8. An index on a control that is not an array raises 343 instead. Without an index,
// chkD gives its first box.
TEST_F(COMportTest, GetCtrlByNameAndIndex) {
    auto *dtr = ctrl<QCheckBox>("chkD", 3);
    ASSERT_NE(dtr, nullptr);
    EXPECT_EQ(dtr->text(), "4 DTR");
    EXPECT_EQ(ctrl<QCheckBox>("chkD", 8)->text(), "RI    9");
    EXPECT_EQ(ctrl<QCheckBox>("chkD")->text(), "1 CD");
    QObject *port = ctrl("cmbPort");
    ASSERT_NE(port, nullptr);
    EXPECT_EQ(ctrl("cmbPort", -1), port);
    EXPECT_FALSE(com->GetCtrl("cmbport").isValid());
    EXPECT_FALSE(com->GetCtrl("nothing").isValid());
    EXPECT_FALSE(com->GetCtrl("chkD", enumCommSignals(9)).isValid());
    EXPECT_EQ(errorOf([&] { com->GetCtrl("cmbPort", comSignal_CD); }), 343);

    // The main window's shut-down: port closed through the control, selector to None.
    com->SetComPortAgain(1);
    // Closes the control behind the panel's back, so the selector still shows COM1; moving it to
    // "None" must then cope with a port already closed.
    com->MSComm().value<QObject *>()->setProperty("PortOpen", false);
    setCtrlProperty(port, "ListIndex", 0);
    EXPECT_FALSE(control()->PortOpen());
    EXPECT_EQ(selection("cmbPort"), "None");
}

TEST_F(COMportTest, APortHeldElsewhereIsReportedAndTheSelectorGoesBackToNone) {
    kxSerialControl lin;   // another client of the same device
    lin.setCommPort(1);
    lin.setPortOpen(true);

    prompter.answerMsgBox(vbOK);
    com->SetComPortAgain(1);
    ASSERT_EQ(prompter.asked().size(), 1);
    EXPECT_EQ(prompter.asked()[0].prompt,
              "Port already open\r\nCheck if other COM clients (LiN master) has released required port");
    EXPECT_EQ(prompter.asked()[0].title, "COM port control");
    EXPECT_EQ(selection("cmbPort"), "None");
    EXPECT_FALSE(control()->PortOpen());
    // The failed attempt must not disturb the client that holds the device.
    EXPECT_TRUE(lin.PortOpen());

    lin.setPortOpen(false);
    com->SetComPortAgain(1);
    EXPECT_TRUE(control()->PortOpen());
}

TEST_F(COMportTest, AMissingDeviceIsReportedAndTheSelectorGoesBackToNone) {
    qputenv("KXLIB_COM2", "/dev/kx-no-such-device");
    com->SetComPortAgain(2);
    EXPECT_FALSE(control()->PortOpen());
    EXPECT_EQ(selection("cmbPort"), "None");
    ASSERT_EQ(prompter.asked().size(), 1);
    EXPECT_TRUE(prompter.asked()[0].prompt.startsWith("Invalid port number\r\nCOM2 has no serial device"));
    qunsetenv("KXLIB_COM2");
}

// Closing the far end hangs the terminal up. The control must notice by itself, and the user is
// told once, however many calls follow.
TEST_F(COMportTest, AVanishedDeviceClosesThePortOnceAndLaterCallsAreSafe) {
    // Cleared before the port opens, so that the control uses the terminal's own lines instead of
    // the fake.
    kxSerialControl::setLinesFactory(nullptr);   // the real (absent) lines of the pty
    com->SetComPortAgain(1);
    ASSERT_TRUE(control()->PortOpen());
    peer.closeMaster();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !control()->PortOpen(); }, 3000));
    // Leaves time for a second report, which would make the count below fail.
    QTest::qWait(60);
    EXPECT_EQ(selection("cmbPort"), "None");
    ASSERT_EQ(prompter.count(sim::ScriptedPrompter::Asked::MsgBox), 1);
    EXPECT_TRUE(prompter.asked()[0].prompt.contains(peer.slavePath()));

    EXPECT_NO_THROW(com->Send("after"));
    EXPECT_NO_THROW(com->SetSignal(comSignalOut_TxD, bit_Reset));
    EXPECT_NO_THROW(com->SetComPortAgain(0));
    EXPECT_NO_THROW(com->SetBaudrateAgain(3));
    EXPECT_EQ(prompter.count(sim::ScriptedPrompter::Asked::MsgBox), 1);
}

// Typing in a decimal box updates its hex twin and the reverse, keeping the low byte: 300 is 0x12C
// and shows as 2C, -1 as FF. Hex text is read up to the first bad character, so "1fz" gives 1F, or
// 31, and "zz" gives 0.
TEST_F(COMportTest, ByteBoxesMirrorEachOther) {
    struct Case {
        const char *box, *text, *twin, *expected;
    } cases[] = {
        {"txtRxDhex", "FF", "txtRxD", "255"}, {"txtTxD", "300", "txtTxDhex", "2C"},
        {"txtTxD", "5", "txtTxDhex", "05"},   {"txtRxDhex", "1fz", "txtRxD", "31"},
        {"txtRxDhex", "zz", "txtRxD", "0"},   {"txtRxD", "-1", "txtRxDhex", "FF"},
    };
    for (const Case &c : cases) {
        auto *box = ctrl<QLineEdit>(c.box);
        box->clear();
        // Types key by key, so the twin follows each partial value: "300" passes through 3 and 30.
        QTest::keyClicks(box, c.text);
        EXPECT_EQ(ctrl<QLineEdit>(c.twin)->text(), c.expected) << c.box << " " << c.text;
    }
    // Text that is no whole number leaves the twin as it was.
    ctrl<QLineEdit>("txtTxD")->setText("12");
    // The twin keeps 0C, the hex form of the 12 entered before.
    ctrl<QLineEdit>("txtTxD")->setText("x");
    EXPECT_EQ(ctrl<QLineEdit>("txtTxDhex")->text(), "0C");
}

TEST_F(COMportTest, DragAndDropOnThePanel) {
    frmCOMPort *f = qobject_cast<frmCOMPort *>(ctrl("cmbPort")->parent());
    com->SetComPortAgain(1);
    auto *txd = ctrl<QCheckBox>("chkD", 2);
    ASSERT_EQ(chk(2), 0);
    // A drop acts like a click: the box goes from 0 to 1 with the break off, and the next drop
    // brings back 0 and sets the break.
    f->DropOnCtrl(txd);
    EXPECT_EQ(chk(2), 1);
    EXPECT_FALSE(lines->brk);
    f->DropOnCtrl(txd);
    EXPECT_EQ(chk(2), 0);
    EXPECT_TRUE(lines->brk);

    // A drop turns "1" into "0" and "7" into "1" in these boxes, while txtTxDhex still reads "1"
    // afterwards.
    struct Case {
        const char *box, *before, *after;
    } cases[] = {{"txtTxD", "1", "0"}, {"txtRxD", "7", "1"}, {"txtRxDhex", "1", "0"}, {"txtTxDhex", "1", "1"}};
    for (const Case &c : cases) {
        ctrl<QLineEdit>(c.box)->setText(c.before);
        f->DropOnCtrl(ctrl<QLineEdit>(c.box));
        EXPECT_EQ(ctrl<QLineEdit>(c.box)->text(), c.after) << c.box;
    }

    QWidget otherWindow;
    auto *other = new QCheckBox(&otherWindow);   // a control of another window
    f->DragOverPanel(other);
    // The control dragged over the panel is recorded for the whole program, even when it belongs
    // to another window.
    EXPECT_EQ(kxGlobals::GetDragDropCtrl().value<QObject *>(), other);
}

// Closing the window must not end the session: the host gets one UnloadRequest, the port stays
// open and Show brings the panel back. Only releasing com closes the port.
TEST_F(COMportTest, ClosingByHandOnlyHidesAndAsksToUnload) {
    com->SetComPortAgain(1);
    com->Show();
    // The native window must exist and be shown before it can be closed through its handle.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(ctrl<QWidget>("cmbPort")->window()));
    QSignalSpy unload(com.get(), &clsCOMport::UnloadRequest);
    QWidget *panel = ctrl<QWidget>("cmbPort")->window();
    panel->windowHandle()->close();   // as the window manager's close button
    processEvents();
    EXPECT_EQ(unload.count(), 1);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_TRUE(control()->PortOpen());
    com->Show();
    EXPECT_TRUE(panel->isVisible());

    // The host window calls of instrument links and the I2C master do nothing here.
    HostWindow &host = hostWindowOf(ctrl("chkD", 3));
    QObject *rxd = ctrl("txtRxD"), *txd = ctrl("txtTxD");
    EXPECT_FALSE(host.GenericMeterReadout(rxd).isValid());
    QObject *c = ctrl("chkD", 3);
    QVariant sig = 1, dir = 0, val = 1;
    EXPECT_NO_THROW(host.I2CCallback(c, sig, dir, val));
    EXPECT_NO_THROW(host.SetGeneratedValue(txd, 5));
    EXPECT_EQ(chk(3), 0);

    // Releasing the object closes the port.
    QPointer<kxSerialControl> ctl = control();
    com.reset();
    EXPECT_TRUE(!ctl || !ctl->PortOpen());
    EXPECT_EQ(peer.write("x"), true);
}

} // namespace

TEST_F(COMportTest, InputBoxesShowTheLinesAsTheyAreWhenThePortOpens) {
    // Set before opening, so no later change can explain the boxes: they must come from the state
    // read as the port opens.
    lines->in.cts = true;
    lines->in.dsr = false;
    lines->in.cd = true;
    com->SetComPortAgain(1);
    ASSERT_TRUE(control()->PortOpen());
    EXPECT_EQ(chk(7), 0);
    EXPECT_EQ(chk(5), 1);
    EXPECT_EQ(chk(0), 0);
}
