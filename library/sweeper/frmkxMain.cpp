/*
 * Runs the library's main window: builds its menus and toolbar, creates the tools in the load step
 * and shows or hides them on command. A menu item or toolbar button goes through command to a
 * toggle, which flips the marks and then calls the tool. The constructor leaves the tool pointers
 * null, so Load must come before a toggle that reaches a tool and before the GPIB dialog. Closing
 * goes through closeEvent, which waits for running GPIB calls, then unloadStep and a deferred
 * delete. The functions at the end let a host drive the panel through a plain QWidget pointer.
 */
#include "sweeper/frmkxMain.h"
#include "sweeper/LibraryPanelWindow.h"

#include "clsGPIBCore.h"
#include "clsI2C.h"
#include "clsLPT.h"
#include "clsSweeper.h"
#include "clsWaveGen.h"
#include "colGPIBDevices.h"
#include "core/runtime/UtiLib.h"
#include "core/windows/frmAbout.h"
#include "core/services/kxGlobals.h"
#include "kxControls.h"
#include "kxError.h"
#include "kxImageList.h"
#include "kxPrompter.h"
#include "kxTwips.h"

#include <QAction>
#include <QCloseEvent>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QToolBar>

namespace {

// How often a close that waits for a GPIB call is tried again.
constexpr int kCloseRetryMs = 20;

struct ToolbarButton {
    const char *caption;
    // Serves as object name and as the "Key" property by which toolButton finds the button. The
    // toggles pass the same texts to flip, which uses the result unchecked, so a key changed here
    // must change there too.
    const char *key;
    const char *tip;
    // Name of the picture in the icon list; Load sets it, so the buttons have no icon before that.
    const char *image;
    void (frmkxMain::*run)();
};

const ToolbarButton kButtons[] = {
    {"Exit", "tbExit", "Exits program", "stop", &frmkxMain::UnloadPanel},
    {"LPT", "tbLPT", "Displays/hides LPT control window", "handshake", &frmkxMain::ToggleLPT},
    {"Sweeper", "tbSweeper", "Display/hides Sweeper", "sweeper", &frmkxMain::ToggleSweeper},
    {"I2C", "tbI2C", "Displays/Hides I2C control window", "bridge", &frmkxMain::ToggleI2C},
    {"WaveGen", "tbWaveGen", "Displays/Hides Pattern generator (4-channel via LPT)", "sinewave",
     &frmkxMain::ToggleWaveGen},
    {"Devices", "tbDevices", "Displays/hides devices (GPIB/generic generators/meters)", "devices",
     &frmkxMain::ToggleDevices},
};

// The placeholder items, each telling the user where a program of their own goes.
struct TestMode {
    const char *name;
    const char *caption;
    // Function key number counted from 1, used with Ctrl+Shift.
    int fkey;
    // Number put into the message text; it differs from the test mode's own number, as mode 5
    // names form 3.
    int form;
};

const TestMode kTestModes[] = {
    {"mnuTM_1", "Testmode #1", 1, 1}, {"mnuTM_2", "Testmode #2", 2, 2}, {"mnuTM_5", "Testmode #5", 5, 3},
    {"mnuTM_6", "Testmode #6", 6, 4}, {"mnuTM_7", "Testmode #7", 7, 5},
};

} // namespace

frmkxMain::frmkxMain(QWidget *parent) : QMainWindow(parent, Qt::Window) {
    kx::markForm(this, QStringLiteral("frmkxMain"));
    kx::registerLibraryForm(this);
    m_area = new QMdiArea(this);
    m_area->setObjectName(QStringLiteral("mdiTools"));
    setCentralWidget(m_area);
    buildMenus();
    buildToolbar();
    resize(kx::twipsSize(9600, 7200));
}

