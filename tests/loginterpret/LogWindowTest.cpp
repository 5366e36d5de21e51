// The window: the paged list and its scroll bar, the layout, the line-number
// box, the console, the device callbacks, closing; and the public class.
#include "LogTestSupport.h"

#include "RunHaltCtrl.h"
#include "kxHostWindow.h"
#include "kxLocales.h"
#include "kxTwips.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

using namespace kx;
using namespace kx::test;

namespace {

// The window's calls take the control in a variable of the caller's.
void setGenerated(HostWindow &host, QObject *control, const QVariant &value) { host.SetGeneratedValue(control, value); }
QVariant meterReadout(HostWindow &host, QObject *control) { return host.GenericMeterReadout(control); }

} // namespace

class LogWindowTest : public LogTest {
protected:
    // Shows the window with a list of the given height in twips.
    void showWithList(int listTwips) {
        w().show();
        w().ArrangeWindow(0, 0, 5760, 20000);
        w().ArrangeWindow(0, 0, 5760, 20000 - (w().listHeight() - listTwips));
    }

    template <typename T = QWidget>
    T *ctl(const char *name) {
        return w().findChild<T *>(QLatin1String(name));
    }
    QStringList numbered(int n) {
        QStringList out;
        out.reserve(n);
        for (int i = 0; i < n; ++i)
            out << QString::number(i);
        return out;
    }
    // A log of n lines, set in one go.
    void bigLog(int n) {
        const QString path = tempPath("big.log");
        QString text = QStringLiteral("[kxLib Log File]\r\nAPPLICATION ID: N/A\r\n");
        for (int i = 0; i < n; ++i)
            text += QString::number(i) + QStringLiteral("\r\n");
        ASSERT_NO_FATAL_FAILURE(writeBytes(path, text.toLatin1()));
        ASSERT_TRUE(w().LoadLogFile(path));
    }
};

TEST_F(LogWindowTest, ScrollScaleOfLongLogs) {
    ASSERT_NO_FATAL_FAILURE(bigLog(100000));
    auto *scroll = ctl<QScrollBar>("scrlLog");
    EXPECT_EQ(w().scrollScale(), 4);
    EXPECT_EQ(scroll->maximum(), 24999);
    emit scroll->sliderMoved(1000);
    EXPECT_EQ(w().InstructionPointer(), 4000);
    // A line moved in by code keeps its place on the scale.
    w().Jump(4001);
    w().Insert(4001, QStringLiteral("new"));
    EXPECT_EQ(w().InstructionPointer(), 4001);

    ASSERT_NO_FATAL_FAILURE(bigLog(32768));
    EXPECT_EQ(w().scrollScale(), 1);
    EXPECT_EQ(scroll->maximum(), 32767);
}

TEST_F(LogWindowTest, LayoutTable) {
    struct Case {
        int W, H;
        int width, height, visibleLines;
    } cases[] = {
        {3000, 2000, 5760, 3120, 0},
        {5760, 5125, 5760, 5125, 10},  // a list 2190 twips high
        {8000, 9085, 8000, 9085, 28},
    };
    for (const Case &c : cases) {
        const LogWindowLayout l = LogWindowLayout::arrange(c.W, c.H);
        EXPECT_EQ(l.width, c.width);
        EXPECT_EQ(l.height, c.height);
        EXPECT_EQ(l.visibleLines, c.visibleLines) << c.W << "x" << c.H;
        EXPECT_EQ(l.lblStatus.bottom() + 1, c.height - 400);
        EXPECT_EQ(l.fraFiles.right() + 1, c.width - 180);
        EXPECT_EQ(l.scrlLog.right(), l.lstLog.right());
        EXPECT_EQ(l.lstLog.top(), 1280);
    }
    EXPECT_EQ(LogWindowLayout::arrange(5760, 5125).lstLog.height(), 2190);
    // Parts that need more room at a larger font push the list and grow the window.
    LogWindowLayout::Needs big;
    big.cmdsHeight = 1500;
    big.filesHeight = 900;
    big.listHeight = 300;
    big.width = 7000;
    const LogWindowLayout l = LogWindowLayout::arrange(3000, 2000, big);
    EXPECT_EQ(l.width, 7000);
    EXPECT_EQ(l.lstLog.top(), 1595);
    EXPECT_EQ(l.lstLog.height(), 300);
    EXPECT_EQ(l.height, 1500 + 95 + 300 + 25 + 315 + 900 + 255 + 400);
}

