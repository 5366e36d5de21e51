// The parallel-port panel on its own, offscreen, with an owner that records the
// panel's requests and answers them the way the port object does.
#include "LptTestSupport.h"
#include "core/runtime/kxDragDropShared.h"
#include "kxControls.h"
#include "kxError.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

namespace kx::test {
namespace {

// Stands in for the port object while the panel is tested alone. Its constructor connects to the
// panel's signals; each handler appends one line of text such as "Data(0,4,1)" to a shared list,
// and some also answer by calling back into the panel. The fixture below drives the widgets with
// real clicks and keys, then compares that list and the widgets' state. Tests clear the list
// before the step they examine, so what is left shows both which requests were raised and in what
// order.
class RecordingOwner : public QObject {
public:
    // The reference is kept for the answers, so the panel has to outlive this object. Passing this
    // as the context of each connection ends it when the owner goes.
    explicit RecordingOwner(frmLPT &p) : panel(p) {
        // Recorded before it is answered, so the list shows requests in the order the panel raised
        // them. The answer is a redraw from inside the signal, and the panel must cope with that
        // re-entry while it is still handling the click or key.
        connect(&p, &frmLPT::DataChangeRequest, this, [this](quint8 off, quint8 v, bool strobe) {
            add(QStringLiteral("Data(%1,%2,%3)").arg(off).arg(v).arg(int(strobe)));
            if (echo)
                panel.UpdateReg(off, v, true);
        });
        connect(&p, &frmLPT::EnableChangeRequest, this, [this](bool f) { add(flag("Enable", f)); });
        // The address makes a round trip: the owner asks the panel for it, which takes it from the
        // port's address box or the standard value, and hands it back with ShowPort. The port menu
        // test reads the ticks, the title and the visible box after this answer.
        connect(&p, &frmLPT::LPTPortChangeRequest, this, [this](qint16 port) {
            add(QStringLiteral("Port(%1)").arg(port));
            qint32 address = -1;
            panel.GetPortAddress(port, address);
            lastAddress = address;
            panel.ShowPort(port, address);
        });
        // These option requests are recorded but not answered. That lets the options test see that
        // a tick stays where it was until a setter is called.
        connect(&p, &frmLPT::AccessMethodChangeRequest, this, [this](bool f) { add(flag("Access", f)); });
        connect(&p, &frmLPT::DirectOutputChangeRequest, this, [this](bool f) { add(flag("Direct", f)); });
        connect(&p, &frmLPT::SuppressLog, this, [this](bool f) { add(flag("SuppressLog", f)); });
        connect(&p, &frmLPT::NoEchoToObjects, this, [this](bool f) { add(flag("NoEcho", f)); });
        connect(&p, &frmLPT::ScanStatusRequest, this, [this] { add(QStringLiteral("Scan")); });
        // The signal passes its arguments in the order data, control, status, while the array is
        // indexed by register offset: 0 data, 1 status, 2 control. Hence the indices 0, 2, 1;
        // swapping the last two would paint the control mask on the status boxes.
        connect(&p, &frmLPT::GetRegInversionMasks, this, [this](QVariant &en, quint8 &d, quint8 &c, quint8 &s) {
            en = invEnabled;
            d = masks[0];
            c = masks[2];
            s = masks[1];
        });
        // The registers read as zero for this owner, so bits that a test finds set come from
        // clicks, keys, UpdateReg or saved settings.
        connect(&p, &frmLPT::GetRegisterContent, this, [](quint8 &d, quint8 &c, quint8 &s) { d = c = s = 0; });
        // The mask is logged as two upper-case hex digits, so 8 becomes "Mask(0,08)" and 0x0B
        // becomes "Mask(2,0B)". It is also stored, because the panel fetches the masks back
        // through GetRegInversionMasks when it repaints.
        connect(&p, &frmLPT::InversionMaskChangeRequest, this, [this](quint8 off, quint8 mask) {
            add(QStringLiteral("Mask(%1,%2)").arg(off).arg(QString::number(mask, 16).rightJustified(2, QLatin1Char('0')).toUpper()));
            masks[off % 3] = mask;
        });
        // Unlike the other options, this one is answered with the panel's setter, since the mask
        // editor test needs the mode really to change.
        connect(&p, &frmLPT::InversionEnabledChangeRequest, this, [this](bool f) {
            add(flag("InvEnabled", f));
            invEnabled = f;
            panel.SetInversionMaskEnabled(f);
        });
        connect(&p, &frmLPT::AutoReadoutChangeRequest, this, [this](bool f, qint16 period) {
            add(QStringLiteral("AutoReadout(%1,%2)").arg(int(f)).arg(period));
        });
        connect(&p, &frmLPT::UnloadRequest, this, [this] { add(QStringLiteral("Unload")); });
    }
    static QString flag(const char *name, bool f) { return QStringLiteral("%1(%2)").arg(name).arg(int(f)); }
    void add(const QString &s) { requests.append(s); }

