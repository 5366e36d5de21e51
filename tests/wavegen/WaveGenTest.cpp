// The pattern sender on the simulated parallel port: what each step writes to
// the data and control registers, where a pass starts and ends, step mode, the
// time window, the position box and closing. Steps are driven by raising the
// step timer's Timer event, or by the real timer at 1 ms; no test asserts timing.
#include "WaveGenWindow.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

namespace kx::test {
namespace {

// Steps the pattern sender through its positions on a simulated parallel port and compares the
// recorded register writes with values worked out from the channel texts. A click on the button
// starts a pass, each Timer event sends one position, and a second click cancels. A pass covers
// positions 0 to 46, so a full one makes 47 writes and puts the position back to 0. Tests that
// raise the event themselves have full control of the steps, while step mode and one full pass let
// the real timer run.
constexpr quint32 kData = 0x378;
// The control register lies two above the data register, which agrees with the register index 2
// that RegIndex gives for control signals.
constexpr quint32 kCtrl = 0x37A;

// Each pattern has 24 characters for a pass of 47 positions, so the last character stands for the
// remaining 23.
const char *const kDefaults[4] = {
    "101010101010101010101010",
    "110011001100110011001100",
    "111100001111000011110000",
    "111111110000000011111111",
};

// The data-register bits D0 to D3 of the default patterns at one position.
quint8 defaultBits(int p) {
    quint8 v = 0;
    // Channel i sets bit i. Position 0 has a 1 in all four patterns and gives 0x0F, and position 1
    // gives 0x0E. From position 23 on qMin holds the last characters 0, 0, 0, 1, which gives 0x08.
    for (int i = 0; i < 4; ++i) {
        const QByteArray pattern(kDefaults[i]);
        if (pattern.at(qMin(p, int(pattern.size()) - 1)) == '1')
            v |= quint8(1u << i);
    }
    return v;
}

class WaveGenTest : public WaveGenWindowTest {
protected:
    // Setting the text only marks it as changed. The Return key is what applies it to the timer.
    void enterTimeWindow(const QString &text) {
        timeWindow()->setText(text);
        QTest::keyClick(timeWindow(), Qt::Key_Return);
    }
    // Raises the step timer until sending stops (at most a pass and a bit).
    int runPass() {
        // The limit of 60 is above the 47 steps of a full pass, so a sender that does not stop
        // makes a count check fail and does not hang the test. The loop handles no events, so the
        // real timer adds no steps of its own. With nothing running the result is 0.
        int steps = 0;
        while (w->PatternRunning() && steps < 60) {
            emit w->tmrClock().Timer();
            ++steps;
        }
        return steps;
    }
    // Lets the real step timer run until sending stops.
    bool waitUntilStopped(int limitMs = 10000) {
        // The limit turns a sender that does not stop into a false result, which the callers
        // assert on.
        QElapsedTimer t;
        t.start();
        while (w->PatternRunning() && t.elapsed() < limitMs)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        return !w->PatternRunning();
    }
};

TEST_F(WaveGenTest, LoadingSetsTheDefaultsAndClearsBothRegisters) {
    clsWaveGen fresh;
    fresh.Init(lpt.get());
    // Both registers start with bits set, so the zeroes after Show prove that loading wrote them.
    port.set(kData, 0x5A);
    port.set(kCtrl, 0x05);
    fresh.Show();
    frmWaveGenControl *f = frmWaveGenControl::of(fresh);
    EXPECT_EQ(f->windowTitle(), "Simple pattern sender");
    EXPECT_EQ(port.value(kData), 0);
    EXPECT_EQ(port.value(kCtrl), 0);
    for (int i = 0; i < 4; ++i) {
        auto *box = qobject_cast<QLineEdit *>(ctrlArrayElement(f, QStringLiteral("txtChanel"), i));
        auto *list = qobject_cast<QComboBox *>(ctrlArrayElement(f, QStringLiteral("cmbLPTSignal"), i));
        EXPECT_EQ(box->text(), kDefaults[i]);
        // Eight data lines come first and four control lines after them, which puts Strobe at
        // index 8 and the last entry at 11. The count is asserted because those indexes are read
        // below.
        ASSERT_EQ(list->count(), 12);
        EXPECT_EQ(list->currentIndex(), i);
        EXPECT_EQ(list->itemText(8), "CTRL_1 Strobe");
        EXPECT_EQ(list->itemData(11).toInt(), int(sig_Ctrl_17_Selectinput));
        EXPECT_EQ(getCtrlProperty(ctrlArrayElement(f, QStringLiteral("lblChanel"), i), QStringLiteral("Caption")),
                  QStringLiteral("Channel %1").arg(i));
    }
    // "5" waits for Enter: steps come every 10 ms until then.
    auto *tw = f->findChild<QLineEdit *>(QStringLiteral("txtTimeWindow"));
    EXPECT_EQ(tw->text(), "5");
    EXPECT_EQ(getCtrlProperty(tw, QStringLiteral("ForeColor")).toInt(), vbRed);
    EXPECT_EQ(f->tmrClock().Interval(), 10);
    EXPECT_FALSE(f->tmrClock().Enabled());
    QTest::keyClick(tw, Qt::Key_Return);
    EXPECT_EQ(f->tmrClock().Interval(), 5);
    EXPECT_EQ(getCtrlProperty(tw, QStringLiteral("ForeColor")).toInt(), vbWindowText);
    EXPECT_EQ(f->findChild<QLineEdit *>(QStringLiteral("txtStartingPattern"))->text(), "0");
}

TEST_F(WaveGenTest, OnePassOfTheDefaultsWritesEveryPositionOnD0ToD3) {
    send()->click();
    EXPECT_EQ(send()->text(), "Cancel");
    EXPECT_EQ(getCtrlProperty(send(), QStringLiteral("BackColor")).toInt(), vbRed);
    // Positions 0 to 46 are 47 steps, and the last one stops the sender by itself, with no second
    // click.
    EXPECT_EQ(runPass(), 47);
    const QList<quint8> data = port.writesTo(kData);
    // The loop below indexes 47 entries, so a wrong size has to end the test here.
    ASSERT_EQ(data.size(), 47);
    for (int p = 0; p <= 46; ++p)
        EXPECT_EQ(data[p], defaultBits(p)) << "position " << p;
    // The control register holds no channel and is written back as it was.
    EXPECT_EQ(port.writesTo(kCtrl), QList<quint8>(47, 0));
    EXPECT_EQ(w->position(), 0);
    EXPECT_EQ(send()->text(), "Send");
    EXPECT_EQ(getCtrlProperty(send(), QStringLiteral("BackColor")).toInt(), vbButtonFace);
    EXPECT_FALSE(w->tmrClock().Enabled());
    // Every channel was brought to one character per position.
    EXPECT_EQ(channel(3)->text(), QString(kDefaults[3]) + QString(23, QLatin1Char('1')));
}

TEST_F(WaveGenTest, APassOnTheRealTimerAtOneMillisecond) {
    enterTimeWindow(QStringLiteral("1"));
    // The start box takes effect without Return. From 30 to 46 there are 17 positions, the number
    // of writes expected below.
    startBox()->setText(QStringLiteral("30"));
    send()->click();
    ASSERT_TRUE(waitUntilStopped());
    EXPECT_EQ(port.writesTo(kData).size(), 17);
    EXPECT_EQ(port.writesTo(kData).last(), defaultBits(46));
    EXPECT_EQ(w->position(), 0);
}

TEST_F(WaveGenTest, AStartPositionSendsOnlyTheRestOfThePass) {
    startBox()->setText(QStringLiteral("40"));
    EXPECT_EQ(w->position(), 40);
    send()->click();
    // Positions 40 to 46 make 7 steps. The pass ends there and does not wrap round to the
    // positions before the start.
    EXPECT_EQ(runPass(), 7);
    const QList<quint8> data = port.writesTo(kData);
    ASSERT_EQ(data.size(), 7);
    for (int k = 0; k < 7; ++k)
        EXPECT_EQ(data[k], defaultBits(40 + k));
    EXPECT_EQ(w->position(), 0);
}

TEST_F(WaveGenTest, StepModeSendsOnePositionPerClick) {
    // A time window of 0 selects step mode. The timer still does the sending, with the shortest
    // interval of 1 ms, and stops after one position.
    enterTimeWindow(QStringLiteral("0"));
    EXPECT_EQ(w->tmrClock().Interval(), 1);
    for (int click = 1; click <= 3; ++click) {
        send()->click();
        ASSERT_TRUE(waitUntilStopped());
        // The trace is not cleared between clicks, so the number of writes grows with the click
        // count.
        EXPECT_EQ(port.writesTo(kData).size(), click);
        EXPECT_EQ(w->position(), click);
        EXPECT_EQ(send()->text(), "Send");
    }
    // 46 is the last position, so a single step from here also has to bring the position back to
    // 0.
    startBox()->setText(QStringLiteral("46"));
    port.clearTrace();
    send()->click();
    ASSERT_TRUE(waitUntilStopped());
    EXPECT_EQ(port.writesTo(kData), QList<quint8>{defaultBits(46)});
    EXPECT_EQ(w->position(), 0);
}

TEST_F(WaveGenTest, EngineeringTimeWindowKeepsSending) {
    // The suffix "k" multiplies by a thousand, so the box gives 1000 ms.
    enterTimeWindow(QStringLiteral("1k"));
    EXPECT_EQ(w->tmrClock().Interval(), 1000);
    send()->click();
    emit w->tmrClock().Timer();
    emit w->tmrClock().Timer();
    // Two steps without a message show that the text "1k" is still understood while sending, not
    // just when it is entered.
    EXPECT_EQ(prompter.count(sim::ScriptedPrompter::Asked::MsgBox), 0);
    EXPECT_EQ(w->position(), 2);
    EXPECT_TRUE(w->PatternRunning());
    EXPECT_TRUE(w->tmrClock().Enabled());
    send()->click();
    EXPECT_FALSE(w->tmrClock().Enabled());
}

TEST_F(WaveGenTest, TimeWindowsThatAreNoPositiveNumberGiveOneMillisecond) {
    // Fractions are rounded ("2.4" gives 2), and zero, negative numbers and text that is no number
    // become 1. "1G" gives 1000000000, which still fits a 32-bit integer.
    const struct {
        const char *text;
        int interval;
    } cases[] = {{"25", 25}, {"2.4", 2}, {"0", 1}, {"-5", 1}, {"abc", 1}, {"", 1}, {"1G", 1000000000}};
    for (const auto &c : cases) {
        enterTimeWindow(QString::fromLatin1(c.text));
        EXPECT_EQ(w->tmrClock().Interval(), c.interval) << c.text;
    }
}

TEST_F(WaveGenTest, TypingATimeWindowPausesSendingButKeepsCancel) {
    send()->click();
    emit w->tmrClock().Timer();
    // The text changes without Return, so the timer halts while the pass stays open. That is why
    // the button must still offer "Cancel".
    timeWindow()->setText(QStringLiteral("20"));
    EXPECT_FALSE(w->tmrClock().Enabled());
    EXPECT_TRUE(w->PatternRunning());
    EXPECT_EQ(send()->text(), "Cancel");
    EXPECT_EQ(getCtrlProperty(timeWindow(), QStringLiteral("ForeColor")).toInt(), vbRed);
}

TEST_F(WaveGenTest, AChannelOnAControlLineWritesOnlyTheControlRegister) {
    // Channel 1 moves from D1 to the first control line, and the other three channels stay on D0,
    // D2 and D3.
    signalList(1)->setCurrentIndex(8);  // CTRL_1 Strobe
    port.set(kData, 0x02);              // D1, which no channel drives now
    send()->click();
    runPass();
    const QList<quint8> data = port.writesTo(kData);
    const QList<quint8> ctrl = port.writesTo(kCtrl);
    ASSERT_EQ(data.size(), 47);
    ASSERT_EQ(ctrl.size(), 47);
    for (int p = 0; p <= 46; ++p) {
        const quint8 bits = defaultBits(p);
        // Mask 0x0D drops channel 1, and 0x02 is the D1 level set before the pass. At position 2
        // the channels give 0x0D, so data stays 0x0F while control is 0: channel 1 is low there
        // without pulling D1 down.
        EXPECT_EQ(data[p], quint8((bits & 0x0D) | 0x02)) << p;
        EXPECT_EQ(ctrl[p], quint8((bits >> 1) & 1)) << p;
    }
}

TEST_F(WaveGenTest, OtherBitsKeepTheirPinsWithTheInversionMasksOn) {
    lpt->SetRegInversionMask(lpt_RegOffset_Data, 0xFF);
    lpt->SetRegInversionMask(lpt_RegOffset_Ctrl, 0x0B);
    lpt->setInversionMaskEnabled(true);
    // These bits belong to no channel. A step reads the register, changes its own bits and writes
    // it back, so the mask has to be undone on the way out or these pins would flip.
    port.set(kData, 0xA0);
    port.set(kCtrl, 0x04);
    port.clearTrace();
    send()->click();
    runPass();
    const QList<quint8> data = port.writesTo(kData);
    ASSERT_EQ(data.size(), 47);
    for (int p = 0; p <= 46; ++p)  // a high channel is a low pin under this mask
        EXPECT_EQ(data[p], quint8(0xA0 | (~defaultBits(p) & 0x0F))) << p;
    EXPECT_EQ(port.writesTo(kCtrl), QList<quint8>(47, 0x04));
}

TEST_F(WaveGenTest, PatternsAreBroughtToOneCharacterPerPosition) {
    // Sixty characters are cut to 47. A short text is filled up with its last character, so "10"
    // becomes a 1 and 46 zeroes. Blanks at the ends are removed first, and an empty text stays
    // empty.
    const struct {
        QString typed;
        QString sent;
    } cases[] = {
        {QString(60, QLatin1Char('1')), QString(47, QLatin1Char('1'))},
        {QStringLiteral("10"), QStringLiteral("1") + QString(46, QLatin1Char('0'))},
        {QStringLiteral("  01  "), QStringLiteral("0") + QString(46, QLatin1Char('1'))},
        {QString(), QString()},
    };
    for (const auto &c : cases) {
        channel(0)->setText(c.typed);
        // The click that starts sending already rewrites the box, before any step is made. The
        // second click cancels, so that the next case starts from rest.
        send()->click();
        EXPECT_EQ(channel(0)->text(), c.sent) << c.typed.toStdString();
        send()->click();
    }
}

// A pattern is zeroes and ones: a character that is no digit ("l" for "1",
// "O" for "0") would quietly drive its line low. Such a pattern is refused
// with a message and nothing is written, at the start and when it is edited
// while sending.
TEST_F(WaveGenTest, APatternWithACharacterThatIsNoDigitIsRefused) {
    // "1 0 1" is refused because of its inner blanks, whereas blanks at the ends are merely
    // trimmed.
    for (const char *typed : {"1l01", "10O1", "1 0 1", "0x01"}) {
        SCOPED_TRACE(typed);
        channel(1)->setText(QLatin1String(typed));
        const int writes = int(port.writesTo(kData).size());
        prompter.clear();
        send()->click();
        EXPECT_FALSE(w->PatternRunning());
        EXPECT_EQ(send()->text(), "Send");
        EXPECT_EQ(prompter.msgBoxTexts(),
                  QStringList{QStringLiteral("Channel 1: Incorrect data: %1\na pattern of zeroes and ones is expected")
                                  .arg(QLatin1String(typed))});
        EXPECT_EQ(prompter.last()->title, "Simple pattern sender");
        // Nothing is running, so this returns at once; if the refused start had left the sender
        // running, its steps would show up as extra writes.
        runPass();
        EXPECT_EQ(int(port.writesTo(kData).size()), writes);
    }
    // Edited while sending: the step with the typo writes nothing and stops.
    channel(1)->setText(QStringLiteral("1111"));
    startBox()->setText(QStringLiteral("0"));
    send()->click();
    emit w->tmrClock().Timer();  // position 0 goes out
    // The wrong character is at index 1, the position due next, and the text already has 47
    // characters.
    channel(1)->setText(QString(47, QLatin1Char('1')).replace(1, 1, QLatin1Char('l')));
    const int writes = int(port.writesTo(kData).size());
    prompter.clear();
    emit w->tmrClock().Timer();
    ASSERT_EQ(prompter.msgBoxTexts().size(), 1);
    EXPECT_TRUE(prompter.msgBoxTexts()[0].startsWith("Channel 1: Incorrect data: ")) << prompter.msgBoxTexts()[0].toStdString();
    EXPECT_EQ(int(port.writesTo(kData).size()), writes);
    // The position is not moved on, so sending can resume at the step that was refused.
    EXPECT_EQ(w->position(), 1);
    EXPECT_FALSE(w->PatternRunning());
}

TEST_F(WaveGenTest, AnEmptyChannelDrivesItsLineLow) {
    channel(2)->clear();
    // D2 starts high, so a low bit in the writes shows that the empty channel really drives its
    // line and does not leave it alone.
    port.set(kData, 0x04);
    send()->click();
    runPass();
    for (quint8 v : port.writesTo(kData))
        EXPECT_EQ(v & 0x04, 0);
}

TEST_F(WaveGenTest, AStepThatFailsStopsSendingWithTheMessage) {
    // The released port has to come last: lpt is not created again, and each case sends position 0
    // successfully before it breaks something.
    const struct {
        const char *name;
        std::function<void()> breakIt;
    } cases[] = {
        {"no target signal", [this] { signalList(3)->setCurrentIndex(-1); }},
        {"port released", [this] { lpt.reset(); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The case before stopped at position 1, so the start is put back to 0.
        startBox()->setText(QStringLiteral("0"));
        send()->click();
        emit w->tmrClock().Timer();  // position 0 goes out
        c.breakIt();
        prompter.clear();
        emit w->tmrClock().Timer();
        ASSERT_EQ(prompter.msgBoxTexts(), QStringList{"Ensure that target signals are defined"});
        EXPECT_EQ(prompter.last()->title, "Simple pattern sender");
        // The position is moved on only after a successful write, so the failed step leaves it at
        // 1.
        EXPECT_EQ(w->position(), 1);
        EXPECT_FALSE(w->PatternRunning());
        EXPECT_EQ(send()->text(), "Send");
        // The target signal is restored so that the next case can send its first position.
        signalList(3)->setCurrentIndex(3);
    }
}

TEST_F(WaveGenTest, TheStartingPositionBoxTakesPositionsOnly) {
    startBox()->setText(QStringLiteral("12"));
    EXPECT_EQ(w->position(), 12);
    // The highest position is 46, so 47 is just out of range. A refused text is replaced by "46"
    // in the box, while the position keeps the last accepted value, 12.
    for (const char *bad : {"x", "47", "-1", ""}) {
        startBox()->setText(QString::fromLatin1(bad));
        EXPECT_EQ(startBox()->text(), "46") << bad;
        EXPECT_EQ(w->position(), 12) << bad;
    }
    startBox()->setText(QStringLiteral("5"));
    EXPECT_EQ(w->position(), 5);
    // The link works in both directions: moving the scroll bar rewrites the box.
    ctl<QScrollBar>("scrlCounter")->setValue(33);
    EXPECT_EQ(startBox()->text(), "33");
}

TEST_F(WaveGenTest, ClosingWhileSendingStopsTheStepsAndAShowSendsAgain) {
    QSignalSpy requests(&gen, &clsWaveGen::UnloadRequest);
    send()->click();
    emit w->tmrClock().Timer();
    // Closing hides the window and stops its timer, but does not end the pass. The first click
    // after the next Show therefore cancels, and the one after that starts sending.
    w->close();
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(requests.count(), 1);
    EXPECT_FALSE(w->tmrClock().Enabled());
    // The window stays loaded with its timer; the button still reads "Cancel".
    gen.Show();
    ASSERT_EQ(frmWaveGenControl::of(gen), w);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(send()->text(), "Cancel");
    send()->click();
    EXPECT_EQ(send()->text(), "Send");
    port.clearTrace();
    send()->click();
    ASSERT_TRUE(w->tmrClock().Enabled());
    emit w->tmrClock().Timer();
    EXPECT_EQ(port.writesTo(kData).size(), 1);
}

TEST_F(WaveGenTest, TheFacadePassesOnThePortsRequestAndFollowsOnlyItsLatestWindow) {
    QSignalSpy requests(&gen, &clsWaveGen::UnloadRequest);
    emit lpt->UnloadRequest();
    EXPECT_EQ(requests.count(), 1);

    // A QPointer becomes null when its object is destroyed, so it can tell later whether the old
    // window has really gone.
    QPointer<frmWaveGenControl> first = w;
    gen.Init(lpt.get());
    // The fixture's pointer is renewed because the old window is about to be deleted. The two are
    // compared while both exist, so their addresses must differ.
    w = frmWaveGenControl::of(gen);
    EXPECT_NE(w, first.data());
    // The test runs no event loop, so the old window's deferred deletion has to be delivered by
    // hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    EXPECT_FALSE(w->isLoaded());
    emit lpt->UnloadRequest();
    // One more request, not two: the second Init must not add another connection to the same port.
    EXPECT_EQ(requests.count(), 2);  // one connection to the port, not two

    clsWaveGen none;
    // Without Init there is no window to show, and the call raises an error instead of crashing.
    EXPECT_EQ(errorOf([&] { none.Show(); }), 91);
}

TEST_F(WaveGenTest, SetSignalWritesOneRegisterAndRefusesTwo) {
    port.set(kCtrl, 0x08);
    // Any level other than 0 counts as high. From 0x08, bits 0 and 2 are set and bit 3 is cleared,
    // which gives 0x05 in one read and one write.
    w->SetSignal(sig_Ctrl_1_Strobe, 1, sig_Ctrl_16_Initiate, 7, sig_Ctrl_17_Selectinput, 0);
    EXPECT_EQ(port.traceText(), "R37A W37A=05");
    port.clearTrace();
    port.set(kData, 0xF0);
    // The entry without a signal is skipped, and the upper bits survive: 0xF0 with D0 set is 0xF1.
    w->SetSignal(sig_NoSignal, 0, sig_2_D0, 1);
    EXPECT_EQ(port.traceText(), "R378 W378=F1");

    port.clearTrace();
    // The two signals lie in different registers, which a single write cannot serve. The empty
    // trace below shows that the arguments are checked before the port is touched, so nothing is
    // half written.
    EXPECT_EQ(errorOf([&] { w->SetSignal(sig_2_D0, 1, sig_Ctrl_1_Strobe, 1); }), 5);
    EXPECT_EQ(errorOf([&] { w->SetSignal(enumLPTSignals(9), 1); }), 5);
    EXPECT_TRUE(port.trace().isEmpty()) << port.traceText().toStdString();
    EXPECT_EQ(frmWaveGenControl::BitIndex(sig_NoSignal), -1);
    // With no signal the register index is 0, the same as for the data register, so the bit index
    // of -1 is what marks the missing signal.
    EXPECT_EQ(frmWaveGenControl::RegIndex(sig_NoSignal), 0);
    EXPECT_EQ(frmWaveGenControl::RegIndex(sig_Ctrl_14_AutoFeed), 2);
    EXPECT_EQ(frmWaveGenControl::BitIndex(sig_Ctrl_14_AutoFeed), 1);
}

} // namespace
} // namespace kx::test