TEST_F(LogWindowTest, ArrangeWindowKeepsTheMinimumAndCountsRows) {
    w().show();
    w().ArrangeWindow(0, 0, 3000, 2000);
    // The design's least size, or more where the controls need it at this font.
    const QRect g = w().twipsGeometry();
    EXPECT_GE(g.width(), 5760);
    EXPECT_GE(g.height(), 3120);
    EXPECT_EQ(w().size(), w().minimumSize());
    EXPECT_GE(w().listHeight(), 0);
    setLines(numbered(100));
    showWithList(2190);
    EXPECT_EQ(w().visibleLines(), 10);
    EXPECT_EQ(w().rows(), 11);
    EXPECT_EQ(ctl<QScrollBar>("scrlLog")->pageStep(), 10);
}

TEST_F(LogWindowTest, TheListFollowsTheCurrentLine) {
    showWithList(2190);
    setLines(numbered(100));
    auto *list = ctl("lstLog");
    // Down on the last row scrolls the page by one line.
    w().Jump(10);
    EXPECT_EQ(w().topLine(), 0);
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(w().InstructionPointer(), 11);
    EXPECT_EQ(w().topLine(), 1);
    EXPECT_EQ(w().status(), QStringLiteral("Stopped"));
    // Page Down moves a page less one row; Ctrl+Home goes to the top.
    QTest::keyClick(list, Qt::Key_PageDown);
    EXPECT_EQ(w().InstructionPointer(), 21);
    QTest::keyClick(list, Qt::Key_End);
    EXPECT_EQ(w().InstructionPointer(), w().topLine() + 10);
    QTest::keyClick(list, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(w().InstructionPointer(), 0);
    QTest::keyClick(list, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(w().InstructionPointer(), 99);
    EXPECT_EQ(w().topLine(), 89);
}

TEST_F(LogWindowTest, LineNumberBox) {
    showWithList(2190);
    setLines(numbered(100));
    w().Jump(5);
    auto *box = ctl<QLineEdit>("txtIP");
    box->clear();
    QTest::keyClicks(box, QStringLiteral("12"));
    EXPECT_EQ(box->palette().color(QPalette::Text), QColor(255, 0, 0));
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(w().InstructionPointer(), 12);
    EXPECT_EQ(w().topLine(), 12);
    EXPECT_NE(box->palette().color(QPalette::Text), QColor(255, 0, 0));
    // Texts that are no line number.
    for (const char *text : {"abc", "", "-7", "1e12", "99999"}) {
        box->setText(QLatin1String(text));
        QTest::keyClick(box, Qt::Key_Return);
        EXPECT_GE(w().InstructionPointer(), 0) << text;
        EXPECT_LE(w().InstructionPointer(), 99) << text;
    }
}

// The line-number box marks a number in red when Enter would go elsewhere: it
// reads the number as Enter does, with "." or "," as the decimal mark in every
// locale, so "1.000" is line 1 in a comma locale too.
TEST_F(LogWindowTest, LineNumberBoxReadsAsEnterDoesInEveryLocale) {
    showWithList(2190);
    setLines(numbered(100));
    auto *box = ctl<QLineEdit>("txtIP");
    struct Case { const char *typed; bool red; qint32 line; };
    const Case cases[] = {
        {"1.000", false, 1}, {"1,000", false, 1}, {"1,5", true, 2}, {"12", true, 12}, {"1", false, 1},
    };
    for (const QLocale &locale : kx::test::numberLocales()) {
        const kx::test::UserLocale user(locale);
        for (const Case &c : cases) {
            const std::string what = std::string(c.typed) + " in " + locale.name().toStdString();
            w().Jump(1);
            box->clear();
            QTest::keyClicks(box, QLatin1String(c.typed));
            EXPECT_EQ(box->palette().color(QPalette::Text) == QColor(255, 0, 0), c.red) << what;
            QTest::keyClick(box, Qt::Key_Return);
            EXPECT_EQ(w().InstructionPointer(), c.line) << what;
        }
    }
}

TEST_F(LogWindowTest, StepsBoxTextAndItems) {
    auto *steps = ctl<QComboBox>("cmbSteps");
    EXPECT_EQ(steps->currentText(), QStringLiteral("1"));
    EXPECT_EQ(w().GetStepsToDo(), 1);
    steps->setCurrentIndex(0);
    EXPECT_EQ(w().GetStepsToDo(), -1);
    steps->setCurrentIndex(4);
    EXPECT_EQ(w().GetStepsToDo(), 4);
    steps->lineEdit()->selectAll();
    QTest::keyClicks(steps->lineEdit(), QStringLiteral("3k"));
    EXPECT_EQ(steps->currentIndex(), -1);
    EXPECT_EQ(w().GetStepsToDo(), 3000);
    steps->setEditText(QStringLiteral("1e30"));
    EXPECT_EQ(w().GetStepsToDo(), 0);
}

TEST_F(LogWindowTest, ConsoleKeepsSixteenCommands) {
    RecordingHost host(log);
    auto *console = ctl<QComboBox>("cmbConsole");
    for (int i = 1; i <= 17; ++i) {
        console->setEditText(QStringLiteral("cmd %1").arg(i));
        QTest::keyClick(console, Qt::Key_Return);
    }
    EXPECT_EQ(console->count(), 16);
    EXPECT_EQ(console->itemText(0), QStringLiteral("cmd 17"));
    EXPECT_EQ(console->itemText(15), QStringLiteral("cmd 2"));
    console->setEditText(QStringLiteral("CMD 5"));
    QTest::keyClick(console, Qt::Key_Return);
    EXPECT_EQ(console->count(), 16);
    EXPECT_EQ(host.commands.size(), 18);
    EXPECT_EQ(host.commands.last(), QStringLiteral("CMD 5"));
    EXPECT_EQ(console->currentText(), QStringLiteral("cmd 17"));
}

TEST_F(LogWindowTest, DeviceCallbacksByControlName) {
    RecordingHost host(log);
    setLines(numbered(30));
    auto *box = ctl("txtIP");
    HostWindow &hostWindow = hostWindowOf(box);

    // The line-number box as generator target: the script from that line.
    ctl<QComboBox>("cmbSteps")->setCurrentIndex(1);
    setGenerated(hostWindow, box, 20);
    EXPECT_EQ(host.commands, QStringList({"@RUN", "20", "@DONE"}));

    // The console: the chosen history entry is executed.
    auto *console = ctl<QComboBox>("cmbConsole");
    console->addItem(QStringLiteral("first"));
    console->addItem(QStringLiteral("second"));
    host.commands.clear();
    setGenerated(hostWindow, console, 1);
    EXPECT_EQ(host.commands, QStringList({"second"}));
    EXPECT_EQ(meterReadout(hostWindow, console).toString(), console->currentText());
    // A value that names no entry executes nothing.
    for (const QVariant &none : {QVariant(2), QVariant(-1), QVariant(1e12), QVariant(QStringLiteral("abc"))}) {
        host.commands.clear();
        try {
            setGenerated(hostWindow, console, none);
        } catch (const Error &) {
            // A value the box cannot take goes back to the device.
        }
        EXPECT_TRUE(host.commands.isEmpty()) << none.toString().toStdString();
    }

    // The run control: a run from the current line between the sweep texts.
    host.commands.clear();
    w().Jump(28);
    setGenerated(hostWindow, ctl("cmdCtrlRun"), 0);
    EXPECT_EQ(host.commands, QStringList({"@SWEEPER RUN", "@RUN", "28", "@DONE", "@SWEEPER DONE"}));

    // Any other control.
    prompter.clear();
    setGenerated(hostWindow, ctl("txtWaitms"), 5);
    EXPECT_EQ(prompter.last()->prompt,
              QStringLiteral("Control is not supported by callback-controlled generator:\r\nfrmLogInterpret.txtWaitms"));
    EXPECT_FALSE(meterReadout(hostWindow, box).isValid());
    EXPECT_EQ(prompter.last()->prompt,
              QStringLiteral("Control is not supported by callback-controleld meter:\r\nfrmLogInterpret.txtIP"));
}

// A control the window does not serve is told at each reading or value, but
// a reading that comes due while that box is open (devices read on their own
// timers) opens no second box over it.
TEST_F(LogWindowTest, UnservedControlsAreToldOneBoxAtATime) {
    QObject *unserved = ctl("txtWaitms");
    HostWindow &hostWindow = hostWindowOf(unserved);
    const QString meterBox =
        QStringLiteral("Control is not supported by callback-controleld meter:\r\nfrmLogInterpret.txtWaitms");
    const QString generatorBox =
        QStringLiteral("Control is not supported by callback-controlled generator:\r\nfrmLogInterpret.txtWaitms");
    prompter.clear();
    prompter.whileNextBoxIsOpen([&] {
        meterReadout(hostWindow, unserved);
        setGenerated(hostWindow, unserved, 5);
    });
    meterReadout(hostWindow, unserved);
    EXPECT_EQ(prompter.msgBoxTexts(), QStringList{meterBox});
    setGenerated(hostWindow, unserved, 5);
    meterReadout(hostWindow, unserved);
    EXPECT_EQ(prompter.msgBoxTexts(), (QStringList{meterBox, generatorBox, meterBox}));
}

TEST_F(LogWindowTest, RecentFileAsGeneratorTarget) {
    RecordingHost host(log);
    const QString a = tempPath("a.log");
    ASSERT_NO_FATAL_FAILURE(writeBytes(a, "[kxLib Log File]\r\nAPPLICATION ID: N/A\r\nA1\r\nA2\r\n"));
    bool found = false;
    w().AddRecentFile(a, found);
    auto *recent = ctl<QComboBox>("cmbFileSpec");
    HostWindow &hostWindow = hostWindowOf(recent);
    EXPECT_EQ(meterReadout(hostWindow, recent).toString(), a);

    // Unsaved changes are not dropped: the device hears of it.
    setLines({"mine"});
    w().SetFileChanged(true);
    EXPECT_EQ(errorOf([&] { setGenerated(hostWindow, recent, 0); }), 1006);
    EXPECT_EQ(lines(), QStringList({"mine"}));
    EXPECT_TRUE(host.commands.isEmpty());

    w().SetFileChanged(false);
    setGenerated(hostWindow, recent, 0);
    EXPECT_EQ(lines(), QStringList({"A1", "A2"}));
    EXPECT_EQ(host.commands, QStringList({"@SWEEPER RUN", "@RUN", "A1", "A2", "@DONE", "@SWEEPER DONE"}));
}

TEST_F(LogWindowTest, CallbacksDuringARunAreRefused) {
    RecordingHost host(log);
    setLines({"a", "b"});
    long refused = 0;
    host.also = [&](QString &command) {
        if (command == QLatin1String("a"))
            refused = errorOf([&] { setGenerated(hostWindowOf(ctl("txtIP")), ctl("txtIP"), 1); });
    };
    log.RunExecution();
    EXPECT_EQ(refused, 1005);
    EXPECT_EQ(host.commands, QStringList({"@RUN", "a", "b", "@DONE"}));
}

TEST_F(LogWindowTest, RunControlByThirds) {
    RecordingHost host(log);
    setLines({"a"});
    auto *ctrl = ctl<RunHaltCtrl>("cmdCtrlRun");
    const int left = ctrl->x(), width = ctrl->width();
    // While a run is in progress the left third (run) does nothing; the right one stops.
    host.also = [&](QString &command) {
        if (command == QLatin1String("a")) {
            w().RunControlClick(left + width / 6, 5);
            EXPECT_EQ(w().runState(), rsRun);
            w().RunControlClick(left + width - 2, 5);
            EXPECT_EQ(w().runState(), rsStop);
        }
    };
    w().RunControlClick(left + width / 6, 5);
    EXPECT_EQ(host.count("@RUN"), 1);
}

TEST_F(LogWindowTest, CloseBoxHidesAndAsksOnce) {
    QSignalSpy hide(&log, &clsLogInterpret::HideRequest);
    log.Show();
    EXPECT_TRUE(w().isVisible());
    w().close();
    EXPECT_FALSE(w().isVisible());
    EXPECT_EQ(hide.count(), 1);
    log.Show();
    EXPECT_TRUE(w().isVisible());
}

// ---- The public class ------------------------------------------------------------------

TEST_F(LogWindowTest, FacadeDefaults) {
    RecordingHost host(log);
    setLines(numbered(10));
    log.Jump(1000);
    EXPECT_EQ(log.InstructionPointer(), 9);
    log.Jump();
    EXPECT_EQ(log.InstructionPointer(), 0);
    log.RunExecution(0, 1);
    EXPECT_EQ(host.executed(), QStringList({"0"}));
    host.commands.clear();
    log.Jump(7);
    log.RunExecution();
    EXPECT_EQ(host.executed(), QStringList({"7", "8", "9"}));

    EXPECT_EQ(log.CommentMarker(), QStringLiteral("'"));
    log.setCommentMarker(QStringLiteral("#"));
    EXPECT_EQ(w().commentMarker(), QStringLiteral("#"));

    QString id;
    emit w().FileIDRequest(id);
    EXPECT_EQ(id, QStringLiteral("N/A"));
}

TEST_F(LogWindowTest, FacadeSetWindow) {
    log.Show();
    log.SetWindow(1500, 1500, 15000, 12000);
    const QRect before = w().twipsGeometry();
    EXPECT_EQ(before.size(), QSize(15000, 12000));
    log.SetWindow(100, 200);
    EXPECT_EQ(w().size(), QSize(twipsToPixels(15000), twipsToPixels(12000)));
    EXPECT_EQ(w().twipsGeometry().topLeft(), QPoint(100, 200));
    // Too small: the least size, the design's 5760 by 3120 or more at a larger font.
    log.SetWindow(100, 200, 1000, 1000);
    EXPECT_EQ(w().size(), w().minimumSize());
    EXPECT_GE(w().twipsGeometry().width(), 5760);
    EXPECT_GE(w().twipsGeometry().height(), 3120);
}

class LogFacade : public KxTest {};

TEST_F(LogFacade, BeforeAndAfterInit) {
    kxGlobals::SetAppPath(tempDir.path());
    clsLogInterpret log;
    log.setCommentMarker(QStringLiteral(";"));
    EXPECT_EQ(errorOf([&] { log.Entry(QStringLiteral("x")); }), 91);
    EXPECT_EQ(errorOf([&] { (void)log.InstructionPointer(); }), 91);
    log.Init(false, QStringLiteral("Mine"));
    QPointer<frmLogInterpret> first = frmLogInterpret::of(log);
    EXPECT_EQ(first->commentMarker(), QStringLiteral(";"));
    EXPECT_EQ(first->windowTitle(), QStringLiteral("Mine"));
    log.Init(false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(frmLogInterpret::of(log)->commentMarker(), QStringLiteral(";"));
}

// Whatever runs inside a wait of a run: the run survives it or ends, and the
// window it shows its state on is never used after it went.
TEST_F(LogWindowTest, ClicksClosesAndClearsInsideAWait) {
    struct Case {
        const char *name;
        std::function<void()> inside;
    };
    const QList<Case> cases = {
        {"close box", [this] { w().close(); }},
        {"hide", [this] { log.Hide(); }},
        {"stop", [this] { log.StopExecution(); }},
        {"second run", [this] { log.RunExecution(); }},
        {"clear", [this] { log.ClearLog(); }},
        {"delete a line", [this] { log.Delete(); }},
    };
    for (const Case &c : cases) {
        RecordingHost host(log);
        log.Show();
        setLines({"a", "!WAIT=001000", "b"});
        vclock->at(vclock->nowMs() + 250, c.inside);
        log.RunExecution();
        QApplication::processEvents();
        ASSERT_FALSE(host.commands.isEmpty()) << c.name;
        EXPECT_EQ(host.commands.first(), "@RUN") << c.name;
        EXPECT_TRUE(host.commands.last().startsWith("@DONE")) << c.name << ": " << host.commands.join('|').toStdString();
        EXPECT_EQ(host.count("@RUN"), 1) << c.name;
    }
}