// After a normal close four of these pointers are already empty and resetting them does nothing; a
// panel destroyed without a close releases all six here.
frmkxMain::~frmkxMain() {
    // Each tool's own panel goes with the tool, before the area it docks into.
    mvarLPT.reset();
    m_gpibCore.reset();
    mvarGPIBDevices.reset();
    m_i2c.reset();
    mvarSweeper.reset();
    m_waveGen.reset();
}

// The object name is what menuItem searches for later. An empty shortcut leaves the item without a
// key.
QAction *frmkxMain::addItem(QMenu *menu, const char *name, const QString &caption, const QKeySequence &shortcut) {
    auto *a = menu->addAction(caption);
    a->setObjectName(QLatin1String(name));
    if (!shortcut.isEmpty())
        a->setShortcut(shortcut);
    return a;
}

void frmkxMain::buildMenus() {
    QMenu *kxLib = menuBar()->addMenu(QStringLiteral("&kxLib"));
    kxLib->setObjectName(QStringLiteral("mnukxLib"));
    // These three keep no behaviour: the panel leaves them to the host's own program.
    addItem(kxLib, "mnukxlib_Init", QStringLiteral("Loadboard Init"), {});
    auto *gpibInit = addItem(kxLib, "mnukxLib_GPIBInit", QStringLiteral("GPIB Init"), QKeySequence(Qt::CTRL | Qt::Key_G));
    connect(gpibInit, &QAction::triggered, this, [this] { command([this] { GPIBInitDialog(); }); });
    kxLib->addSeparator();
    addItem(kxLib, "mnukxLib_Cancel", QStringLiteral("Cancel operation"), QKeySequence(Qt::CTRL | Qt::Key_C));
    addItem(kxLib, "mnukxLib_Print", QStringLiteral("Print"), {});
    kxLib->addSeparator();
    auto *exit = addItem(kxLib, "mnukxLib_Exit", QStringLiteral("Exit"), QKeySequence(Qt::CTRL | Qt::Key_X));
    connect(exit, &QAction::triggered, this, [this] { UnloadPanel(); });

    QMenu *tm = menuBar()->addMenu(QStringLiteral("&Test Modes"));
    tm->setObjectName(QStringLiteral("mnuTM"));
    for (const TestMode &m : kTestModes) {
        // Qt numbers the function keys consecutively, so fkey 5 gives Key_F1 + 4, which is F5.
        auto *a = addItem(tm, m.name, QLatin1String(m.caption),
                          QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key(Qt::Key_F1 + m.fkey - 1)));
        const int form = m.form;
        connect(a, &QAction::triggered, this, [this, form] {
            showMessage(QStringLiteral("Implement your own frmMyForm%1.Show statement").arg(form));
        });
    }

    QMenu *dc = menuBar()->addMenu(QStringLiteral("&Direct control"));
    dc->setObjectName(QStringLiteral("mnuDC"));
    const struct {
        const char *name;
        const char *caption;
        QKeySequence shortcut;
        void (frmkxMain::*toggle)();
        bool separatorBefore;
    } items[] = {
        {"mnuDC_LoadBoardControl", "Load Board control", QKeySequence(Qt::CTRL | Qt::Key_L),
         &frmkxMain::ToggleLoadBoardControl, false},
        {"mnuDC_LPT", "LPT control", QKeySequence(Qt::CTRL | Qt::Key_P), &frmkxMain::ToggleLPT, false},
        {"mnuDC_Sweeper", "Sweeper", QKeySequence(Qt::CTRL | Qt::Key_S), &frmkxMain::ToggleSweeper, false},
        {"mnuDC_I2C", "I2C", QKeySequence(Qt::CTRL | Qt::Key_I), &frmkxMain::ToggleI2C, false},
        {"mnuDC_WaveGen", "Wave generator (simple)", QKeySequence(Qt::CTRL | Qt::Key_W), &frmkxMain::ToggleWaveGen,
         false},
        {"mnuDC_Devices", "Devices", QKeySequence(Qt::CTRL | Qt::Key_D), &frmkxMain::ToggleDevices, true},
    };
    for (const auto &item : items) {
        if (item.separatorBefore)
            dc->addSeparator();
        auto *a = addItem(dc, item.name, QLatin1String(item.caption), item.shortcut);
        // The toggle flips the check mark itself, whoever runs it.
        a->setCheckable(true);
        // The toggle is captured by value because the items array is local and is gone when this
        // method returns, long before a click.
        connect(a, &QAction::triggered, this, [this, a, toggle = item.toggle] {
            // Qt has already flipped a checkable action when triggered arrives, so this puts the
            // old state back for flip to read. A click on an unset item goes set, unset here, then
            // set by flip, and the tool is shown; without this line flip would clear the mark and
            // hide the tool.
            a->setChecked(!a->isChecked());
            command([this, toggle] { (this->*toggle)(); });
        });
    }
    // These two start set, so the first ToggleLPT takes the hide branch.
    menuItem(QStringLiteral("mnuDC_LoadBoardControl"))->setChecked(true);
    menuItem(QStringLiteral("mnuDC_LPT"))->setChecked(true);

    QMenu *help = menuBar()->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("mnuHELP"));
    auto *about = addItem(help, "mnuHELP_About", QStringLiteral("About"), QKeySequence(Qt::CTRL | Qt::Key_O));
    connect(about, &QAction::triggered, this, [this] { command([] { UtiLib::ShowAboutBox(about_kxLib); }); });
    addItem(help, "mnuHELP_UsersGuide", QStringLiteral("Users Guide"), QKeySequence(Qt::CTRL | Qt::Key_H));
}