    frmLPT &panel;
    QStringList requests;
    bool echo = true;
    bool invEnabled = false;
    quint8 masks[3] = {0, 0, 0};
    qint32 lastAddress = 0;
};

// Holds one shown panel on LPT 1 with its recording owner, and the helpers that find widgets by
// name and array index. The lookups return null for a widget that is not there, and the tests use
// most results directly, so a renamed control ends in a crash instead of a failed expectation.
class LptPanelTest : public LptTest {
protected:
    // The port is shown before the panel is initialised, and the list is cleared last, so requests
    // raised while starting up do not count in the tests.
    void SetUp() override {
        LptTest::SetUp();
        panel.ShowPort(1, 0x378);
        panel.InitPanel(true, true, false);
        panel.show();
        owner.requests.clear();
    }

    QCheckBox *box(const char *name, int i) const {
        return qobject_cast<QCheckBox *>(ctrlArrayElement(&panel, QString::fromLatin1(name), i));
    }
    template <typename T> T *ctl(const char *name) const { return panel.findChild<T *>(QString::fromLatin1(name)); }
    // The actions of one menu share an object name and differ only in their index, so the name
    // alone would not pick one. The index counts from 0: item 1 of mnuLPTs is port 2.
    QAction *item(const char *name, int i) const {
        for (QAction *a : panel.findChildren<QAction *>(QString::fromLatin1(name)))
            if (ctrlIndex(a) == i)
                return a;
        return nullptr;
    }
    // Clicks near the left edge at half height, where the check mark sits. A check box reacts only
    // over its mark and label, so a click in the middle of a wide box with a short label could
    // miss.
    static void click(QWidget *w) { QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(6, w->height() / 2)); }
    // Folds the eight boxes into a byte from bit 7 down, doubling at each step. With only box 2
    // checked the value becomes 1 at n = 2, then 2, then 4.
    quint8 boxes(const char *name) const {
        int v = 0;
        for (int n = 7; n >= 0; --n)
            v = 2 * v + (box(name, n)->isChecked() ? 1 : 0);
        return quint8(v);
    }
    // Selecting the old text first makes the first key replace it. Keys go in one at a time, so
    // the panel reacts to each prefix: "12" is seen as "1" and then "12". An empty text sends no
    // key and leaves the old one standing.
    void type(QLineEdit *e, const QString &text) {
        e->setFocus();
        e->selectAll();
        QTest::keyClicks(e, text);
    }

