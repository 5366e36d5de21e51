// The master's panel offscreen and the facade members it drives: settings boxes,
// the frame box and its history, the bus buttons, close and activation, the
// options and the default settings file.
#include "I2CTestSupport.h"
#include "QtPrinters.h"

#include "buses/cmdlist/CommandListModel.h"
#include "buses/i2c/frmI2C.h"
#include "core/runtime/kxDragDropShared.h"
#include "clsCOMport.h"
#include "kxControls.h"
#include "kxUserHand.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMimeData>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace kx::test;

namespace {

template <typename T>
T *ctl(QWidget *form, const char *name, int index = -1) {
    QObject *o = index < 0 ? form->findChild<QObject *>(QString::fromLatin1(name))
                           : kx::ctrlArrayElement(form, QString::fromLatin1(name), index);
    return qobject_cast<T *>(o);
}

bool isRed(QWidget *w) { return w->palette().color(QPalette::Text) == QColor(0xFF0000); }

} // namespace

class I2CPanelTest : public I2CMasterTest {
protected:
    QWidget *panel() const { return master->F(); }
    QLineEdit *settingsBox(int i) const { return ctl<QLineEdit>(panel(), "txtSettings", i); }
    QComboBox *frameBox() const { return ctl<QComboBox>(panel(), "cmbPatternToSend"); }
    QAction *targetEntry(int i) const { return ctl<QAction>(panel(), "mnu_Options", i); }
    void click(int busButton) { QTest::mouseClick(ctl<QPushButton>(panel(), "cmdI2C", busButton), Qt::LeftButton); }
    void showPro() {
        ctl<QAction>(panel(), "mnuGUI_Pro")->trigger();
        panel()->show();
    }
};

TEST_F(I2CPanelTest, InitTakesDefaultsForZeroOrMissingValues) {
    struct Case {
        qint32 t, i, s;
        const char *boxes[3];
    } cases[] = {{0, 0, 0, {"10", "50", "50"}}, {25, 7, 0, {"25", "7", "50"}}};
    for (const Case &c : cases) {
        master.reset(new clsI2C);
        master->Init(c.t, c.i, c.s);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(settingsBox(i)->text(), c.boxes[i]);
            EXPECT_FALSE(isRed(settingsBox(i)));
        }
        EXPECT_EQ(QString::number(master->Timeout()), c.boxes[0]);
        EXPECT_EQ(master->CurrentTarget(), i2ctarget_com);
        EXPECT_TRUE(targetEntry(1)->isChecked());
    }
}

TEST_F(I2CPanelTest, UnknownTargetFallsToTheSerialTargetWithoutTouchingThePanel) {
    for (int target : {0, 7, -1}) {
        master->setExternalCallBackEnabled(true);
        master->I2Ctarget(target);
        EXPECT_EQ(master->CurrentTarget(), i2ctarget_com) << target;
        EXPECT_TRUE(targetEntry(0)->isChecked()) << target;
    }
}

TEST_F(I2CPanelTest, SettingsBoxAppliesOnEnterAndShowsWhatTheMasterKept) {
    showPro();
    QLineEdit *box = settingsBox(0);
    box->clear();
    QTest::keyClicks(box, "20");
    EXPECT_TRUE(isRed(box));
    EXPECT_EQ(master->Timeout(), 10);
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(master->Timeout(), 20);
    EXPECT_EQ(box->text(), "20");
    EXPECT_FALSE(isRed(box));

    box->clear();
    QTest::keyClicks(box, "abc");
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(master->Timeout(), 20);
    EXPECT_EQ(box->text(), "20");
    EXPECT_FALSE(isRed(box));
}

TEST_F(I2CPanelTest, FrameBoxHistoryTakesNewTextsOnEnterOnce) {
    showPro();
    QComboBox *box = frameBox();
    QLineEdit *edit = box->lineEdit();
    auto enter = [&](const char *text) {
        edit->clear();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    };
    enter("C0 81");
    enter("c0 81");  // already there in other letter case
    enter("C0 82 01");
    enter("");
    ASSERT_EQ(box->count(), 2);
    EXPECT_EQ(box->itemText(0), "C0 81");
    EXPECT_EQ(box->itemText(1), "C0 82 01");
    EXPECT_FALSE(isRed(box));

    // Backspace removes the selected entry and still edits the text.
    box->setCurrentIndex(0);
    edit->end(false);
    QTest::keyClick(edit, Qt::Key_Backspace);
    ASSERT_EQ(box->count(), 1);
    EXPECT_EQ(box->itemText(0), "C0 82 01");
    EXPECT_EQ(edit->text(), "C0 8");
    // With no entry selected Backspace only edits.
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(box->count(), 1);
}

