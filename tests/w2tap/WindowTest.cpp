// The W2TAP window offscreen: start-up, entry boxes, command buttons, wait
// counts, direct bit control, pin lists and closing.
#include "W2TapTestSupport.h"
#include "kxLocales.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace kx;
using namespace kx::test;

// Works the W2-TAP window through its widgets and compares what it shows with what the driver
// holds and the simulated device receives. Text is typed and committed with Return, or set and
// committed by a focus-out event, after which the tests read the box, the status line and the
// driver's value. A button click then sends a frame that the device records as text. Many tables
// run on one window, so a refused entry is checked against the value an earlier row left, and
// their rows depend on their order.
class W2TapWindowTest : public W2TapFacadeTest {
protected:
    QLineEdit *box(const char *name) { return ctl<QLineEdit>(name); }
    QComboBox *list(const char *name) { return ctl<QComboBox>(name); }
    // The old text is removed first because key clicks add to what is there. Return at the end
    // commits the entry, so this helper cannot show the state of a box that is still being edited.
    void type(QWidget *w, const QString &text) {
        if (auto *e = qobject_cast<QLineEdit *>(w))
            e->clear();
        else if (auto *c = qobject_cast<QComboBox *>(w))
            c->clearEditText();
        QTest::keyClicks(w, text);
        QTest::keyClick(w, Qt::Key_Return);
    }
    // The event is sent straight to the widget, so its focus-out handling runs at once, whether or
    // not the widget really had the focus.
    static void leave(QWidget *w) {
        QFocusEvent out(QEvent::FocusOut);
        QCoreApplication::sendEvent(w, &out);
    }
    // This reads the palette's text colour, so it sees red however it was set there, but not a
    // colour that comes from a style sheet.
    bool isRed(QWidget *w) { return w->palette().color(QPalette::Text) == QColor(255, 0, 0); }
};

TEST_F(W2TapWindowTest, StartUp) {
    EXPECT_EQ(list("cboTAPC")->currentText(), QStringLiteral("LPT:17 (SelInput)"));
    EXPECT_EQ(list("cboTAPDout")->currentText(), QStringLiteral("LPT:16 (Init)"));
    EXPECT_EQ(list("cboTAPDin")->currentText(), QStringLiteral("LPT:11 (Busy)"));
    EXPECT_EQ(list("cboTAPReset")->currentText(), QStringLiteral("Event (Testboard)"));
    EXPECT_EQ(list("cboTAPC")->count(), 13);
    EXPECT_EQ(list("cboTAPDin")->count(), 6);
    // Index 12 is the thirteenth entry. Its item data carries the signal number that is handed to
    // the driver, separately from the text shown.
    EXPECT_EQ(list("cboTAPReset")->itemData(12).toInt(), 23);
    EXPECT_EQ(box("txtDRtimeout")->text(), QStringLiteral("1000"));
    EXPECT_EQ(box("txtDWtimeout")->text(), QStringLiteral("1000"));
    EXPECT_EQ(list("cboLenBits")->currentText(), QStringLiteral("00"));
    EXPECT_EQ(w().transferLength(), 1);
    EXPECT_TRUE(ctl<QCheckBox>("chkLogEnable")->isChecked());
    EXPECT_TRUE(ctl<QCheckBox>("chkReadValCheck")->isChecked());
    // isVisibleTo asks whether the label would show if the window did, so the answer does not
    // depend on the window being open.
    EXPECT_FALSE(ctl<QLabel>("lblDataState")->isVisibleTo(&w()));
    EXPECT_EQ(w().status(), QStringLiteral("Interface initialized"));
    EXPECT_EQ(w().windowTitle(), QStringLiteral("W2-TAP Interface"));
    // A signal that no entry carries gets one of its own.
    tap.setLPT2TADin(enumLPTSignals(5));
    EXPECT_EQ(list("cboTAPDin")->currentText(), QStringLiteral("LPT:? (signal 5)"));
    EXPECT_EQ(tap.LPT2TADin(), 5);
    // Choosing an entry hands its signal to the driver.
    list("cboTAPC")->setCurrentIndex(0);
    EXPECT_EQ(tap.LPT2TAClk(), -1);
}

