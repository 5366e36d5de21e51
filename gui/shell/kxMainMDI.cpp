/*
 * Carries the program from start-up to its end. Load builds the options first, then the bus
 * masters, the instruments and the commanders, because each stage uses the earlier ones. The
 * menu's Exit and the close box pass the same two checks: running waits put the end off until a
 * timer finds them finished, and the loggings question may cancel it. After that endProgram runs
 * ShutDown, which releases the windows and objects, and raises ProgramEnded. Child windows are
 * held in guarded pointers, since some of them delete themselves.
 */
#include "kxMainMDI.h"

#include "clsCOMport.h"
#include "clsGPIBCore.h"
#include "clsI2C.h"
#include "clsLIN.h"
#include "clskxUtiLib.h"
#include "colGPIBDevices.h"
#include "frm5180xHexConverter.h"
#include "frm5180xTranslator.h"
#include "frmAbout.h"
#include "frmOptions.h"
#include "frmSplash.h"
#include "frmStartUpTip.h"
#include "kxCenterChild.h"
#include "kxCommander.h"
#include "kxControls.h"
#include "kxError.h"
#include "kxInstanceLock.h"
#include "kxPrompter.h"
#include "kxScreen.h"
#include "kxTwips.h"
#include "kxUtiLib.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStandardPaths>
#include <QThread>
#include <QToolBar>