TEST_F(I2CPanelTest, DataTransferButtonSendsTheFrameBoxAndShowsTheAnswer) {
    showPro();
    for (int i = 0; i < 8; ++i)
        slave->registers()[0x81 + i] = char(0x10 + i);
    frameBox()->setEditText("C0 81");
    ctl<QLineEdit>(panel(), "txtBytesToRead")->setText("8");
    click(8);
    EXPECT_EQ(ctl<QLineEdit>(panel(), "txtPatternReceived")->text(), "10 11 12 13 14 15 16 17");
    EXPECT_EQ(logWithTag("T<:"), QStringList{"T<:000000:C0 81:8 '"});

    // "2k" asks for 2000 bytes.
    ctl<QLineEdit>(panel(), "txtBytesToRead")->setText("2k");
    click(8);
    EXPECT_TRUE(logWithTag("T<:").last().endsWith(":2000 '"));
    EXPECT_EQ(ctl<QLineEdit>(panel(), "txtPatternReceived")->text().split(' ').size(), 2000);
}

// The frame typed is the frame sent, also where it is the start of a frame in
// the history: the box fills in nothing, and Enter keeps what was typed.
TEST_F(I2CPanelTest, AFrameTypedIsSentAsTypedAlsoWhereItBeginsAKeptOne) {
    showPro();
    QComboBox *box = frameBox();
    ASSERT_TRUE(hand::activate(box));
    hand::typeEnter(box, "C0 81 82");
    hand::typeInto(box, "C0 81");
    EXPECT_EQ(box->currentText(), "C0 81");
    EXPECT_FALSE(box->lineEdit()->hasSelectedText());
    hand::key(Qt::Key_Return);
    EXPECT_EQ(box->currentText(), "C0 81");
    EXPECT_EQ(box->findText("C0 81"), 1);
    ctl<QLineEdit>(panel(), "txtBytesToRead")->setText("1");
    click(8);
    EXPECT_EQ(logWithTag("T<:"), QStringList{"T<:000000:C0 81:1 '"});
}

// A pin target that fails fails at every pin operation of the frame: one
// "Data transfer" says so in one box. The next click says it again.
TEST_F(I2CPanelTest, DataTransferThroughAFailingPinTargetSaysItOnce) {
    showPro();
    QWidget pins;
    kx::markForm(&pins, "frmPins");
    auto *drive = new QCheckBox("SDA", &pins);
    drive->setObjectName("chkSda");
    auto *sense = new QLineEdit("no level", &pins);  // reads as no number
    sense->setObjectName("txtSda");
    master->SetTargetControlI2C(drive, i2c_SDA);
    master->SetTargetControlI2C(sense, i2c_SDO);
    frameBox()->setEditText("C0 81 82 83");
    ctl<QLineEdit>(panel(), "txtBytesToRead")->setText("0");
    for (const char *round : {"first click", "second click"}) {
        SCOPED_TRACE(round);
        prompter.clear();
        click(8);
        ASSERT_EQ(prompter.msgBoxTexts().size(), 1) << prompter.msgBoxTexts().join('|').toStdString();
        EXPECT_TRUE(prompter.msgBoxTexts()[0].startsWith("13 ")) << prompter.msgBoxTexts()[0].toStdString();
    }
    master->SetTargetControlI2C(nullptr, i2c_SDA);
}