TEST_F(W2TapWindowTest, AddressBox) {
    // Rows that give no new address leave the last one: "zz", the empty text and "0x" all fall
    // back to the 01 set by the second row. Accepted text is shown as two capital digits ("a"
    // becomes 0A), and a trailing "h" is dropped.
    struct Case {
        const char *typed;
        const char *shown;
        int address;
    } cases[] = {{"3f", "3F", 0x3F}, {"1", "01", 0x01}, {"zz", "01", 0x01}, {"", "01", 0x01},
                 {"1G", "01", 0x01}, {"0x", "01", 0x01}, {"2h", "02", 0x02}, {"a", "0A", 0x0A}};
    for (const Case &c : cases) {
        type(box("txtAddr"), QLatin1String(c.typed));
        EXPECT_EQ(box("txtAddr")->text(), QLatin1String(c.shown)) << c.typed;
        EXPECT_EQ(w().address(), c.address) << c.typed;
        // The text is left selected after Return, so the next key typed replaces it.
        EXPECT_EQ(box("txtAddr")->selectedText(), QLatin1String(c.shown)) << c.typed;
    }
    ctl<QPushButton>("cmdAddrWrite")->click();
    // The frame carries 0A, the address from the table's last row.
    EXPECT_EQ(target.frameTexts(), QStringList({"AW 0A"}));
    EXPECT_TRUE(isRed(box("txtAddr")));
    // After a reset the box is empty: an address write is refused.
    ctl<QPushButton>("cmdReset")->click();
    ctl<QPushButton>("cmdAddrWrite")->click();
    EXPECT_EQ(w().status(), QStringLiteral("Please enter a valid address"));
    // The frame list still ends with the reset, so the refused write sent nothing.
    EXPECT_EQ(target.frameTexts(), QStringList({"AW 0A", "RESET"}));
}

TEST_F(W2TapWindowTest, DataBoxAndLength) {
    list("cboLength")->setCurrentIndex(3);
    // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the user. The
    // test raises it by hand to stand for that choice.
    emit list("cboLength")->activated(3);
    EXPECT_EQ(w().transferLength(), 4);
    // A run of digits is cut into pairs and a lone digit is a byte of its own: "0a1b c" gives 0A,
    // 1B and 0C. The length is 4, so the fourth place shows "xx" and is selected for typing.
    type(box("txtData"), QStringLiteral("0a1b c"));
    EXPECT_EQ(box("txtData")->text(), QStringLiteral("0A 1B 0C xx"));
    EXPECT_EQ(box("txtData")->selectedText(), QStringLiteral("xx"));
    EXPECT_EQ(w().definedBytes(), 3);
    // Five bytes are more than the length of 4, and the length grows to fit instead of the data
    // being cut.
    type(box("txtData"), QStringLiteral("01 02 03 04 05"));
    EXPECT_EQ(list("cboLength")->currentText(), QStringLiteral("5"));
    EXPECT_EQ(box("txtData")->text(), QStringLiteral("01 02 03 04 05"));

    // The length is limited to 8192, and "-3" and "abc" leave it as it was. A shorter length hides
    // bytes without dropping them: after 0 has emptied the box, 3 brings back 01 02 03. A null
    // text means that the data box is not compared in that row.
    struct Case {
        const char *typed;
        int length;
        const char *text;
    } lengths[] = {{"2", 2, "01 02"}, {"9000", 8192, nullptr}, {"-3", 8192, nullptr}, {"abc", 8192, nullptr},
                   {"0", 0, ""}, {"3", 3, "01 02 03"}};
    for (const Case &c : lengths) {
        list("cboLength")->setEditText(QLatin1String(c.typed));
        leave(list("cboLength"));
        EXPECT_EQ(w().transferLength(), c.length) << c.typed;
        EXPECT_EQ(list("cboLength")->currentText(), QString::number(c.length)) << c.typed;
        if (c.text) {
            EXPECT_EQ(box("txtData")->text(), QLatin1String(c.text)) << c.typed;
        }
    }
    // A write sends the first three of the five defined bytes and leaves three defined.
    target.setDataBytes(3);
    // The device was told to expect three bytes, which matches the length from the table's last
    // row.
    ctl<QPushButton>("cmdDataWrite")->click();
    EXPECT_EQ(target.frameTexts(), QStringList({"DW[0] 01 02 03 p1"}));
    EXPECT_EQ(w().definedBytes(), 3);
}

