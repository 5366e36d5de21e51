// The library's main panel on the simulated parallel port and GPIB bus: its
// load step, the direct-control toggles with their check marks and pressed
// buttons, the placeholder items, the GPIB dialog, and how the panel and its
// host window unload.
#include "LptRegisterFile.h"
#include "SimGpibBus.h"
#include "SimGpibInstruments.h"
#include "clsGPIBCore.h"
#include "clsI2C.h"
#include "clsLPT.h"
#include "clsSweeper.h"
#include "clsWaveGen.h"
#include "clskxLib.h"
#include "colGPIBDevices.h"
#include "core/runtime/UtiLib.h"
#include "core/windows/frmWinQuillCC.h"
#include "kxLineListModel.h"
#include "kxTestFixture.h"
#include "ports/lpt/frmLPT.h"
#include "sweeper/frmSweeper.h"
#include "sweeper/frmWaveGenControl.h"
#include "sweeper/frmkxMain.h"

#include <QAction>
#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSignalSpy>
#include <QToolBar>
#include <QToolButton>
#include <QTest>

namespace kx::test {
namespace {

constexpr quint32 kData = 0x378;

// A host window that records when it is closed, and whether the panel had
// finished unloading by then.
class HostForm : public QWidget {
public:
    explicit HostForm(QStringList &events) : m_events(events) {}
    QPointer<frmkxMain> panel;

protected:
    void closeEvent(QCloseEvent *e) override {
        m_events << QStringLiteral("host closed");
        if (panel && panel->GPIBCore())
            m_events << QStringLiteral("before the panel unloaded");
        QWidget::closeEvent(e);
    }

private:
    QStringList &m_events;
};

class KxMainTest : public KxTest {
protected:
    void SetUp() override {
        host = std::make_unique<HostForm>(events);
        showPanel();
    }
    QPointer<clsDevice> slowMeter(sim::SimDmm &dmm);
    // Shows a panel in the host; its unload is recorded in events.
    void showPanel() {
        host->show();
        lib.Show(host.get());
        panel = qobject_cast<frmkxMain *>(lib.MainForm());
        ASSERT_NE(panel, nullptr);
        host->panel = panel;
        QObject::connect(panel, &frmkxMain::Unload, [this] { events << QStringLiteral("panel unloaded"); });
    }
    void TearDown() override {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QAction *item(const char *name) const { return panel->menuItem(QLatin1String(name)); }
    QAction *button(const char *key) const { return panel->toolButton(QLatin1String(key)); }
    // Clicks a toolbar button as the user does.
    void click(const char *key) const {
        auto *b = qobject_cast<QToolButton *>(panel->tbTools()->widgetForAction(button(key)));
        ASSERT_NE(b, nullptr) << key;
        b->click();
    }
    QWidget *lptPanel() const { return panel->dockArea()->findChild<frmLPT *>(); }
    QWidget *waveGenWindow() const { return frmWaveGenControl::of(*panel->WaveGen()); }

    sim::LptRegisterFile port;
    sim::SimGpibBus bus;
    QStringList events;
    std::unique_ptr<HostForm> host;
    clskxLib lib;
    frmkxMain *panel = nullptr;
};

TEST_F(KxMainTest, LoadingBringsUpEveryToolInItsState) {
    EXPECT_EQ(panel->windowTitle(), QStringLiteral("kxLib - Loadboard control - Version ") + UtiLib::GetLibVersionText());
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->parentWidget(), host.get());
    // The port was cleared and then written 0 with its strobe.
    ASSERT_FALSE(port.writesTo(kData).isEmpty());
    EXPECT_EQ(port.writesTo(kData).last(), 0);
    ASSERT_NE(lptPanel(), nullptr);
    EXPECT_FALSE(lptPanel()->isVisible());
    // The I2C master is docked and hidden again.
    ASSERT_NE(panel->I2C()->F(), nullptr);
    EXPECT_TRUE(panel->dockArea()->isAncestorOf(panel->I2C()->F()));
    EXPECT_FALSE(panel->I2C()->F()->isVisible());
    // GPIBInit(False, False) chose the first working back end.
    EXPECT_TRUE(panel->GPIBCore()->Initialised());
    EXPECT_FALSE(panel->GPIBCore()->DefferedMode());
    EXPECT_EQ(panel->GPIBCore()->SupportType(), typGPIB_NI);
    // The pattern sender has its window, not loaded before it is shown.
    ASSERT_NE(waveGenWindow(), nullptr);
    EXPECT_FALSE(static_cast<frmWaveGenControl *>(waveGenWindow())->isLoaded());
    ASSERT_NE(panel->GPIBDevices(), nullptr);