TEST_F(I2CPanelTest, SendByteRefusesAValueAboveFFAndSendsHexOtherwise) {
    showPro();
    master->StartCond();
    slave->clearTrace();
    ctl<QLineEdit>(panel(), "txtByteToSend")->setText("1FF");
    click(6);
    ASSERT_EQ(prompter.asked().size(), 1);
    EXPECT_TRUE(prompter.asked()[0].prompt.startsWith("6:"));
    EXPECT_TRUE(slave->trace().isEmpty());
    // A text that is no hex number is no byte: never a 00 nor the value of
    // its leading digits.
    for (const char *typo : {"ZZ", "0x5A", "5G", "5 A", ""}) {
        prompter.clear();
        ctl<QLineEdit>(panel(), "txtByteToSend")->setText(typo);
        click(6);
        EXPECT_EQ(prompter.msgBoxTexts(),
                  QStringList{QStringLiteral("Byte to send: Incorrect data: %1\ntwo-digit hex byte is expected\n"
                                             "Example: \"5A\"")
                                  .arg(typo)});
        EXPECT_TRUE(slave->trace().isEmpty()) << typo;
    }
    // Written whole, with or without its "h", the byte goes out.
    prompter.clear();
    ctl<QLineEdit>(panel(), "txtByteToSend")->setText("C0h");
    click(6);
    EXPECT_EQ(slave->trace(), QStringList{"A:C0+"});
    master->StopCond();
    master->StartCond();
    slave->clearTrace();
    ctl<QLineEdit>(panel(), "txtByteToSend")->setText("c1");
    click(6);
    EXPECT_EQ(slave->trace(), QStringList{"A:C1+"});
    EXPECT_TRUE(prompter.asked().isEmpty());
}

TEST_F(I2CPanelTest, ReadByteWithAcknowledgeTickedLeavesSdaHighInTheAckSlot) {
    showPro();
    slave->registers()[0] = char(0xA7);
    master->FrameTransferStr("C0 00", 0);
    master->StartCond();
    quint8 r = 0xC1;
    master->WriteByte(r);
    ctl<QCheckBox>(panel(), "chkAcknowledge")->setChecked(true);
    recordPins = true;
    click(7);
    EXPECT_EQ(ctl<QLineEdit>(panel(), "txtReceivedByte")->text(), "A7");
    EXPECT_EQ(events.mid(events.size() - 6, 1), QStringList{"SDA w1"});
    EXPECT_EQ(slave->trace().last(), "R:A7-");
}

TEST_F(I2CPanelTest, LogFrameDataOnlyClearsTheListAndSwitchesTheHeader) {
    showPro();
    master->FrameTransferStr("C0 01", 0);
    auto *list = static_cast<frmI2C *>(panel())->commandList();
    ASSERT_GT(list->count(), 0);
    auto *box = ctl<QCheckBox>(panel(), "chkSettings", 3);
    box->click();
    EXPECT_TRUE(master->LogFrameOnly());
    EXPECT_EQ(ctl<QLabel>(panel(), "lblHeader")->text(), "Dir Adr Data");
    EXPECT_EQ(list->count(), 0);
    master->FrameTransferStr("C0 01", 0);
    box->click();
    EXPECT_FALSE(master->LogFrameOnly());
    EXPECT_EQ(ctl<QLabel>(panel(), "lblHeader")->text(), "SDA SCL Operation");
    EXPECT_EQ(list->count(), 0);
}

TEST_F(I2CPanelTest, FrameLinesGoToTheCommandListAndTheEvent) {
    master->FrameTransferStr("C0 05", 1, "one");
    auto *list = static_cast<frmI2C *>(panel())->commandList();
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->line(0), "==:======:                  ");
    EXPECT_EQ(list->line(1), "T<:000000:C0 05:1 'one");
    EXPECT_EQ(list->line(2), "R>:      :C1 00");
    EXPECT_EQ(log.size(), 3);
    // An InitCond line is listed with its tag cut to three characters.
    master->logentry("InitCond", "x");
    EXPECT_EQ(list->line(3), "Inix");
    EXPECT_EQ(log.last(), "InitCondx");
}

// The menus in the order they are made, Help hidden; the titles also name
// the menus whose entries the panel builds.
TEST_F(I2CPanelTest, MenuBarReadsFileEditOptionsHelp) {
    panel()->show();
    auto *bar = panel()->findChild<QMenuBar *>();
    ASSERT_TRUE(bar);
    QStringList titles, shown;
    for (QAction *a : bar->actions()) {
        titles << a->text();
        if (a->isVisible())
            shown << a->text();
        ASSERT_TRUE(a->menu());
    }
    EXPECT_EQ(titles, (QStringList{"File", "Edit", "Options", "Help"}));
    EXPECT_EQ(shown, (QStringList{"File", "Edit", "Options"}));
    auto entries = [bar](int menu) {
        QStringList texts;
        for (QAction *a : bar->actions()[menu]->menu()->actions())
            if (!a->isSeparator())
                texts << a->text();
        return texts;
    };
    EXPECT_EQ(entries(0).first(), "Query Listener");
    EXPECT_EQ(entries(1), QStringList{"Copy"});
    EXPECT_EQ(entries(2), (QStringList{QStringLiteral("I\u02DBC Target"), "GUI Mode"}));
    EXPECT_EQ(entries(3), (QStringList{"About", "User's guide"}));
}