    // The panel is declared before its owner, so it is built first and destroyed last; the owner
    // holds a reference to it.
    frmLPT panel;
    RecordingOwner owner{panel};
};

// A redraw by the owner pads hex to two digits, whereas typing leaves "C" for 12. The later tests
// use this difference to tell which of the two wrote the hex box.
TEST_F(LptPanelTest, RedrawShowsTwoHexDigits) {
    const struct {
        quint8 v;
        const char *hex;
    } cases[] = {{0x0A, "0A"}, {0x05, "05"}, {0xFF, "FF"}, {0x00, "00"}};
    for (const auto &c : cases) {
        panel.UpdateReg(0, c.v, true);
        EXPECT_EQ(ctl<QLineEdit>("txtDhex")->text(), c.hex);
        EXPECT_EQ(boxes("chkD"), c.v);
        panel.UpdateReg(1, c.v, true);
        EXPECT_EQ(ctl<QLineEdit>("txtShex")->text(), c.hex);
        EXPECT_EQ(ctl<QLineEdit>("txtS")->text(), QString::number(c.v));
        EXPECT_EQ(boxes("chkS"), c.v);
    }
    // Redraws raise nothing, not even through the boxes they set.
    EXPECT_TRUE(owner.requests.isEmpty());
}

// Each key that leaves a readable number sends a request at once, and the value is held within a
// byte: 300 is sent as 3, 30 and 255, and the box is rewritten to "255". The hex box keeps its
// unpadded form although the owner answers with a redraw, so that echo does not overwrite what is
// being typed.
TEST_F(LptPanelTest, TypedDataValues) {
    struct Case {
        const char *typed;
        QStringList requests;
        const char *text;
        const char *hex;
        quint8 bits;
    };
    // The cases run in order on one panel and depend on it: "x7" sends nothing, so its expected
    // "2" is what "2.5" left in the register. In "1e9" the middle step "1e" is no number and sends
    // nothing, then the full text is cut to 255.
    const Case cases[] = {
        {"300", {"Data(0,3,1)", "Data(0,30,1)", "Data(0,255,1)"}, "255", "FF", 0xFF},
        {"12", {"Data(0,1,1)", "Data(0,12,1)"}, "12", "C", 12},
        // A text that is more than a number sends nothing: "1k" is no 1, "x7"
        // and a lone "-" no 0; the register keeps the last number typed.
        {"1k", {"Data(0,1,1)"}, "1k", "1", 1},
        {"-1", {"Data(0,255,1)"}, "-1", "FF", 0xFF},
        {"2.5", {"Data(0,2,1)", "Data(0,2,1)", "Data(0,2,1)"}, "2.5", "2", 2},
        {"x7", {}, "x7", "2", 2},
        {"1e9", {"Data(0,1,1)", "Data(0,255,1)"}, "255", "FF", 0xFF},
        {"12O", {"Data(0,1,1)", "Data(0,12,1)"}, "12O", "C", 12},
    };
    QLineEdit *txtD = ctl<QLineEdit>("txtD");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        owner.requests.clear();
        type(txtD, QString::fromLatin1(c.typed));
        EXPECT_EQ(owner.requests, c.requests);
        EXPECT_EQ(txtD->text(), c.text);
        EXPECT_EQ(ctl<QLineEdit>("txtDhex")->text(), c.hex);
        EXPECT_EQ(boxes("chkD"), c.bits);
        // The colour is judged by the text as typed, not as it stands afterwards. Only "1k", "x7"
        // and "12O" hold a character outside the set, so these three must be red and the others
        // must not.
        EXPECT_EQ(txtD->palette().color(QPalette::Text) == QColor(255, 0, 0),
                  QString::fromLatin1(c.typed).contains(QRegularExpression("[^0-9.e-]")));
    }
    // Emptying the box counts as 0 and is sent, unlike a text that is no number. Backspace is
    // needed here because type() cannot produce an empty box.
    owner.requests.clear();
    txtD->selectAll();
    QTest::keyClick(txtD, Qt::Key_Backspace);
    EXPECT_EQ(owner.requests, QStringList({"Data(0,0,1)"}));
    EXPECT_EQ(ctl<QLineEdit>("txtDhex")->text(), "0");
    EXPECT_EQ(boxes("chkD"), 0);
}

