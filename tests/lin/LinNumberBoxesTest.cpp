// The LIN panel's number boxes with numbers no integer holds, typed or restored
// from the settings file: the master raises overflow (6), or type mismatch (13)
// for a value that is no number, where it converts them, and refuses a frame
// whose break or intercharacter pause cannot be counted before anything goes out.
#include "LinTestSupport.h"

#include "buses/cmdlist/CommandListModel.h"
#include "buses/lin/LinNumbers.h"
#include "buses/lin/frmLIN.h"
#include "clsLIN.h"
#include "kxError.h"
#include "kxHexText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <climits>
#include <cmath>
#include <limits>

using kx::test::bytes;

namespace {

// 0 when the call raised nothing, else the error number.
template <typename F>
long errorOf(F call) {
    try {
        call();
    } catch (const kx::Error &e) {
        return e.number();
    }
    return 0;
}

const QString kNoSingle = QStringLiteral("1") + QString(40, QLatin1Char('0'));  // beyond a Single: infinite

TEST(LinNumbers, ConversionsRaiseInsteadOfWrapping) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct { double value; long longError, integerError, truncError; } cases[] = {
        {2147483647.4, 0, 6, 0},
        {2147483647.5, 6, 6, 0},   // rounds to 2^31
        {-2147483648.5, 0, 6, 0},  // halves to even: -2^31
        {-2147483649.0, 6, 6, 6},
        {32767.5, 0, 6, 0},
        {-32768.5, 0, 0, 0},
        {1e10, 6, 6, 6},
        {-1e30, 6, 6, 6},
        {inf, 6, 6, 6},
        {-inf, 6, 6, 6},
        {nan, 13, 13, 13},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(errorOf([&] { LinNumbers::toLong(c.value, QStringLiteral("t")); }), c.longError) << c.value;
        EXPECT_EQ(errorOf([&] { LinNumbers::toInteger(c.value, QStringLiteral("t")); }), c.integerError) << c.value;
        EXPECT_EQ(errorOf([&] { LinNumbers::truncToLong(c.value, QStringLiteral("t")); }), c.truncError) << c.value;
    }
    // Timer intervals saturate: at least their floor, at most the integers.
    const struct { double ms; int least, interval; } timers[] = {
        {-1e30, 10, 10}, {5, 10, 10}, {50.5, 10, 50}, {1e10, 10, INT_MAX}, {inf, 10, INT_MAX},
        {nan, 10, INT_MAX}, {-1e30, INT_MIN, INT_MIN}, {-400, INT_MIN, -400},
    };
    for (const auto &t : timers)
        EXPECT_EQ(LinNumbers::timerInterval(t.ms, t.least), t.interval) << t.ms;
}

class LinNumberBoxesTest : public LinSlaveTest {
protected:
    void SetUp() override {
        startOnSlave();
        panel().txtFrameTimeout->setText(QStringLiteral("250"));
        panel().commandList().clear();
    }
    QStringList listLines() {
        QStringList lines = panel().commandList().lines();
        lines.removeIf([](const QString &l) { return l.startsWith(QStringLiteral("==:")); });
        return lines;
    }
};

TEST_F(LinNumberBoxesTest, TimeoutAndIntervalBeyondTheIntegersRaiseOverflow) {
    const struct { const char *text; long error; qint32 value; } cases[] = {
        {"50", 0, 50},
        {"1k", 0, 1000},
        {"abc", 0, 0},     // no number reads as 0
        {"NaN", 0, 0},
        {"-2147483648", 0, INT_MIN},
        {"2147483520", 0, 2147483520},
        {"2147483647", 6, 0},  // held as a Single, it is 2^31
        {"1e10", 6, 0},
        {"-1e30", 6, 0},
    };
    for (const auto &c : cases) {
        for (QLineEdit *box : {panel().txtFrameTimeout, panel().txtDummyInterval}) {
            box->setText(QLatin1String(c.text));
            qint32 value = -1;
            const long error = errorOf([&] {
                value = box == panel().txtFrameTimeout ? lin->FrameTimeout() : lin->DummyFrameInterval();
            });
            EXPECT_EQ(error, c.error) << c.text << " " << box->objectName().toStdString();
            if (!c.error) {
                EXPECT_EQ(value, c.value) << c.text;
            }
        }
        panel().txtFrameTimeout->setText(QStringLiteral("50"));
        panel().txtDummyInterval->setText(QStringLiteral("400"));
    }
}

TEST_F(LinNumberBoxesTest, RestoredFromTheSettingsFile) {
    panel().txtFrameTimeout->setText(QStringLiteral("-1e30"));
    panel().txtDummyInterval->setText(QStringLiteral("1e10"));
    panel().txtSyncCountDown->setText(QStringLiteral("1e10"));
    lin->Hide();  // saves the boxes
    lin.reset();
    processEvents();
    startMaster(true);
    frmLIN &p = panel();
    ASSERT_EQ(p.txtFrameTimeout->text(), QStringLiteral("-1e30"));
    EXPECT_EQ(errorOf([&] { lin->FrameTimeout(); }), 6);
    EXPECT_EQ(errorOf([&] { lin->DummyFrameInterval(); }), 6);
    // The timers take them as their bounds: below 10 ms is 10 ms.
    p.chkSendDummyFrames->setChecked(false);
    p.ResetFrameTimeout();
    EXPECT_EQ(p.tmrFrameTimeout().interval(), 10);
    EXPECT_EQ(p.tmrDummy().interval(), INT_MAX);
    // The break count the file gave is refused with the frame; the calibration
    // of Init wrote a count of its own, so the file's is typed again here.
    p.txtSyncCountDown->setText(QStringLiteral("1e10"));
    p.txtFrameTimeout->setText(QStringLiteral("50"));
    prompter.clear();
    EXPECT_TRUE(lin->FrameTransferStr(QStringLiteral("3C 01"), 0, false, linSum_Calculate).isEmpty());
    ASSERT_EQ(prompter.msgBoxTexts().size(), 1);
    EXPECT_TRUE(prompter.msgBoxTexts()[0].startsWith(QStringLiteral("6:"))) << prompter.msgBoxTexts()[0].toStdString();
}