TEST_F(I2CPanelTest, CloseHidesThePanelAndAsksTheOwnerOnce) {
    panel()->show();
    QSignalSpy unload(master.get(), &clsI2C::UnloadRequest);
    QPointer<QWidget> p = panel();
    p->close();
    processEvents();
    EXPECT_EQ(unload.count(), 1);
    ASSERT_TRUE(p);
    EXPECT_FALSE(p->isVisible());
    EXPECT_EQ(master->F(), p.data());
}

TEST_F(I2CPanelTest, ActivationLeavesTargetAndOptionsAlone) {
    master->setOutputViaCom(false);
    master->setExternalCallBackEnabled(false);
    const int target = master->CurrentTarget();
    panel()->show();
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(panel(), &activate);
    EXPECT_FALSE(master->ExternalCallBackEnabled());
    EXPECT_FALSE(master->OutputViaCom());
    EXPECT_EQ(master->CurrentTarget(), target);
}

TEST_F(I2CPanelTest, TargetMenuClickSwitchesTheOptionOfItsEntry) {
    // "External Callback" turns the callback on and leaves the serial target.
    targetEntry(0)->trigger();
    EXPECT_TRUE(master->ExternalCallBackEnabled());
    EXPECT_EQ(master->CurrentTarget(), i2ctarget_com);
    EXPECT_TRUE(targetEntry(0)->isChecked());
    // "COM" chosen again switches the serial output off and on within the click.
    targetEntry(1)->trigger();
    EXPECT_TRUE(master->OutputViaCom());
    EXPECT_TRUE(targetEntry(1)->isChecked());
    EXPECT_FALSE(targetEntry(2)->isChecked());
}

TEST_F(I2CPanelTest, SerialOutputTakesTheSerialPanelsLineBoxesAsPinTargets) {
    // Without a serial-port object the targets stay as they were.
    master->setOutputViaCom(true);
    EXPECT_EQ(master->GetTargetControlI2C(i2c_SDA), nullptr);
    EXPECT_EQ(master->CurrentTarget(), i2ctarget_com);

    clsCOMport com;
    com.Init(comPort_COM1, nullptr);
    master->COMPort(&com);
    master->setOutputViaCom(true);
    const struct {
        int signal, pin;
    } expected[] = {{i2c_SDA, 3}, {i2c_SDO, 5}, {i2c_SCL, 6}, {i2c_SCO, 7}};
    for (const auto &e : expected)
        EXPECT_EQ(master->GetTargetControlI2C(e.signal), com.GetCtrl("chkD", enumCommSignals(e.pin)).value<QObject *>())
            << e.pin;
    EXPECT_TRUE(ctl<QLineEdit>(panel(), "txtI2CSignals", 1)->text().contains('/'));
    master->setOutputViaCom(false);
    for (int s = 1; s <= 4; ++s)
        EXPECT_EQ(master->GetTargetControlI2C(s), nullptr);
    EXPECT_EQ(ctl<QLineEdit>(panel(), "txtI2CSignals", 1)->text(), "Unknown target");
}

TEST_F(I2CPanelTest, QueryListenerForgetsTheNameWhilePinsHaveTargets) {
    QStringList seen;
    QObject::connect(master.get(), &clsI2C::I2CListenerReady, [&](QString &name) {
        seen << name;
        name = "host";
    });
    auto *query = ctl<QAction>(panel(), "mnuQueryListener");
    query->trigger();
    query->trigger();  // no target: the host's name was kept
    QCheckBox box("b");
    master->SetTargetControlI2C(&box, i2c_SDA);
    query->trigger();
    query->trigger();  // a target is set: the name was dropped
    EXPECT_EQ(seen, (QStringList{"", "host", "host", ""}));
    master->SetTargetControlI2C(nullptr, i2c_SDA);
}