TEST_F(LptPanelTest, TypedControlAndStatusValues) {
    type(ctl<QLineEdit>("txtC"), QStringLiteral("5"));
    EXPECT_EQ(owner.requests, QStringList({"Data(2,5,1)"}));
    EXPECT_EQ(boxes("chkC"), 5);
    owner.requests.clear();
    // Status is a register the panel does not write, so typing there raises no request. The text
    // is still limited to a byte, 999 becoming 255, and the hex box follows.
    type(ctl<QLineEdit>("txtS"), QStringLiteral("999"));
    EXPECT_TRUE(owner.requests.isEmpty());
    EXPECT_EQ(ctl<QLineEdit>("txtS")->text(), "255");
    EXPECT_EQ(ctl<QLineEdit>("txtShex")->text(), "FF");
}

// Without direct output a click on a data box changes only the panel: the decimal box shows 4 for
// bit 2, and the out-of-sync mark tells that the register differs.
TEST_F(LptPanelTest, StagedDataGoesOutWithStrobeData) {
    QCheckBox *outOfSync = ctl<QCheckBox>("chkOutOfSync");
    click(box("chkD", 2));
    EXPECT_TRUE(box("chkD", 2)->isChecked());
    EXPECT_TRUE(outOfSync->isChecked());
    EXPECT_TRUE(owner.requests.isEmpty());
    EXPECT_EQ(ctl<QLineEdit>("txtD")->text(), "4");

    // The staged value goes out with 0 as its last argument, where typed values and direct output
    // carry 1. The padded "04" below shows that the owner's answer was drawn this time.
    click(ctl<QPushButton>("cmdStrobe"));
    EXPECT_EQ(owner.requests, QStringList({"Data(0,4,0)"}));
    // The owner's redraw reached the panel and cleared the mark.
    EXPECT_FALSE(outOfSync->isChecked());
    EXPECT_EQ(ctl<QLineEdit>("txtDhex")->text(), "04");
    EXPECT_FALSE(item("mnuOptions", optlpt_DirectOutput)->isChecked());
}

// With direct output the click itself sends the byte. The hex box stays at the "00" set before the
// click, which shows that the owner's redraw, arriving during the click, was dropped.
TEST_F(LptPanelTest, DirectOutputSendsAtOnceAndDropsTheEcho) {
    panel.SetDirectOutput(true);
    panel.UpdateReg(0, 0x00, true);
    click(box("chkD", 2));
    EXPECT_EQ(owner.requests, QStringList({"Data(0,4,1)"}));
    EXPECT_EQ(ctl<QLineEdit>("txtD")->text(), "4");
    EXPECT_EQ(ctl<QLineEdit>("txtDhex")->text(), "00");
    EXPECT_FALSE(ctl<QCheckBox>("chkOutOfSync")->isChecked());
}

// Control bits go out at once even with direct output off; there is no staging for this register.
// Bit 1 alone gives the value 2.
TEST_F(LptPanelTest, ControlBoxesSendAtOnceAndEnableTheLpt) {
    panel.SetDirectOutput(false);
    // Setting the tick from code raises no Enable request. The click then puts the tick back, also
    // without a request, as the exact list below proves.
    item("mnuOptions", optlpt_Enabled)->setChecked(false);
    click(box("chkC", 1));
    EXPECT_EQ(owner.requests, QStringList({"Data(2,2,1)"}));
    EXPECT_EQ(ctl<QLineEdit>("txtC")->text(), "2");
    EXPECT_TRUE(item("mnuOptions", optlpt_Enabled)->isChecked());
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(box("chkC", i)->isEnabled(), i < 4) << i;
    // Only the lower four control boxes can be clicked, but a redraw still shows all eight bits,
    // so 0xF0 appears on the disabled boxes.
    panel.UpdateReg(2, 0xF0, true);
    EXPECT_EQ(boxes("chkC"), 0xF0);
}