    const struct {
        const char *item;
        const char *key;
        bool ticked;
    } marks[] = {{"mnuDC_LoadBoardControl", nullptr, true}, {"mnuDC_LPT", "tbLPT", true},
                 {"mnuDC_Sweeper", "tbSweeper", false},     {"mnuDC_I2C", "tbI2C", false},
                 {"mnuDC_WaveGen", "tbWaveGen", false},     {"mnuDC_Devices", "tbDevices", false}};
    for (const auto &m : marks) {
        EXPECT_EQ(item(m.item)->isChecked(), m.ticked) << m.item;
        if (m.key) {
            EXPECT_EQ(button(m.key)->isChecked(), m.ticked) << m.key;
        }
    }
}

// The console's lines give the order of the load step: the port cleared and
// written 0 with its strobe, the I2C master's settings loaded (and saved again
// when it hides), then the GPIB core on its first back end.
TEST_F(KxMainTest, TheLoadStepRunsInItsOrder) {
    QStringList events2;
    HostForm other(events2);
    // The fixture's panel saved the master's settings; without them the load says so.
    QFile::remove(tempPath(QStringLiteral(".frmI2C_default.kxC")));
    logConsole().setLogEnabled(true);
    if (auto *w = logConsole().window())
        w->lines().clear();
    clskxLib second;
    second.Show(&other);
    const QStringList lines = logConsole().window()->lines().lines();
    logConsole().setLogEnabled(false);
    const auto at = [&](const QString &text, int from = 0) {
        for (int i = from; i < lines.size(); ++i)
            if (lines[i].contains(text))
                return i;
        return -1;
    };
    const int portCleared = at(QStringLiteral("Write.LPT 1 + 0 <- 0h"));
    const int strobed = at(QStringLiteral("Write.LPT 1 + 2 <- 1h"), portCleared);
    const int i2c = at(QStringLiteral(".frmI2C_default.kxC"), strobed);
    const int gpib = at(QStringLiteral("NI support is active"), i2c);
    EXPECT_GE(portCleared, 0);
    EXPECT_GT(strobed, portCleared);
    EXPECT_GT(i2c, strobed);
    EXPECT_GT(gpib, i2c) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(QFile::exists(tempPath(QStringLiteral(".frmI2C_default.kxC"))));
    qobject_cast<frmkxMain *>(second.MainForm())->UnloadPanel();
}

TEST_F(KxMainTest, ToolbarAndMenusAsLaidDown) {
    const struct {
        const char *caption;
        const char *key;
        const char *tip;
    } buttons[] = {
        {"Exit", "tbExit", "Exits program"},
        {"LPT", "tbLPT", "Displays/hides LPT control window"},
        {"Sweeper", "tbSweeper", "Display/hides Sweeper"},
        {"I2C", "tbI2C", "Displays/Hides I2C control window"},
        {"WaveGen", "tbWaveGen", "Displays/Hides Pattern generator (4-channel via LPT)"},
        {"Devices", "tbDevices", "Displays/hides devices (GPIB/generic generators/meters)"},
    };
    const QList<QAction *> actions = panel->tbTools()->actions();
    ASSERT_EQ(actions.size(), 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(actions[i]->text(), buttons[i].caption);
        EXPECT_EQ(actions[i]->property("Key").toString(), buttons[i].key);
        EXPECT_EQ(actions[i]->toolTip(), buttons[i].tip);
        EXPECT_FALSE(actions[i]->icon().isNull()) << buttons[i].key;
    }
    EXPECT_EQ(panel->tbTools()->objectName(), "tbTools");

    const struct {
        const char *name;
        const char *caption;
        QKeySequence shortcut;
    } items[] = {
        {"mnukxlib_Init", "Loadboard Init", {}},
        {"mnukxLib_GPIBInit", "GPIB Init", QKeySequence(Qt::CTRL | Qt::Key_G)},
        {"mnukxLib_Cancel", "Cancel operation", QKeySequence(Qt::CTRL | Qt::Key_C)},
        {"mnukxLib_Exit", "Exit", QKeySequence(Qt::CTRL | Qt::Key_X)},
        {"mnuTM_5", "Testmode #5", QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_F5)},
        {"mnuDC_WaveGen", "Wave generator (simple)", QKeySequence(Qt::CTRL | Qt::Key_W)},
        {"mnuDC_Devices", "Devices", QKeySequence(Qt::CTRL | Qt::Key_D)},
        {"mnuHELP_About", "About", QKeySequence(Qt::CTRL | Qt::Key_O)},
        {"mnuHELP_UsersGuide", "Users Guide", QKeySequence(Qt::CTRL | Qt::Key_H)},
    };
    for (const auto &i : items) {
        QAction *a = item(i.name);
        ASSERT_NE(a, nullptr) << i.name;
        EXPECT_EQ(a->text(), i.caption);
        EXPECT_EQ(a->shortcut(), i.shortcut) << i.name;
    }
}

TEST_F(KxMainTest, TogglesFlipTheCheckMarkTheButtonAndTheTool) {
    // The LPT panel starts ticked though hidden: the first use hides it.
    item("mnuDC_LPT")->trigger();
    EXPECT_FALSE(item("mnuDC_LPT")->isChecked());
    EXPECT_FALSE(button("tbLPT")->isChecked());
    EXPECT_FALSE(lptPanel()->isVisible());
    click("tbLPT");
    EXPECT_TRUE(item("mnuDC_LPT")->isChecked());
    EXPECT_TRUE(button("tbLPT")->isChecked());
    EXPECT_TRUE(lptPanel()->isVisible());

    const struct {
        const char *item;
        const char *key;
        std::function<QWidget *()> window;
    } tools[] = {
        {"mnuDC_I2C", "tbI2C", [this] { return panel->I2C()->F(); }},
        {"mnuDC_WaveGen", "tbWaveGen", [this] { return waveGenWindow(); }},
    };
    for (const auto &t : tools) {
        SCOPED_TRACE(t.item);
        QPointer<QWidget> before = t.window();
        item(t.item)->trigger();
        EXPECT_TRUE(item(t.item)->isChecked());
        EXPECT_TRUE(button(t.key)->isChecked());
        ASSERT_NE(t.window(), nullptr);
        EXPECT_TRUE(t.window()->isVisible());
        // Each showing starts the tool afresh.
        EXPECT_NE(t.window(), before.data());
        click(t.key);
        EXPECT_FALSE(item(t.item)->isChecked());
        EXPECT_FALSE(button(t.key)->isChecked());
        EXPECT_FALSE(t.window()->isVisible());
    }
    EXPECT_TRUE(prompter.asked().isEmpty());
}

TEST_F(KxMainTest, TheRacksCloseRequestRunsItsToggle) {
    item("mnuDC_Devices")->trigger();
    EXPECT_TRUE(item("mnuDC_Devices")->isChecked());
    emit panel->GPIBDevices()->UnloadRequest();
    EXPECT_FALSE(item("mnuDC_Devices")->isChecked());
    EXPECT_FALSE(button("tbDevices")->isChecked());
}

TEST_F(KxMainTest, TheSweeperOpensOnItsOwnAndItsCloseRequestRunsItsToggle) {
    item("mnuDC_Sweeper")->trigger();
    EXPECT_TRUE(item("mnuDC_Sweeper")->isChecked());
    EXPECT_TRUE(button("tbSweeper")->isChecked());
    QPointer<frmSweeper> w = frmSweeper::of(*panel->Sweeper());
    ASSERT_FALSE(w.isNull());
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->isWindow());
    EXPECT_FALSE(panel->isAncestorOf(w));
    w->close();  // the user's close: the window hides and asks to be closed
    EXPECT_FALSE(item("mnuDC_Sweeper")->isChecked());
    EXPECT_FALSE(button("tbSweeper")->isChecked());
    EXPECT_FALSE(w->isVisible());
    // Showing it again starts a new window.
    click("tbSweeper");
    EXPECT_NE(frmSweeper::of(*panel->Sweeper()), w.data());
    EXPECT_TRUE(frmSweeper::of(*panel->Sweeper())->isVisible());
}