TEST_F(I2CPanelTest, HideSavesThePanelAndInitRestoresIt) {
    showPro();
    targetEntry(0)->trigger();
    master->Hide();
    EXPECT_FALSE(panel()->isVisible());
    EXPECT_TRUE(QFile::exists(tempPath(".frmI2C_default.kxC")));

    clsI2C again;
    again.Init(0, 0, 0, nullptr, true);
    EXPECT_TRUE(static_cast<frmI2C *>(again.F())->isProMode());
    EXPECT_EQ(again.F()->windowTitle(), QStringLiteral("I\u02DBC master (Pro)"));
}

// Left in Pro with File > Exit (the program hides the master) and started
// again from the settings file, the panel shows the sequencer's whole row:
// the list can be replayed without switching the mode twice.
TEST_F(I2CPanelTest, ProRestartShowsTheWholeRunControlRow) {
    const char *row[] = {"cmdCtrlRun", "chkSingleStep", "cmdBreakpoint", "cmdLogWait", "txtWaitms"};
    auto msLabel = [](QWidget *p) {
        for (QLabel *l : p->findChild<QWidget *>("frCmd")->findChildren<QLabel *>())
            if (l->text() == "ms")
                return l;
        return static_cast<QLabel *>(nullptr);
    };
    showPro();
    QObject::connect(master.get(), &clsI2C::UnloadRequest, master.get(), [this] { master->Hide(); });
    ctl<QAction>(panel(), "mnuI2C_Exit")->trigger();
    ASSERT_FALSE(panel()->isVisible());
    master.reset();  // the program's end unloads the panel, which saves it again

    clsI2C again;
    again.Init(0, 0, 0, nullptr, true);
    again.Show();
    processEvents();
    QWidget *p = again.F();
    ASSERT_TRUE(static_cast<frmI2C *>(p)->isProMode());
    for (const char *name : row)
        EXPECT_TRUE(ctl<QWidget>(p, name)->isVisible()) << name;
    ASSERT_TRUE(msLabel(p));
    EXPECT_TRUE(msLabel(p)->isVisible());
}

// Beside the taller log and command list, the Easy layout's left column
// keeps each of its areas at the height its contents need, also in a panel
// made taller by hand.
TEST_F(I2CPanelTest, EasyLeftColumnAreasAreNoTallerThanTheirContents) {
    panel()->show();
    processEvents();
    for (int grow : {0, 300}) {
        panel()->resize(panel()->width(), panel()->height() + grow);
        processEvents();
        int shown = 0;
        for (const char *name : {"frRizIra", "frTargetControls", "frCom"}) {
            auto *area = ctl<QWidget>(panel(), name);
            if (!area->isVisible())
                continue;
            ++shown;
            EXPECT_LE(area->height(), area->sizeHint().height()) << name << " with " << grow << " px more";
        }
        EXPECT_EQ(shown, 2);
    }
}

// The frame box is red only with a text typed and neither stored nor sent: the
// frame the master shows for another window (the commander, a sequencer) is black.
TEST_F(I2CPanelTest, AFrameSentForAnotherWindowShowsBlackInTheFrameBox) {
    showPro();
    QComboBox *box = frameBox();
    ASSERT_FALSE(isRed(box));
    box->lineEdit()->selectAll();
    QTest::keyClicks(box->lineEdit(), "C0 A1 05");
    ASSERT_TRUE(isRed(box));
    master->FrameTransferStr("C0 86", 0, "HardStop");
    EXPECT_EQ(box->currentText(), "C0 86");
    EXPECT_FALSE(isRed(box));
    box->lineEdit()->selectAll();
    QTest::keyClicks(box->lineEdit(), "C0 A1 05");
    EXPECT_TRUE(isRed(box));
    QTest::keyClick(box->lineEdit(), Qt::Key_Return);
    EXPECT_FALSE(isRed(box));
}