// A data text with a word that is no hex byte ("ZZ", "0x12", "1G") would lose
// or shift the bytes around it: it keeps the bytes defined before, stays as
// typed, and a write says why and sends nothing.
TEST_F(W2TapWindowTest, DataThatIsNoHexIsRefusedAndNotWritten) {
    list("cboLength")->setEditText(QStringLiteral("2"));
    leave(list("cboLength"));
    // These two bytes are the known state that each refused text below must leave untouched.
    type(box("txtData"), QStringLiteral("11 22"));
    ASSERT_EQ(w().definedBytes(), 2);
    for (const char *typed : {"ZZ 12", "0x12 34", "12 1G", "12,zz"}) {
        SCOPED_TRACE(typed);
        type(box("txtData"), QLatin1String(typed));
        EXPECT_EQ(box("txtData")->text(), QLatin1String(typed));
        EXPECT_EQ(w().definedBytes(), 2);
        // "12 1G" and "12,zz" begin with a good byte, yet byte 0 stays 0x11. The text is refused
        // as a whole, not taken up to the first bad word.
        EXPECT_EQ(tap.DataByte(0), 0x11);
        // Earlier messages are dropped so that the one box counted below belongs to the click on
        // the write button.
        prompter.clear();
        ctl<QPushButton>("cmdDataWrite")->click();
        EXPECT_TRUE(target.frames().isEmpty());
        ASSERT_EQ(prompter.msgBoxTexts().size(), 1);
        EXPECT_TRUE(prompter.msgBoxTexts()[0].startsWith(QStringLiteral("Data: Incorrect data: %1\n\"")
                                                             .arg(QLatin1String(typed))))
            << prompter.msgBoxTexts()[0].toStdString();
    }
    EXPECT_TRUE(w().status().endsWith(QStringLiteral("is no hex byte"))) << w().status().toStdString();
    // Placeholders, separators and a trailing "h" are data as before.
    type(box("txtData"), QStringLiteral("0a;1bh"));
    EXPECT_EQ(box("txtData")->text(), QStringLiteral("0A 1B"));
    prompter.clear();
    target.setDataBytes(2);
    ctl<QPushButton>("cmdDataWrite")->click();
    ASSERT_EQ(target.frameTexts().size(), 1);
    EXPECT_TRUE(target.frameTexts()[0].startsWith(QLatin1String("DW[0] 0A 1B"))) << target.frameTexts()[0].toStdString();
    EXPECT_TRUE(prompter.asked().isEmpty());
}

TEST_F(W2TapWindowTest, DataWriteNeedsAllBytes) {
    list("cboLength")->setEditText(QStringLiteral("3"));
    leave(list("cboLength"));
    // The box is emptied without Return, so the click on the write button has to cope with an
    // entry that was not committed.
    box("txtData")->clear();
    ctl<QPushButton>("cmdDataWrite")->click();
    EXPECT_EQ(box("txtData")->text(), QStringLiteral("xx xx xx"));
    // There are three placeholders and only one is selected, so typing fills one byte at a time.
    EXPECT_EQ(box("txtData")->selectedText(), QStringLiteral("xx"));
    EXPECT_EQ(w().status(), QStringLiteral("Define all the bytes or cut the Number of bytes"));
    EXPECT_TRUE(target.frames().isEmpty());
}

TEST_F(W2TapWindowTest, ATimedOutReadLeavesTheDefinedBytes) {
    target.setDataBytes(2);
    tap.CopyData(bytes({0x11, 0x22}));
    tap.DataWrite(0, 2);
    EXPECT_EQ(w().definedBytes(), 2);
    // With -1 the device does not answer, and the small count on the next line makes the driver
    // give up soon.
    target.setPollsBeforeAnswer(-1);
    hw().setDRtimeout(5);
    ctl<QPushButton>("cmdDataRead")->click();
    ASSERT_NE(prompter.last(), nullptr);
    EXPECT_EQ(prompter.last()->prompt, QStringLiteral("ERROR !100: W2-TAP read/write error (bus time-out)"));
    EXPECT_EQ(prompter.last()->title, QStringLiteral("W2-TAP Interface Error"));
    EXPECT_EQ(prompter.last()->style, vbCritical);
    // A read that fails must not touch the buffer. Otherwise the box would show 11 22 while the
    // driver held something else, and the next write would send bytes the user cannot see.
    EXPECT_EQ(w().definedBytes(), 2);
    EXPECT_EQ(box("txtData")->text(), QStringLiteral("11 22"));
    EXPECT_EQ(tap.DataByte(0), 0x11);
    EXPECT_EQ(tap.DataByte(1), 0x22);
    EXPECT_EQ(w().status(), QStringLiteral("Data Read time-out"));
    // The bytes the box still shows are the ones a write sends.
    target.resync();
    // The interrupted read may have left traces in the record, so it is cleared after the device
    // is back in step and before the write whose frame is counted.
    target.clearRecord();
    target.setPollsBeforeAnswer(0);
    ctl<QPushButton>("cmdDataWrite")->click();
    ASSERT_EQ(target.frameTexts().size(), 1);
    EXPECT_TRUE(target.frameTexts().first().startsWith(QLatin1String("DW[0] 11 22")))
        << target.frameTexts().first().toStdString();
    // A timed-out write keeps the bytes it was to send.
    type(box("txtData"), QStringLiteral("33 44"));
    // The device is brought back in step before it is made silent again, so that the time-out
    // below belongs to this write.
    target.resync();
    target.setPollsBeforeAnswer(-1);
    hw().setDWtimeout(3);
    ctl<QPushButton>("cmdDataWrite")->click();
    EXPECT_EQ(w().status(), QStringLiteral("Data Write time-out"));
    EXPECT_EQ(w().definedBytes(), 2);
    EXPECT_EQ(tap.DataByte(1), 0x44);
}