TEST_F(KxMainTest, ToolbarKeysAreComparedWithoutCase) {
    panel->tbTools_ButtonClick(QStringLiteral("TBWAVEGEN"));
    EXPECT_TRUE(item("mnuDC_WaveGen")->isChecked());
    panel->tbTools_ButtonClick(QStringLiteral("tbNothing"));
    EXPECT_TRUE(item("mnuDC_WaveGen")->isChecked());
    EXPECT_TRUE(panel->isVisible());
}

TEST_F(KxMainTest, PlaceholderItemsOnlyTellTheUser) {
    const QString title = panel->windowTitle();
    item("mnuDC_LoadBoardControl")->trigger();
    EXPECT_FALSE(item("mnuDC_LoadBoardControl")->isChecked());
    item("mnuDC_LoadBoardControl")->trigger();
    EXPECT_TRUE(item("mnuDC_LoadBoardControl")->isChecked());
    const QString own = QStringLiteral("Create your own project-related loadboard control program");
    EXPECT_EQ(prompter.msgBoxTexts(), (QStringList{own, own}));
    EXPECT_EQ(prompter.last()->title, title);

    const struct {
        const char *item;
        const char *form;
    } modes[] = {{"mnuTM_1", "frmMyForm1"}, {"mnuTM_2", "frmMyForm2"}, {"mnuTM_5", "frmMyForm3"},
                 {"mnuTM_6", "frmMyForm4"}, {"mnuTM_7", "frmMyForm5"}};
    for (const auto &m : modes) {
        prompter.clear();
        item(m.item)->trigger();
        EXPECT_EQ(prompter.msgBoxTexts(),
                  QStringList{QStringLiteral("Implement your own %1.Show statement").arg(QLatin1String(m.form))});
        EXPECT_EQ(prompter.last()->style, vbOKOnly);
    }

    // These keep no behaviour at all.
    prompter.clear();
    for (const char *name : {"mnukxlib_Init", "mnukxLib_Print", "mnukxLib_Cancel", "mnuHELP_UsersGuide"})
        item(name)->trigger();
    EXPECT_TRUE(prompter.asked().isEmpty());
    EXPECT_TRUE(panel->isVisible());
    EXPECT_TRUE(events.isEmpty());
}