// The frame box comes back as it was left, red only with a text typed and not
// stored with Enter: the one the panel is built with and a stored one are black.
TEST_F(I2CPanelTest, TheFrameBoxKeepsItsTextOverRestarts) {
    const auto red = [this] { return frameBox()->palette().color(QPalette::Text) == QColor(255, 0, 0); };
    const struct {
        const char *typed;
        bool enter;
        const char *shown;
        bool red;
    } cases[] = {
        {nullptr, false, "C0 81", false},
        {"C0 A1 05", false, "C0 A1 05", true},
        {"C0 A2", true, "C0 A2", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.shown);
        QFile::remove(tempPath(".frmI2C_default.kxC"));
        master.reset(new clsI2C);
        master->Init(0, 0, 0, nullptr, true);
        if (c.typed) {
            frameBox()->lineEdit()->clear();
            QTest::keyClicks(frameBox()->lineEdit(), c.typed);
            if (c.enter)
                QTest::keyClick(frameBox()->lineEdit(), Qt::Key_Return);
        }
        ASSERT_EQ(frameBox()->currentText(), c.shown);
        ASSERT_EQ(red(), c.red);
        for (int restart = 1; restart <= 2; ++restart) {
            master->Hide();
            master.reset(new clsI2C);
            master->Init(0, 0, 0, nullptr, true);
            EXPECT_EQ(frameBox()->currentText(), c.shown) << "restart " << restart;
            EXPECT_EQ(red(), c.red) << "restart " << restart;
        }
    }
}

TEST_F(I2CPanelTest, PinBoxTakesAControlDroppedFromAnotherWindow) {
    QWidget other;
    kx::markForm(&other, "frmLoadboard");
    other.setWindowTitle("Loadboard");
    auto *box = new QCheckBox("SDA line", &other);
    box->setObjectName("chkSda");
    auto *pinBox = ctl<QLineEdit>(panel(), "txtI2CSignals", 1);
    QMimeData mime;
    kxGlobals::SetDragDropCtrl(box);
    QDragEnterEvent enter(QPoint(1, 1), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(pinBox, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(1, 1), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(pinBox, &drop);
    EXPECT_EQ(master->GetTargetControlI2C(i2c_SDA), box);
    EXPECT_EQ(master->GetTargetControlI2C(i2c_SDO), box);
    EXPECT_EQ(pinBox->text(), "Loadboard/SDA line");
    EXPECT_EQ(ctl<QLineEdit>(panel(), "txtI2CSignals", 3)->text(), "Loadboard/SDA line");
    master->SetTargetControlI2C(nullptr, i2c_SDA);
}

TEST_F(I2CPanelTest, SequencerReplaysTheCommandListThroughTheMaster) {
    auto *form = static_cast<frmI2C *>(panel());
    auto *list = form->commandList();
    list->addToLog("T<:000000:C0 20 55:0 'first");
    list->addToLog("R>:      :C1 00");
    list->addToLog("W=:000100:*** WAIT ***");
    list->addToLog("T<:000050:C0 21 66:0 'second");
    list->setCurrentLine(0);
    log.clear();
    const double start = vclock->nowMs();
    form->sequencer()->runCommandList();
    EXPECT_EQ(quint8(slave->registers()[0x20]), 0x55);
    EXPECT_EQ(quint8(slave->registers()[0x21]), 0x66);
    EXPECT_GE(vclock->nowMs() - start, 150);
    EXPECT_EQ(logWithTag("W=:"), QStringList{"W=:000100:*** WAIT ***"});
    EXPECT_EQ(logWithTag("T<:").size(), 2);
    EXPECT_TRUE(logWithTag("T<:").last().endsWith(":0 'second"));
}

// A recorded line whose frame holds a token that is no hex sends nothing, not
// even to the general-call address, with one message; the run goes on.
TEST_F(I2CPanelTest, SequencerSendsNoFrameWithATokenThatIsNoHex) {
    auto *form = static_cast<frmI2C *>(panel());
    auto *list = form->commandList();
    list->addToLog("T<:000000:ZZ 85:0 'general call");
    list->addToLog("T<:000010:C0 ZZ 85:0 'zero byte");
    list->addToLog("T<:000010:C0 21 66:0 'good");
    list->setCurrentLine(0);
    slave->clearTrace();
    prompter.clear();
    form->sequencer()->runCommandList();
    EXPECT_EQ(slave->trace(), (QStringList{"S", "A:C0+", "W:21+", "W:66+", "P"}));
    ASSERT_EQ(prompter.msgBoxTexts().size(), 2) << prompter.msgBoxTexts().join('|').toStdString();
    for (const QString &text : prompter.msgBoxTexts())
        EXPECT_TRUE(text.startsWith("ParseByteFromHexStream: Incorrect data: ")) << text.toStdString();
    EXPECT_EQ(logWithTag("T<:").size(), 1);
}