TEST_F(W2TapWindowTest, WaitCounts) {
    // Rows build on each other. "-5" and "-1" leave the driver's count and the box goes back to it
    // (0, then 4). A fraction is rounded, with halves going to the even number (2.5 to 2, 3.5 to
    // 4), and still reported as invalid. Text that is no number, or is beyond 32 bits such as
    // 1e12, stays in the box as typed.
    struct Case {
        const char *typed;
        qint32 driver;  // the driver's count afterwards
        const char *shown;
        const char *status;
        bool red;
    } cases[] = {
        {"500", 500, "500", "Data Read time-out set", false},
        {"0", 0, "0", "Data Read time-out set", false},
        {"-5", 0, "0", "Invalid input (enter a positive value)", true},
        {"250", 250, "250", "Data Read time-out set", false},
        {"2.5", 2, "2", "Invalid input (enter a positive value)", true},
        {"250", 250, "250", "Data Read time-out set", false},
        {"3.5", 4, "4", "Invalid input (enter a positive value)", true},
        {"-1", 4, "4", "Invalid input (enter a positive value)", true},
        {"12abc", 4, "12abc", "Invalid input (enter a positive value)", true},
        {"", 4, "", "Invalid input (enter a positive value)", true},
        {"1e12", 4, "1e12", "Invalid input (enter a positive value)", true},
        {"99999999999", 4, "99999999999", "Invalid input (enter a positive value)", true},
    };
    for (const Case &c : cases) {
        type(box("txtDRtimeout"), QLatin1String(c.typed));
        EXPECT_EQ(hw().DRtimeout(), c.driver) << c.typed;
        EXPECT_EQ(box("txtDRtimeout")->text(), QLatin1String(c.shown)) << c.typed;
        EXPECT_EQ(w().status(), QLatin1String(c.status)) << c.typed;
        EXPECT_EQ(isRed(box("txtDRtimeout")), c.red) << c.typed;
    }
    // A text that the window would not set by itself shows whether typing alone changes the status
    // line.
    w().findChild<QLabel *>(QStringLiteral("lblTAPStatus"))->setText(QStringLiteral("before"));
    // The key goes in without the type() helper, which would clear the box and press Return. The 7
    // is added to the 1000 from start-up, hence 10007 below.
    QTest::keyClicks(box("txtDWtimeout"), QStringLiteral("7"));
    EXPECT_TRUE(isRed(box("txtDWtimeout")));
    EXPECT_EQ(w().status(), QStringLiteral("before"));
    QTest::keyClick(box("txtDWtimeout"), Qt::Key_Return);
    EXPECT_EQ(hw().DWtimeout(), 10007);
    EXPECT_EQ(w().status(), QStringLiteral("Data Write time-out set"));
}