void frmkxMain::buildToolbar() {
    m_tbTools = new QToolBar(this);
    m_tbTools->setObjectName(QStringLiteral("tbTools"));
    m_tbTools->setMovable(false);
    m_tbTools->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    addToolBar(Qt::TopToolBarArea, m_tbTools);
    for (const ToolbarButton &b : kButtons) {
        QAction *a = m_tbTools->addAction(QLatin1String(b.caption));
        a->setObjectName(QLatin1String(b.key));
        a->setToolTip(QLatin1String(b.tip));
        a->setProperty("Key", QLatin1String(b.key));
        // Pressed and released by the toggles, not by the click itself.
        a->setCheckable(qstrcmp(b.key, "tbExit") != 0);
    }
    // One connection serves the whole bar; the key stored on the action tells which button was
    // pressed.
    connect(m_tbTools, &QToolBar::actionTriggered, this, [this](QAction *a) {
        if (a->isCheckable())
            a->setChecked(!a->isChecked());
        const QString key = a->property("Key").toString();
        command([this, key] { tbTools_ButtonClick(key); });
    });
    // Matches the mark set on mnuDC_LPT in buildMenus, since button and menu item must start
    // equal.
    toolButton(QStringLiteral("tbLPT"))->setChecked(true);
}

// Searches all menus below the menu bar by object name; an unknown name gives nullptr.
QAction *frmkxMain::menuItem(const QString &name) const { return menuBar()->findChild<QAction *>(name); }

// Compares with regard to case, unlike tbTools_ButtonClick: "TBLPT" runs the port toggle there but
// finds no button here.
QAction *frmkxMain::toolButton(const QString &key) const {
    for (QAction *a : m_tbTools->actions())
        if (a->property("Key").toString() == key)
            return a;
    return nullptr;
}

template <typename F>
void frmkxMain::command(F &&f) {
    // Catches kx::Error and its subclasses; an exception of another type passes through to the
    // caller.
    try {
        f();
    } catch (const kx::Error &e) {
        kx::prompter().msgBox(e.text(), kx::vbOKOnly | kx::vbCritical, windowTitle());
    }
}

void frmkxMain::showMessage(const QString &text) { kx::prompter().msgBox(text, kx::vbOKOnly, windowTitle()); }