namespace kxgui {

const QString kxMainMDI::kTitle = QStringLiteral("ZEPH-5180x Evaluation Kit GUI");

namespace {

// Prefers the program's own folder and falls back to the user's data folder when that one can't be
// written. The fallback is created here, as Qt only names the location.
QString defaultAppFolder() {
    const QString exeDir = QCoreApplication::applicationDirPath();
    if (QFileInfo(exeDir).isWritable())
        return exeDir;
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(data);
    return data;
}

} // namespace

kxMainMDI::kxMainMDI(std::unique_ptr<kxInstanceLock> instanceLock, Setup setup, QWidget *parent)
    : QMainWindow(parent), m_lock(std::move(instanceLock)), m_setup(std::move(setup)), m_mdi(new QMdiArea(this)) {
    kx::markForm(this, QStringLiteral("kxMainMDI"));
    setWindowTitle(kTitle);
    setCentralWidget(m_mdi);
    // A panel larger than the frame's client area is reached by scrolling.
    m_mdi->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_mdi->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    buildToolbar();
    buildMenus();
    // While an end is put off, retryDeferredEnd looks every 20 ms whether the waits are over.
    m_deferredEnd.setInterval(20);
    connect(&m_deferredEnd, &QTimer::timeout, this, &kxMainMDI::retryDeferredEnd);
    // The callback is stored outside this window, so it holds a guarded pointer and gives an empty
    // list once the window is gone.
    QPointer<kxMainMDI> self(this);
    utiLib().SetAppForms([self] { return self ? self->programForms() : QList<QWidget *>(); });
    resize(kx::twipsToPixels(15360), kx::twipsToPixels(11520));
}

kxMainMDI::~kxMainMDI() {
    // The termination event runs the shut-down unless an end already did.
    if (!m_shutDownRun)
        ShutDown();
    // Takes the callback back before the windows it lists are deleted below.
    utiLib().SetAppForms({});
    // Windows released by the shut-down whose deferred deletion has not run yet.
    for (const QPointer<QWidget> &w : std::as_const(m_released))
        delete w.data();
    delete m_splash.data();
    delete m_tip.data();
    delete m_about.data();
}

kxCommander *kxMainMDI::CmdI2C() const { return mvarCmdI2C; }
kxCommander *kxMainMDI::CmdLiN() const { return mvarCmdLiN; }
frmOptions *kxMainMDI::Options() const { return m_options; }
frmStartUpTip *kxMainMDI::StartUpTip() const { return m_tip; }
frm5180xTranslator *kxMainMDI::Translator() const { return m_translator; }
frm5180xHexConverter *kxMainMDI::HexConverter() const { return m_hexConverter; }
frmAbout *kxMainMDI::About() const { return m_about; }

QList<QWidget *> kxMainMDI::programForms() const {
    QList<QWidget *> forms{const_cast<kxMainMDI *>(this)};
    for (QWidget *w : std::initializer_list<QWidget *>{m_options, mvarCmdI2C, mvarCmdLiN, m_tip, m_about, m_splash,
                                                       m_translator, m_hexConverter})
        if (w)
            forms << w;
    return forms;
}

// ---- Loading ------------------------------------------------------------------------------

void kxMainMDI::Load() {
    // Reports the name of each loading stage to the caller's hook, if there is one.
    auto phase = [this](const char *name) {
        if (m_setup.phase)
            m_setup.phase(name);
    };
    phase("load");
    blnI2CEnabled = true;
    blnLINEnabled = true;
    blnAlpha = false;
    blnBeta = false;
    strVersion = QStringLiteral("S.");
    strVersionDescription = QStringLiteral("I2C, LIN, Small Version");
    // With version numbers 1, 2 and 3 the text becomes "S.1.2.3"; a suffix follows only when one
    // of the flags is set.
    strVersion += QStringLiteral("%1.%2.%3").arg(KXGUI_VERSION_MAJOR).arg(KXGUI_VERSION_MINOR).arg(KXGUI_VERSION_PATCH);
    if (blnAlpha)
        strVersion += QStringLiteral(" (Alpha)");
    else if (blnBeta)
        strVersion += QStringLiteral(" (Beta)");
    if (blnAlpha && blnBeta)
        kx::prompter().msgBox(QStringLiteral("Alpha and Beta version can not be true at the same time!!!"),
                              kx::vbOKOnly, kTitle);

    phase("splash");
    m_splash = new frmSplash(strVersion, strVersionDescription);
    m_splash->show();
    setWindowTitle(kTitle + QLatin1Char(' ') + strVersion);
    // Set before the options, masters and commanders are initialised, so what they ask of utiLib()
    // already sees this folder.
    utiLib().SetAppPath(m_setup.appFolder.isEmpty() ? defaultAppFolder() : m_setup.appFolder);

    phase("options");
    // The options must exist before the masters, whose Init calls below read the boxes of this
    // dialog.
    m_options = new frmOptions;
    m_options->Init();

    phase("masters");
    if (blnI2CEnabled) {
        mvarCOM = std::make_unique<clsCOMport>();
        // A close request only hides the panel; the object itself lives on until ShutDown, because
        // the I2C master uses this port.
        connect(mvarCOM.get(), &clsCOMport::UnloadRequest, this, [this] { mvarCOM->Hide(); });
        mvarCOM->Init(comPort_COM1, m_mdi);
        mvarI2C = std::make_unique<clsI2C>();
        connect(mvarI2C.get(), &clsI2C::UnloadRequest, this, [this] { mvarI2C->Hide(); });
        // The master gets its port before Init runs.
        mvarI2C->COMPort(mvarCOM.get());
        mvarI2C->Init(0, 0, 0, m_mdi, frmOptions::isChecked(m_options->chkLoadSettings[1]));
    }
    if (blnLINEnabled) {
        mvarLin = std::make_unique<clsLIN>();
        connect(mvarLin.get(), &clsLIN::UnloadRequest, this, [this] { mvarLin->Hide(); });
        mvarLin->Init(m_mdi, frmOptions::isChecked(m_options->chkLoadSettings[3]));
    }

    phase("instruments");
    mvarGPIBCore = std::make_unique<clsGPIBCore>();
    mvarGPIBDevices = std::make_unique<colGPIBDevices>();
    mvarGPIBDevices->Init(mvarGPIBCore.get(), m_mdi);

    phase("commanders");
    // Makes one commander and binds it to its master. Without a factory, or when the factory
    // returns null, the result is null, and the later users of the pointer test for that.
    auto makeCommander = [this](const std::function<kxCommander *()> &make, QObject *master) {
        kxCommander *cmd = make ? make() : nullptr;
        if (!cmd)
            return cmd;
        if (!kx::isForm(cmd))
            kx::markForm(cmd, cmd->objectName());
        connect(cmd, &kxCommander::UnloadRequest, cmd, &QWidget::hide);
        // The null parent keeps the commander a top-level window instead of a panel inside the MDI
        // area.
        cmd->Init(master, mvarGPIBCore.get(), mvarGPIBDevices.get(), nullptr);
        return cmd;
    };
    if (blnI2CEnabled)
        mvarCmdI2C = makeCommander(m_setup.commanders.i2c, mvarI2C.get());
    // Building a commander blocks the event loop, so pending events such as the splash's painting
    // are handled in between.
    QCoreApplication::processEvents();
    if (blnLINEnabled)
        mvarCmdLiN = makeCommander(m_setup.commanders.lin, mvarLin.get());
    QCoreApplication::processEvents();

    phase("toolbar");
    ApplyToolbarOptions();
    tbTools->update();
    SetMenuBitmaps();

    if (m_setup.splashPause) {
        phase("pause");
        QThread::msleep(500);
    }
    phase("loaded");
    // Events ran during loading, so the splash is tested before it is used; deleting a null
    // pointer does nothing.
    if (m_splash)
        m_splash->hide();
    delete m_splash.data();
}

// ---- Activation and the start-up tip --------------------------------------------------------

bool kxMainMDI::event(QEvent *e) {
    if (e->type() == QEvent::WindowActivate)
        firstActivation();
    return QMainWindow::event(e);
}

void kxMainMDI::firstActivation() {
    // Every activation comes through here. mblnTipShown is set only when the tip is really shown,
    // so if the box is ticked later in the run, the tip appears at the next activation.
    if (!m_options || !frmOptions::isChecked(m_options->chkStartUpTip) || mblnTipShown)
        return;
    m_tip = new frmStartUpTip(this);
    // Connected before the tip is shown, so that no way of closing it can leave the toolbar and
    // menus disabled.
    connect(m_tip, &frmStartUpTip::Closed, this, &kxMainMDI::enableAfterTip);
    placeChild(m_tip);
    m_tip->show();
    tbTools->setEnabled(false);
    for (const char *key : {"tbI2CComm", "tbLINComm", "tbI2C", "tbLIN"})
        Button(QLatin1String(key))->setEnabled(false);
    setTopLevelEnabled(false);
    mblnTipShown = true;
}

void kxMainMDI::enableAfterTip() {
    tbTools->setEnabled(true);
    for (const char *key : {"tbI2CComm", "tbLINComm", "tbI2C", "tbLIN"})
        Button(QLatin1String(key))->setEnabled(true);
    setTopLevelEnabled(true);
}

// Finds the menus by object name and skips a name that has no menu. Disabling the menu's action
// greys its title in the menu bar, so the menu can't be opened.
void kxMainMDI::setTopLevelEnabled(bool on) {
    for (const char *name : {"mnukxLib", "mnuI2CComm", "mnuLINComm", "mnuZEPH_Main", "mnuTools", "mnuHELP_Main"})
        if (auto *m = findChild<QMenu *>(QLatin1String(name)))
            m->menuAction()->setEnabled(on);
}

// ---- Placement ---------------------------------------------------------------------------------

void kxMainMDI::CenterChild(QWidget *Parent, QWidget *Child) {
    // Sizes include the window frames. The overflow error leaves this method when half the
    // difference goes beyond 16 bits: a width difference of 65535 twips gives 32767 and passes,
    // 65536 gives 32768 and raises.
    const QSize p = kx::frameRect(Parent).size();
    const QSize c = kx::frameRect(Child).size();
    const TwipsPosition at = centerChildTwips(kx::pixelsToTwips(p.width()), kx::pixelsToTwips(p.height()),
                                              kx::pixelsToTwips(c.width()), kx::pixelsToTwips(c.height()));
    const QPoint pos(kx::twipsToPixels(at.left), kx::twipsToPixels(at.top));
    kx::placeFrame(Child, pos, kx::screenArea(Parent));
}

void kxMainMDI::placeChild(QWidget *Child) {
    try {
        CenterChild(this, Child);
    } catch (const kx::Error &) {
        // Only the 16-bit overflow: the same place in pixels, on the screen.
        const QSize c = kx::frameRect(Child).size();
        kx::placeFrame(Child, centerChildPixels(kx::frameRect(this).size(), c), kx::screenArea(this));
    }
}

// ---- Ending -------------------------------------------------------------------------------------

bool kxMainMDI::stayForLoggings() {
    // Returns true when the program should stay open. The question comes up only if the warning
    // box is ticked, at least one bus was started and at least one of the two mode flags is set.
    if (!m_options || !frmOptions::isChecked(m_options->chkWarnLoggings[0]))
        return false;
    if (!(mblnI2CStarted || mblnLINStarted) || !(blnI2CMode || blnLINMode))
        return false;
    // OK means stay and save, Cancel means go on ending, so only OK gives true.
    return kx::prompter().msgBox(
               QStringLiteral("You have set the Option to warn you on Exit to save your loggings. If you want to save "
                              "your loggings, Press OK. Open the desired window and save the log. If you don't want "
                              "to save your loggins, click Cancel."),
               kx::vbOKCancel, QStringLiteral("Save loggings on Exit.")) == kx::vbOK;
}

// A GPIB call lower on the stack (a read waiting for its instrument), a
// commander's transfer or player, a frame of the LIN master or its panel's
// "Data transfer": each waits with events running, and returns before what it
// uses goes. A time-out bounds each wait.
static bool gpibCallRunning(const clsGPIBCore *core, const colGPIBDevices *rack) {
    // Either pointer may be null, as before Load and after ShutDown; a null one counts as idle.
    return (core && core->runningCalls().any()) || (rack && rack->runningCalls().any());
}

bool kxMainMDI::somethingWaits() const {
    if (gpibCallRunning(mvarGPIBCore.get(), mvarGPIBDevices.get()) || (mvarLin && mvarLin->IsBusy()))
        return true;
    for (kxCommander *cmd : {mvarCmdI2C.data(), mvarCmdLiN.data()})
        if (cmd && cmd->IsBusy())
            return true;
    return false;
}

// Returns true when the end has to wait. It also asks the players and the LIN master to stop and
// starts the retry timer, so calling it is more than a test. Repeated attempts leave a running
// timer alone.
bool kxMainMDI::deferWhileBusy() {
    if (!somethingWaits())
        return false;
    // What would go on sending after the wait is stopped.
    for (kxCommander *cmd : {mvarCmdI2C.data(), mvarCmdLiN.data()})
        if (cmd && cmd->IsBusy())
            cmd->StopPlayer();
    if (mvarLin)
        mvarLin->StopSending();
    if (!m_deferredEnd.isActive())
        m_deferredEnd.start();
    return true;
}

void kxMainMDI::retryDeferredEnd() {
    if (somethingWaits())
        return;
    // Stopped before the exit is tried again: the loggings question may run an event loop, in
    // which a live timer would ask a second time. If a new wait has begun, deferWhileBusy starts
    // the timer again.
    m_deferredEnd.stop();
    mnukxLib_Exit_Click();
}

void kxMainMDI::mnukxLib_Exit_Click() {
    // The order matters: an ended program does nothing more, and the question is not asked while a
    // transfer still runs.
    if (m_ended || deferWhileBusy() || stayForLoggings())
        return;
    endProgram();
    // m_ended is set by now, so closeEvent accepts at once and the shut-down isn't run twice.
    close();
}

void kxMainMDI::closeEvent(QCloseEvent *e) {
    if (m_ended) {
        e->accept();
        return;
    }
    if (deferWhileBusy() || stayForLoggings()) {
        e->ignore();
        return;
    }
    endProgram();
    e->accept();
}

// ShutDown finishes before the signal goes out, so a receiver of ProgramEnded finds the
// commanders, masters and options already released.
void kxMainMDI::endProgram() {
    m_deferredEnd.stop();
    ShutDown();
    m_ended = true;
    emit ProgramEnded();
}

void kxMainMDI::ShutDown() {
    // Set first, so the destructor doesn't start a second shut-down.
    m_shutDownRun = true;
    // Both run while the masters and the COM port still exist.
    i2cBackToSerial();
    linBackToSerial();
    for (QPointer<kxCommander> *cmd : {&mvarCmdLiN, &mvarCmdI2C}) {
        ignoringErrors([&] {
            if (*cmd) {
                (*cmd)->Unload();
                // Remembered because the event loop may not run again before this window is
                // destroyed; the destructor then deletes what is left. The guarded pointer turns
                // null if the deferred deletion came first.
                m_released << cmd->data();
                (*cmd)->deleteLater();
            }
        });
        *cmd = nullptr;
    }
    ignoringErrors([&] { mvarCOM.reset(); });
    ignoringErrors([&] { mvarGPIBCore.reset(); });
    ignoringErrors([&] { mvarGPIBDevices.reset(); });
    ignoringErrors([&] { mvarI2C.reset(); });
    ignoringErrors([&] { mvarLin.reset(); });
    ignoringErrors([&] {
        if (m_tip)
            m_tip->close();
    });
    ignoringErrors([&] {
        if (m_options) {
            // The options go after the commanders, which read this dialog's controls directly.
            m_options->Unload();
            m_released << m_options.data();
            m_options->deleteLater();
        }
        m_options = nullptr;
    });
}

} // namespace kxgui