// A wait count is read as its leading number with "." the only decimal mark,
// in a comma locale as in the C locale.
TEST_F(W2TapWindowTest, WaitCountsReadAlikeInEveryLocale) {
    // The "250" rows reset the count so that a wrong reading shows. If "1,5" were read as 1 or 2,
    // the driver would no longer hold 250. "1.000" is 1 even where a point groups thousands, and "
    // 7 " keeps its blanks in the box.
    struct Case {
        const char *typed;
        qint32 driver;
        const char *shown;
        bool set;
    } cases[] = {
        {"250", 250, "250", true},  {"2.5", 2, "2", false},     {"1.000", 1, "1.000", true},
        {"250", 250, "250", true},  {"1,5", 250, "1,5", false}, {"1,000", 250, "1,000", false},
        {"1E2", 100, "1E2", true},  {" 7 ", 7, " 7 ", true},
    };
    for (const QLocale &locale : kx::test::numberLocales()) {
        // This object has to live through the inner loop, since the rows are typed while its
        // locale is in force.
        const kx::test::UserLocale user(locale);
        for (const Case &c : cases) {
            const std::string what = std::string(c.typed) + " in " + locale.name().toStdString();
            type(box("txtDRtimeout"), QLatin1String(c.typed));
            EXPECT_EQ(hw().DRtimeout(), c.driver) << what;
            EXPECT_EQ(box("txtDRtimeout")->text(), QLatin1String(c.shown)) << what;
            EXPECT_EQ(w().status(), c.set ? QStringLiteral("Data Read time-out set")
                                          : QStringLiteral("Invalid input (enter a positive value)"))
                << what;
            EXPECT_EQ(isRed(box("txtDRtimeout")), !c.set) << what;
        }
    }
}

TEST_F(W2TapWindowTest, DirectBitControl) {
    auto *state = ctl<QLabel>("lblDataState");
    auto *received = ctl<QLabel>("lblBitReceived");
    // The three buttons share one name and differ by index: 1 shows "H", 0 shows "L", and 2 reads
    // a bit.
    ctl<QPushButton>("cmdDBitCtrl", 1)->click();
    EXPECT_EQ(state->text(), QStringLiteral("H"));
    EXPECT_TRUE(state->isVisibleTo(&w()));
    EXPECT_FALSE(received->isVisibleTo(&w()));
    ctl<QPushButton>("cmdDBitCtrl", 2)->click();
    EXPECT_EQ(received->text(), QStringLiteral("1"));
    EXPECT_TRUE(received->isVisibleTo(&w()));
    EXPECT_EQ(target.sampledBits(), QList<int>({0, 1}));
    // The two labels belong to the time the user spends on these buttons, so leaving one hides
    // both.
    leave(ctl<QPushButton>("cmdDBitCtrl", 2));
    EXPECT_FALSE(state->isVisibleTo(&w()));
    EXPECT_FALSE(received->isVisibleTo(&w()));
    // The device holds the line low: driven.
    target.resync();
    target.setPollsBeforeAnswer(-1);
    target.setDataBytes(0);
    QByteArray none;
    hw().setDWtimeout(1);
    // This write gets no answer and gives up after a wait count of 1, which leaves the device in
    // the middle of a frame, holding the line.
    hw().DataWrite({0, 0}, 0, none);
    ctl<QPushButton>("cmdDBitCtrl", 0)->click();
    EXPECT_EQ(state->text(), QStringLiteral("L"));
}

TEST_F(W2TapWindowTest, CloseBoxHidesAndAsksOnce) {
    QSignalSpy hide(&tap, &clsW2TAP::HideRequest);
    tap.Show();
    EXPECT_TRUE(w().isVisible());
    // close() hides the window without destroying it, which is why Show can bring back the same
    // one below.
    w().close();
    EXPECT_FALSE(w().isVisible());
    EXPECT_EQ(hide.count(), 1);
    tap.Show();
    EXPECT_TRUE(w().isVisible());
    ctl<QAction>("mnuHide")->trigger();
    EXPECT_FALSE(w().isVisible());
    // The menu entry takes the same way as the close box and adds exactly one request, so the
    // count goes from 1 to 2.
    EXPECT_EQ(hide.count(), 2);
}

TEST_F(W2TapWindowTest, ProgressAtEveryEighthByte) {
    QStringList shown;
    // The label's text is read while the write is still running, because the steps in between are
    // gone afterwards. Qt calls slots in the order they were connected, so this one sees what
    // earlier slots have set.
    QObject::connect(&hw(), &clsW2TAPhw::StatusUpdate, &tap, [&](qint32, qint16) { shown << w().status(); });
    // Seventeen bytes pass two multiples of eight, 8 and 16, and leave one byte over.
    target.setDataBytes(17);
    QByteArray many(17, '\x5A');
    tap.CopyData(many);
    tap.DataWrite(0, 17);
    EXPECT_TRUE(shown.contains(QStringLiteral("Data Write: 8 bytes sent")));
    EXPECT_TRUE(shown.contains(QStringLiteral("Data Write: 16 bytes sent")));
    EXPECT_FALSE(shown.contains(QStringLiteral("Data Write: 9 bytes sent")));
    EXPECT_TRUE(shown.contains(QStringLiteral("Waiting for acknowledge...")));
}