TEST_F(LptPanelTest, MaskEditor) {
    QCheckBox *toggle = ctl<QCheckBox>("chkSetInversionMask");
    QPushButton *defaults = ctl<QPushButton>("cmdInvMaskDefault");
    EXPECT_FALSE(defaults->isVisible());
    EXPECT_TRUE(frmLPT::ToolTipList(ctrlArray(&panel, QStringLiteral("chkS")), 1).isEmpty());
    // Turning the editor on also asks for automatic readout to be off, so that readings do not
    // repaint the boxes while they show masks.
    click(toggle);
    EXPECT_EQ(owner.requests, QStringList({"InvEnabled(1)", "AutoReadout(0,0)"}));
    EXPECT_TRUE(defaults->isVisible());
    EXPECT_TRUE(box("chkS", 0)->isEnabled());

    owner.requests.clear();
    // In this mode a click flips a bit of the mask, not of the register. The box stays unchecked
    // and turns yellow, and the decimal box shows the mask: bit 3 gives 8, bit 7 gives 128.
    click(box("chkD", 3));
    EXPECT_FALSE(box("chkD", 3)->isChecked());
    EXPECT_EQ(box("chkD", 3)->palette().color(QPalette::Window), frmLPT::yellow());
    EXPECT_EQ(ctl<QLineEdit>("txtD")->text(), "8");
    click(box("chkS", 7));
    EXPECT_EQ(ctl<QLineEdit>("txtS")->text(), "128");
    click(box("chkC", 0));
    EXPECT_TRUE(box("chkC", 0)->toolTip().endsWith("(inverted)"));
    EXPECT_EQ(owner.requests, QStringList({"Mask(0,08)", "Mask(1,80)", "Mask(2,01)"}));
    EXPECT_EQ(panel.dataMask(), 0x08);

    owner.requests.clear();
    // The defaults are sent as data 00, control 0B, status 80. Status is sent even though its mask
    // is already 80. In 0B bits 0, 1 and 3 are set, which is why control box 3 turns yellow.
    click(defaults);
    EXPECT_EQ(owner.requests, QStringList({"Mask(0,00)", "Mask(2,0B)", "Mask(1,80)"}));
    // The refresh painted the default masks.
    EXPECT_NE(box("chkD", 3)->palette().color(QPalette::Window), frmLPT::yellow());
    EXPECT_EQ(box("chkC", 3)->palette().color(QPalette::Window), frmLPT::yellow());

    owner.requests.clear();
    // Leaving the mode from code raises the same pair of requests as a click would, and the status
    // boxes are locked again.
    panel.UncheckMaskToggle();
    EXPECT_EQ(owner.requests, QStringList({"InvEnabled(0)", "AutoReadout(0,0)"}));
    EXPECT_FALSE(defaults->isVisible());
    EXPECT_FALSE(box("chkS", 0)->isEnabled());
}