TEST_F(KxMainTest, GpibDialogCountsCancelAsNo) {
    const struct {
        int first, second;
        bool deferred, suppress;
    } cases[] = {
        {vbYes, vbYes, true, true},
        {vbCancel, vbCancel, false, false},
        {vbNo, vbYes, false, true},
        {vbYes, vbCancel, true, false},
    };
    for (const auto &c : cases) {
        prompter.clear();
        prompter.answerMsgBox(c.first);
        prompter.answerMsgBox(c.second);
        item("mnukxLib_GPIBInit")->trigger();
        ASSERT_EQ(prompter.count(sim::ScriptedPrompter::Asked::MsgBox), 2);
        EXPECT_EQ(prompter.asked()[0].prompt, "Iniate GPIB bus in deffered mode (No data transfer)?");
        EXPECT_EQ(prompter.asked()[1].prompt, "Suppress WinQuill log entry?");
        EXPECT_EQ(prompter.asked()[1].title, "GPIB Init");
        EXPECT_EQ(prompter.asked()[1].style & 7, vbYesNoCancel);
        EXPECT_EQ(panel->GPIBCore()->DefferedMode(), c.deferred);
        EXPECT_EQ(panel->GPIBCore()->SuppressLog(), c.suppress);
    }
}

TEST_F(KxMainTest, ExitUnloadsThePanelAndThenTheHost) {
    QPointer<frmkxMain> p = panel;
    item("mnukxLib_Exit")->trigger();
    // The facade hears Unload before this test does; the host closes after the
    // panel has let go of its tools.
    EXPECT_EQ(events, (QStringList{"host closed", "panel unloaded"}));
    EXPECT_EQ(lib.MainForm(), nullptr);
    EXPECT_FALSE(host->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(p.isNull());
}

TEST_F(KxMainTest, EveryWayOfUnloadingEndsTheSame) {
    const struct {
        const char *name;
        std::function<void(frmkxMain *)> unload;
    } ways[] = {
        {"toolbar Exit", [this](frmkxMain *) { click("tbExit"); }},
        {"close box", [](frmkxMain *p) { p->close(); }},
        {"Hide", [this](frmkxMain *) { lib.Hide(); }},
    };
    for (const auto &w : ways) {
        SCOPED_TRACE(w.name);
        if (!panel)
            showPanel();
        events.clear();
        w.unload(panel);
        EXPECT_EQ(events, (QStringList{"host closed", "panel unloaded"}));
        EXPECT_EQ(lib.MainForm(), nullptr);
        // The core said goodbye to the bus and is gone with the port.
        EXPECT_EQ(panel->GPIBCore(), nullptr);
        EXPECT_EQ(panel->LPT(), nullptr);
        EXPECT_EQ(panel->GPIBDevices(), nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        panel = nullptr;
    }
}

// A voltmeter of the panel's rack at address 5 whose instrument answers 1.5
// after 300 ms, read once so that its set-up is done.
QPointer<clsDevice> KxMainTest::slowMeter(sim::SimDmm &dmm) {
    dmm.setReadings({"1.5\n"});
    dmm.setResponseMs(300);
    QPointer<clsDevice> meter = panel->GPIBDevices()->Add(panel->GPIBCore(), mod_Voltmeter, QStringLiteral("M"), 5);
    if (meter)
        meter->ReadValue();
    return meter;
}

// Closed while a device of its rack waits for a slow instrument, the panel
// unloads once the reading has returned: the core and the rack never go under it.
TEST_F(KxMainTest, ACloseDuringAGpibReadingUnloadsAfterIt) {
    useVirtualClock();
    sim::SimDmm dmm{bus, 5};
    QPointer<clsDevice> meter = slowMeter(dmm);
    ASSERT_TRUE(meter);
    QPointer<clsGPIBCore> core = panel->GPIBCore();
    events.clear();
    vclock->at(vclock->nowMs() + 100, [this] {
        panel->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    });
    EXPECT_EQ(meter->ReadValue(), QVariant(1.5f));
    EXPECT_TRUE(events.isEmpty()) << events.join('|').toStdString();
    EXPECT_TRUE(core);
    // The close is tried again on the window's timer, in real time.
    vclock.reset();
    EXPECT_TRUE(kx::waitUntil([this] { return !events.isEmpty(); }, 5000));
    EXPECT_EQ(events, (QStringList{"host closed", "panel unloaded"}));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(core.isNull());
    EXPECT_TRUE(meter.isNull());
}

// The host window, and the panel with it, is deleted while a device of the
// panel's rack reads: the core and the rack go once the reading has returned.
TEST_F(KxMainTest, AHostDeletedDuringAGpibReadingLeavesTheCoreUntilItReturns) {
    useVirtualClock();
    sim::SimDmm dmm{bus, 5};
    QPointer<clsDevice> meter = slowMeter(dmm);
    ASSERT_TRUE(meter);
    QPointer<clsGPIBCore> core = panel->GPIBCore();
    QPointer<colGPIBDevices> rack = panel->GPIBDevices();
    vclock->at(vclock->nowMs() + 100, [this] {
        host.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    });
    EXPECT_EQ(meter->ReadValue(), QVariant(1.5f));
    EXPECT_TRUE(core);
    EXPECT_TRUE(rack);
    for (int i = 0; i < 2; ++i)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(core.isNull());
    EXPECT_TRUE(rack.isNull());
    EXPECT_TRUE(meter.isNull());
}

TEST_F(KxMainTest, ASecondShowKeepsOnlyTheSecondPanel) {
    QStringList otherEvents;
    HostForm second(otherEvents);
    second.show();
    frmkxMain *first = panel;
    lib.Show(&second);
    auto *latest = qobject_cast<frmkxMain *>(lib.MainForm());
    ASSERT_NE(latest, first);
    EXPECT_TRUE(first->isVisible());
    first->UnloadPanel();
    EXPECT_EQ(events, QStringList{"panel unloaded"});  // no host closed
    EXPECT_TRUE(otherEvents.isEmpty());
    EXPECT_EQ(lib.MainForm(), latest);
    latest->UnloadPanel();
    EXPECT_EQ(otherEvents, QStringList{"host closed"});
    EXPECT_EQ(lib.MainForm(), nullptr);
}

TEST_F(KxMainTest, APortWithoutAccessStillLoads) {
    port.setMissing(sim::LptRegisterFile::Driver::First, true);
    port.setMissing(sim::LptRegisterFile::Driver::Fallback, true);
    port.clearTrace();
    clskxLib other;
    QWidget otherHost;
    other.Show(&otherHost);
    auto *p = qobject_cast<frmkxMain *>(other.MainForm());
    ASSERT_NE(p, nullptr);
    QSignalSpy notTransfered(p->LPT(), &clsLPT::DataNotTransfered);
    p->LPT()->OutRegData(0x55);
    EXPECT_GE(notTransfered.count(), 1);
    EXPECT_TRUE(port.trace().isEmpty());
    p->UnloadPanel();
}

} // namespace
} // namespace kx::test