TEST_F(LinNumberBoxesTest, ASerialFrameWhoseBreakOrPauseCannotBeCountedSendsNothing) {
    struct Case {
        const char *name;
        const char *syncCount, *delay;
        qint32 calibration;  // 0: as Init calibrated
        const char *error;
        const char *refused;  // the box and its text, as the message names them
    } cases[] = {
        {"break beyond the integers", "1e10", "0", 0, "6:", "Syncbreak duration: 1e10"},
        {"negative break beyond them", "-1e30", "0", 0, "6:", "Syncbreak duration: -1e30"},
        {"pause beyond the integers", "100", "1e10", 0, "6:", "Intercharacter delay [ms]: 1e10"},
        // 0 rounds per ms times infinity
        {"pause that is no number", "100", nullptr, 1, "13:", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.calibration)
            panel().Calibrate(0);
        panel().txtSyncCountDown->setText(QLatin1String(c.syncCount));
        panel().txtIntercharDelay->setText(c.delay ? QString::fromLatin1(c.delay) : kNoSingle);
        panel().commandList().clear();
        slave->clearRecords();
        prompter.clear();
        EXPECT_TRUE(sendFrame(QStringLiteral("3C 01 02")).isEmpty());
        idle(300);  // a frame time-out would have completed it by now
        EXPECT_TRUE(slave->received().isEmpty()) << slave->received().toHex(' ').toStdString();
        EXPECT_EQ(lin->ErrCount(), 1);
        ASSERT_EQ(prompter.msgBoxTexts().size(), 1);
        const QString box = prompter.msgBoxTexts()[0];
        EXPECT_TRUE(box.startsWith(QLatin1String(c.error))) << box.toStdString();
        const QString refused = c.refused ? QString::fromLatin1(c.refused)
                                          : QStringLiteral("Intercharacter delay [ms]: ") + kNoSingle;
        EXPECT_TRUE(box.endsWith(QStringLiteral("\nclsLIN.FrameTransferArrayCOM(%1)").arg(refused))) << box.toStdString();
        EXPECT_EQ(listLines(), QStringList{QStringLiteral("!  1 errors counted during data transfer")});
        if (c.calibration)
            panel().Calibrate(2000000);
    }
    // Called by themselves: the break leaves the line alone and raises, the
    // pause is told in the box of WriteArray.
    panel().txtSyncCountDown->setText(QStringLiteral("1e10"));
    EXPECT_EQ(errorOf([&] { lin->SyncBreak(true); }), 6);
    panel().txtIntercharDelay->setText(QStringLiteral("1e10"));
    prompter.clear();
    slave->clearRecords();
    lin->WriteArray(bytes({0x3C, 0x01}));
    idle(20);
    EXPECT_EQ(prompter.msgBoxTexts(), QStringList{QStringLiteral("6:Overflow\nclsLIN.WriteArray()")});
    EXPECT_TRUE(slave->received().isEmpty());

    // Mended boxes: the frame goes out.
    panel().txtSyncCountDown->setText(QStringLiteral("100"));
    panel().txtIntercharDelay->setText(QStringLiteral("0"));
    slave->clearRecords();
    sendFrame(QStringLiteral("3C 01 02"), linSum_Calculate, false);
    EXPECT_EQ(slave->received(), bytes({0x00, 0x55, 0x3C, 0x01, 0x02, 0xFC}));
}

TEST_F(LinNumberBoxesTest, DataTransferBoxesBeyondTheirIntegers) {
    frmLIN &p = panel();
    p.mnuMode_Pro->trigger();
    p.show();
    p.cmbPatternToSend->setEditText(QStringLiteral("3C 01 02"));
    // A forced checksum that is no byte is refused, not another checksum mode
    // (FFFF once read as -1: calculate).
    p.chkSum->setChecked(true);
    p.chkForsed->setChecked(true);
    p.txtSum->setText(QStringLiteral("FFFF"));
    slave->clearRecords();
    prompter.clear();
    QTest::mouseClick(p.cmdLIN, Qt::LeftButton);
    idle(20);
    EXPECT_TRUE(slave->received().isEmpty()) << slave->received().toHex(' ').toStdString();
    EXPECT_EQ(prompter.msgBoxTexts(), QStringList{UtiLib::HexByteRefusal(QStringLiteral("Checksum forced to"),
                                                                        QStringLiteral("FFFF"))});

    // A request count beyond 16 bits refuses the click before the frame goes:
    // the overflow box names the count.
    p.chkForsed->setChecked(false);
    p.chkSum->setChecked(false);
    QTest::mouseClick(p.chk7DRequests, Qt::LeftButton);
    for (const char *count : {"40000", "1e10"}) {
        p.txtRequestsCount->setText(QLatin1String(count));
        slave->clearRecords();
        prompter.clear();
        QTest::mouseClick(p.cmdLIN, Qt::LeftButton);
        idle(20);
        EXPECT_TRUE(slave->received().isEmpty()) << count;
        ASSERT_EQ(prompter.asked().size(), 1) << count;
        EXPECT_EQ(prompter.asked()[0].prompt, QStringLiteral("6:Overflow\nCount: ") + QLatin1String(count)) << count;
        EXPECT_TRUE(prompter.asked()[0].title.isEmpty()) << count;
    }
}

} // namespace