TEST_F(LptPanelTest, PortMenuAndAddressBoxes) {
    // The menu counts from 0 and the ports from 1, so item 1 asks for port 2. The title, ticks and
    // address box are checked after the owner's ShowPort.
    item("mnuLPTs", 1)->trigger();
    EXPECT_EQ(owner.requests, QStringList({"Port(2)"}));
    auto *adr2 = qobject_cast<QLineEdit *>(ctrlArrayElement(&panel, QStringLiteral("txtPortAdr"), 2));
    EXPECT_TRUE(adr2->isVisible());
    EXPECT_EQ(adr2->text(), "0278");
    EXPECT_EQ(ctl<QGroupBox>("frRegData")->title(), "LPT 2");
    EXPECT_TRUE(item("mnuLPTs", 1)->isChecked());
    EXPECT_FALSE(item("mnuLPTs", 0)->isChecked());

    // The third entry is the USB adapter. It has no port address, so its box shows "0000".
    item("mnuLPTs", 2)->trigger();
    auto *adr3 = qobject_cast<QLineEdit *>(ctrlArrayElement(&panel, QStringLiteral("txtPortAdr"), 3));
    EXPECT_EQ(item("mnuLPTs", 2)->text(), "LPT via USB (FTDI245AM)");
    EXPECT_EQ(adr3->text(), "0000");
    EXPECT_FALSE(adr2->isVisible());
    EXPECT_EQ(panel.PortCaption(), "LPT via USB");

    // A typed address turns red and is used when the box is left.
    adr2->setText(QStringLiteral("3BC"));
    EXPECT_EQ(adr2->palette().color(QPalette::Text), QColor(255, 0, 0));
    qint32 address = 0;
    panel.GetPortAddress(2, address);
    EXPECT_EQ(address, 0x3BC);
    adr2->setText(QStringLiteral("   "));
    panel.GetPortAddress(2, address);
    EXPECT_EQ(address, 0x278);
    // Only an address written whole in hex: "3Z8" is not port 3, "0x3BC" not
    // port 0; the standard address is used, and shown by the box.
    for (const char *typo : {"3Z8", "0x3BC", "3 BC", "1G"}) {
        adr2->setText(QString::fromLatin1(typo));
        // Starts from a value that is neither address, so a call that left the variable alone
        // could not pass for one that fell back to 0x278.
        address = 1;
        panel.GetPortAddress(2, address);
        EXPECT_EQ(address, 0x278) << typo;
    }
    adr2->setText(QStringLiteral("3BCh"));
    panel.GetPortAddress(2, address);
    EXPECT_EQ(address, 0x3BC);
    // A port the panel has no box for yields 0, replacing the 0x3BC still in the variable.
    panel.GetPortAddress(9, address);
    EXPECT_EQ(address, 0);
}

// Each option asks for the opposite of its present state: Enabled starts ticked and so asks for 0,
// the others start clear and ask for 1.
TEST_F(LptPanelTest, OptionsRaiseTheNegatedCheckAndWaitForTheOwner) {
    const struct {
        int index;
        const char *request;
    } cases[] = {
        {optlpt_Enabled, "Enable(0)"},      {optlpt_DirectOutput, "Direct(1)"}, {optlpt_SuppressLog, "SuppressLog(1)"},
        {optlpt_DLPortUsed, "Access(1)"},   {optlpt_InvMaskEnabled, "InvEnabled(1)"},
        {optlpt_SuppressEcho, "NoEcho(1)"}, {optlpt_AutoReadout, "AutoReadout(1,0)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.request);
        owner.requests.clear();
        QAction *a = item("mnuOptions", c.index);
        const bool before = a->isChecked();
        a->trigger();
        ASSERT_FALSE(owner.requests.isEmpty());
        // Only the first request is compared, because one trigger may raise more; switching the
        // mask mode also brings an AutoReadout request.
        EXPECT_EQ(owner.requests.first(), c.request);
        // Only the owner's setter moves the tick (the recording owner answers the mask one).
        if (c.index != optlpt_InvMaskEnabled) {
            EXPECT_EQ(a->isChecked(), before);
        }
    }
    EXPECT_EQ(item("mnuOptions", optlpt_AutoReadout)->text(), "Auto Readout every 0ms");
    panel.SetAutoReadOutPeriod(250);
    EXPECT_EQ(item("mnuOptions", optlpt_AutoReadout)->text(), "Auto Readout every 250ms");
}

// Readout needs both the switch and a period above 0. Switching it on at period 0 starts nothing,
// a negative period raises error 380, and setting 5 starts the timer without switching again.
TEST_F(LptPanelTest, ReadoutTimerTicksOnlyWithAPeriod) {
    panel.SetAutoReadOut(true);
    EXPECT_FALSE(panel.timerRunning());
    EXPECT_EQ(errorOf([&] { panel.SetAutoReadOutPeriod(-1); }), 380);
    panel.SetAutoReadOutPeriod(5);
    EXPECT_TRUE(panel.timerRunning());
    ASSERT_TRUE(waitUntil([&] { return owner.requests.count("Scan") >= 2; }, 5000));
    panel.SetAutoReadOut(false);
    EXPECT_FALSE(panel.timerRunning());
}

// The list holds one line for each of the eight boxes, and only the line of the given index gets
// the arrow in front.
TEST_F(LptPanelTest, ToolTipListMarksTheBox) {
    const QString list = frmLPT::ToolTipList(ctrlArray(&panel, QStringLiteral("chkD")), 2);
    const QStringList lines = list.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 8);
    EXPECT_EQ(lines[2], "===>  Set/reset bit [2] of LPT Data Register ");
    EXPECT_EQ(lines[0], "  Set/reset bit [0] of LPT Data Register ");
    EXPECT_EQ(box("chkS", 7)->toolTip(), "Displays  bit [7] of LPT Status Register - signal 11 Busy ");
}