// The order matters: the pattern sender is given the port, and the rack is given the core, so port
// and core must exist first. The sweeper is just constructed here and gets its core and rack in
// ToggleSweeper.
void frmkxMain::Load() {
    setWindowTitle(QStringLiteral("kxLib - Loadboard control - Version ") + UtiLib::GetLibVersionText());
    kx::ImageList &icons = kxGlobals::GetIconImageList();
    setWindowIcon(icons.icon(QStringLiteral("kxLib")));

    mvarLPT = std::make_unique<clsLPT>();
    mvarLPT->Init(port2_LPT1, m_area);
    mvarLPT->OutStrobed(0, modlpt_FORCE, msk_No, false);

    m_i2c = std::make_unique<clsI2C>();
    m_i2c->Init(0, 0, 0, m_area, true);
    m_i2c->InitCond();
    // Agrees with the unset I2C mark, so the first toggle shows the panel.
    m_i2c->Hide();

    m_waveGen = std::make_unique<clsWaveGen>();
    m_waveGen->Init(mvarLPT.get());

    // Uses reset with new because make_unique returns a pointer with the default deleter, which
    // does not convert to one with ReleaseWhenIdle.
    m_gpibCore.reset(new clsGPIBCore());
    // The same setup as answering No to both questions of GPIBInitDialog.
    m_gpibCore->GPIBInit(false, false);

    mvarGPIBDevices.reset(new colGPIBDevices());
    mvarGPIBDevices->Init(m_gpibCore.get(), m_area);
    // A request from the rack to close runs the toggle: with the mark set it hides the rack and
    // clears menu item and button together, and the rack object stays.
    connect(mvarGPIBDevices.get(), &colGPIBDevices::UnloadRequest, this,
            [this] { command([this] { ToggleDevices(); }); });

    mvarSweeper = std::make_unique<clsSweeper>();
    connect(mvarSweeper.get(), &clsSweeper::UnloadRequest, this, [this] { command([this] { ToggleSweeper(); }); });

    for (const ToolbarButton &b : kButtons)
        toolButton(QLatin1String(b.key))->setIcon(icons.icon(QLatin1String(b.image)));
}

// The menu mark alone decides; the button is set from it and never read, which keeps both equal.
// Pass a null key for an item without a button. setChecked does not raise triggered, so no toggle
// runs again from here.
bool frmkxMain::flip(const char *item, const char *key) {
    QAction *mark = menuItem(QLatin1String(item));
    const bool set = !mark->isChecked();
    mark->setChecked(set);
    if (key)
        toolButton(QLatin1String(key))->setChecked(set);
    return set;
}

void frmkxMain::ToggleLoadBoardControl() {
    flip("mnuDC_LoadBoardControl", nullptr);
    showMessage(QStringLiteral("Create your own project-related loadboard control program"));
}

void frmkxMain::ToggleLPT() {
    if (flip("mnuDC_LPT", "tbLPT"))
        mvarLPT->Show();
    else
        mvarLPT->Hide();
}

void frmkxMain::ToggleSweeper() {
    if (flip("mnuDC_Sweeper", "tbSweeper")) {
        // Runs at each showing, so the sweeper gets the current core, rack and data folder before
        // it appears.
        mvarSweeper->SweeperInit(m_gpibCore.get(), mvarGPIBDevices.get(), true, kxGlobals::GetDataFolder());
        mvarSweeper->SweeperShow();
    } else {
        mvarSweeper->SweeperHide();
    }
}

void frmkxMain::ToggleI2C() {
    if (flip("mnuDC_I2C", "tbI2C")) {
        m_i2c->Init(0, 0, 0, m_area, true);
        m_i2c->Show();
    } else {
        m_i2c->Hide();
    }
}

void frmkxMain::ToggleWaveGen() {
    if (flip("mnuDC_WaveGen", "tbWaveGen")) {
        m_waveGen->Init(mvarLPT.get());
        m_waveGen->Show();
    } else {
        m_waveGen->Hide();
    }
}

void frmkxMain::ToggleDevices() {
    if (flip("mnuDC_Devices", "tbDevices"))
        mvarGPIBDevices->DisplayDevices();
    else
        mvarGPIBDevices->Hide();
}