// Asking for a reading through the host window returns no value. For a status control it raises a
// scan request instead; data and control boxes raise nothing, and neither does a generated value
// set on the data box.
TEST_F(LptPanelTest, CallsByNameFromOtherSubsystems) {
    for (const char *name : {"txtS", "chkS", "txtD", "chkC"}) {
        owner.requests.clear();
        QObject *c = panel.findChild<QObject *>(QString::fromLatin1(name));
        EXPECT_FALSE(hostWindowOf(c).GenericMeterReadout(c).isValid());
        const bool status = name[3] == 'S';
        EXPECT_EQ(owner.requests, status ? QStringList({"Scan"}) : QStringList()) << name;
    }
    QObject *target = ctl<QLineEdit>("txtD");
    hostWindowOf(target).SetGeneratedValue(target, 5);
    EXPECT_TRUE(owner.requests.isEmpty());
}

TEST_F(LptPanelTest, DragAndDrop) {
    panel.SetDirectOutput(true);
    QCheckBox *b = box("chkD", 1);
    b->setChecked(true);
    owner.requests.clear();
    // A drop acts like a click on the box: bit 1 was set, so it is cleared and, with direct output
    // on, 0 is sent at once. The list was cleared just before because setting up the box may
    // itself raise a request.
    panel.DropOnCtrl(b);
    EXPECT_FALSE(b->isChecked());
    EXPECT_EQ(owner.requests, QStringList({"Data(0,0,1)"}));

    QObject *dragged = ctl<QLineEdit>("txtS");
    panel.DragOverPanel(dragged);
    EXPECT_EQ(kxGlobals::GetDragDropCtrl().value<QObject *>(), dragged);
}

// Closing the window does not end the panel. It hides and leaves the decision to unload with the
// owner.
TEST_F(LptPanelTest, UserCloseOnlyHidesAndAsksTheOwner) {
    panel.close();
    EXPECT_FALSE(panel.isVisible());
    EXPECT_EQ(owner.requests, QStringList({"Unload"}));
}

// The first panel is unloaded before the second is initialised, so the second finds the port and
// data value left by the first. Both panels exist at once, and the second needs its own owner to
// answer the port request.
TEST_F(LptPanelTest, SavedSettingsComeBackWithTheNextPanel) {
    item("mnuLPTs", 1)->trigger();
    type(ctl<QLineEdit>("txtD"), QStringLiteral("66"));
    panel.Unload();

    frmLPT next;
    RecordingOwner nextOwner(next);
    // Port 1 is shown on purpose: the saved port 2 must win over it, and does so through a Port(2)
    // request that the owner answers with ShowPort.
    next.ShowPort(1, 0x378);
    next.InitPanel(true, true, false);
    EXPECT_EQ(next.findChild<QLineEdit *>(QStringLiteral("txtD"))->text(), "66");
    int bits = 0;
    for (QObject *b : ctrlArray(&next, QStringLiteral("chkD")))
        bits |= qobject_cast<QCheckBox *>(b)->isChecked() << ctrlIndex(b);
    // 66 is 64 + 2, so boxes 6 and 1 are checked; the restored value reaches the boxes as well as
    // the text.
    EXPECT_EQ(bits, 66);
    EXPECT_EQ(nextOwner.requests.last(), "Port(2)");
    EXPECT_EQ(next.PortCaption(), "LPT 2");
}

} // namespace
} // namespace kx::test