// An unknown key does nothing. No real click is needed, because flip sets the button itself.
void frmkxMain::tbTools_ButtonClick(const QString &key) {
    for (const ToolbarButton &b : kButtons) {
        if (key.compare(QLatin1String(b.key), Qt::CaseInsensitive) == 0) {
            (this->*b.run)();
            return;
        }
    }
}

void frmkxMain::GPIBInitDialog() {
    const QString title = QStringLiteral("GPIB Init");
    // Cancel counts as No for both questions.
    const bool deferred =
        kx::prompter().msgBox(QStringLiteral("Iniate GPIB bus in deffered mode (No data transfer)?"),
                              kx::vbYesNoCancel | kx::vbQuestion, title) == kx::vbYes;
    const bool suppress = kx::prompter().msgBox(QStringLiteral("Suppress WinQuill log entry?"),
                                                kx::vbYesNoCancel | kx::vbQuestion, title) == kx::vbYes;
    // Runs whatever the answers were; Cancel twice still sets up the core, with both options
    // false.
    m_gpibCore->GPIBInit(deferred, suppress);
}

// Takes the same path as the user closing the window, so it can return with the panel still open
// while a GPIB call runs.
void frmkxMain::UnloadPanel() { close(); }

void frmkxMain::closeEvent(QCloseEvent *event) {
    // A GPIB call lower on the stack (a device waiting for its instrument)
    // returns before the core and the rack go: the close is tried again then.
    const bool gpibBusy = (m_gpibCore && m_gpibCore->runningCalls().any())
        || (mvarGPIBDevices && mvarGPIBDevices->runningCalls().any());
    if (!m_unloaded && gpibBusy) {
        event->ignore();
        // With this panel as context, the retry is dropped if the panel is destroyed first.
        QTimer::singleShot(kCloseRetryMs, this, [this] { close(); });
        return;
    }
    event->accept();
    // A further close before the deferred delete must not release the tools or raise Unload a
    // second time.
    if (m_unloaded)
        return;
    unloadStep();
    // The panel's own event handler is still running, so deletion is left to the event loop.
    deleteLater();
}

void frmkxMain::unloadStep() {
    // Set first, so that a close arriving during the steps below finds the unload already done.
    m_unloaded = true;
    // Each step goes on whatever the one before raised.
    const auto ignoring = [](auto &&f) {
        try {
            f();
        } catch (...) {
            // Unloading goes on whatever one step raised.
        }
    };
    ignoring([this] {
        // The core is null when the panel closes before Load.
        if (m_gpibCore)
            m_gpibCore->GPIBBye();
    });
    ignoring([this] { m_gpibCore.reset(); });
    ignoring([this] { mvarLPT.reset(); });
    ignoring([this] { mvarSweeper.reset(); });
    // The I2C master and the pattern sender are not released here; they last until the destructor.
    ignoring([this] { mvarGPIBDevices.reset(); });
    // Files of other objects (a recording, a log being saved) stay open: the
    // panel itself holds none.
    emit Unload();
}

namespace kx::librarypanel {
// Does not load the panel; the host calls load afterwards. The connection to onUnload ends when
// receiver is destroyed.
QWidget *create(QWidget *parent, QObject *receiver, const std::function<void()> &onUnload) {
    auto *panel = new frmkxMain(parent);
    QObject::connect(panel, &frmkxMain::Unload, receiver, onUnload);
    return panel;
}
void load(QWidget *panel) {
    // A null pointer or a widget of another class gives nullptr here, and the call does nothing.
    if (auto *p = qobject_cast<frmkxMain *>(panel))
        p->Load();
}
// The panel may outlast this call; onUnload tells the host when the tools have been let go.
void unload(QWidget *panel) {
    if (auto *p = qobject_cast<frmkxMain *>(panel))
        p->UnloadPanel();
}
} // namespace kx::librarypanel
