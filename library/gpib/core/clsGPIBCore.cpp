// The core object: properties, the choice of the back end with its fallback
// chain, reset, shut-down and logging. The bus operations are in
// GPIBCoreBus.cpp, each back end in a file of its own.
#include "clsGPIBCore.h"

#include "core/runtime/UtiLib.h"
#include "core/services/kxLogConsole.h"
#include "kxTextFile.h"
#include "core/runtime/kxVariant.h"
#include "gpib/core/GPIBCoreText.h"
#include "gpib/core/GpibBackEnd.h"
#include "kxError.h"
#include "kxPrompter.h"

#include <QScopedValueRollback>
#include <functional>

using namespace kx::gpib;

namespace {

// fallback() decides by the first three numbers: kErrNI and kErrVISA move the chain on from their
// own step, and kErrWin9x ends it in deferred mode. GPIBInit throws kErrBusy before its chain
// starts, so that one goes straight to the caller.
constexpr long kErrWin9x = 1000;
constexpr long kErrNI = 1001;
constexpr long kErrVISA = 1002;
constexpr long kErrBusy = 1003;

} // namespace

clsGPIBCore::clsGPIBCore(QObject *parent) : QObject(parent) {}

// GPIBInit hands this object to the console, so the console is told before the object goes.
clsGPIBCore::~clsGPIBCore() {
    kx::logConsole().forgetCore(this);
    kx::logConsole().unloadWindow();
}

// m_calls sees each event first, and one that it takes does not reach QObject. GPIBInit, GPIBReset
// and GPIBBye register there for as long as they run.
bool clsGPIBCore::event(QEvent *e) { return m_calls.holdDeletion(e) || QObject::event(e); }

// Back ends are made at first use and then kept, so a return to an earlier type finds the same
// object. A kind outside the range gives null, which also keeps the array index in bounds;
// GPIBReset and GPIBBye test for it.
GpibBackEnd *clsGPIBCore::backEnd(enumGPIBSupportType kind) {
    if (kind < typGPIB_Win9x || kind > typGPIB_Agilent)
        return nullptr;
    std::unique_ptr<GpibBackEnd> &b = m_backEnds[size_t(kind)];
    if (!b)
        b = makeBackEnd(kind, *this, [this] { closeOwnFile(); });
    return b.get();
}

GpibBackEnd *clsGPIBCore::backEnd() { return backEnd(m_supportType); }

// Looks into the slot directly. Going through backEnd() would create a back end just to close a
// file it never opened.
void clsGPIBCore::closeOwnFile() {
    if (GpibBackEnd *file = m_backEnds[size_t(typGPIB_Win9x)].get())
        file->closeFile();
}

// ---- Properties ----------------------------------------------------------------------

void clsGPIBCore::setDefferedMode(bool DefferedMode) {
    m_deferred = DefferedMode;
    // Straight to the console: the line shows even while SuppressLog is set.
    kx::logConsole().logentry(DefferedMode ? QStringLiteral("Initiated in deffered mode (No GPIB data transfer)")
                                           : QStringLiteral("Initiated in normal mode (Full GPIB data transfer)"));
}

void clsGPIBCore::setSuppressLog(bool suppress) {
    // A handler of the SuppressLog signal that sets the option again ends here, so signal and
    // setter cannot call each other without end. The value of that inner call is dropped.
    if (m_inSuppressLogEvent)
        return;
    const QScopedValueRollback<bool> guard(m_inSuppressLogEvent, true);
    m_suppressLog = suppress;
    kx::logConsole().logentry(suppress ? QStringLiteral("Log suppressed by setting SuppressLog=True")
                                       : QStringLiteral("Log enabled by setting SuppressLog=False"));
    emit SuppressLog(suppress);
}

void clsGPIBCore::logentry(const QString &entrytxt, bool IgnoreSuppressLog) {
    if (m_suppressLog && !IgnoreSuppressLog)
        return;
    kx::logConsole().logentry(entrytxt);
}

void clsGPIBCore::Quill() {
    if (!m_initialised)
        return;
    kx::logConsole().showCentred();
}

// ---- Initialisation --------------------------------------------------------------------

void clsGPIBCore::GPIBInit(std::optional<bool> DefferedMode, std::optional<bool> SuppressLogArg) {
    // A transfer lower on the stack owns the handle: starting the bus again
    // under it would mix two transfers on one handle.
    if (m_busy)
        throw kx::Error(kErrBusy,
                        QStringLiteral("A GPIB transfer is in progress; the bus is not initialised again meanwhile."),
                        QStringLiteral("GPIBInit"));
    // Waiting for the library lets events run in the middle of this function, so the call is
    // registered with m_calls, which event() consults.
    const kx::RunningCalls::Call call(m_calls);
    const QScopedValueRollback<bool> busy(m_busy, true);
    kx::logConsole().Init(this);
    const bool deferred = DefferedMode.value_or(m_deferred);
    const bool suppress = SuppressLogArg.value_or(m_suppressLog);
    setDefferedMode(deferred);

    QString line;
    // From an unset type the chain goes NI, Agilent, Win9x: fallback() stores the next type and
    // the following turn tries it. When fallback() returns false, the function ends without
    // touching m_initialised or the log setting.
    for (;;) {
        // The step that runs, so that each failure row applies only to the step
        // that raises it and the chain always moves on.
        const enumGPIBSupportType step = m_deferred ? typGPIB_NotRecognised
            : m_supportType == typGPIB_NotRecognised ? typGPIB_NI
                                                     : m_supportType;
        try {
            line = runBackEndStep();
            break;
        } catch (const std::exception &e) {
            const Failure f = failureOf(e);
            if (!fallback(f.number, f.description, step))
                return;
        }
    }
    logentry(line);
    // Applied last, so the failures of the chain and the start line are logged under the setting
    // that was in force before.
    setSuppressLog(suppress);
    m_initialised = true;
}

// The type is stored only once initialise() has returned. A failing first attempt therefore leaves
// it unset, which is why GPIBInit works out the step for itself before the attempt.
QString clsGPIBCore::runBackEndStep() {
    if (m_deferred)
        return QStringLiteral("> DEFER - All GPIB calls are bypassed.");
    const enumGPIBSupportType kind = m_supportType == typGPIB_NotRecognised ? typGPIB_NI : m_supportType;
    const QString line = backEnd(kind)->initialise();
    m_supportType = kind;
    return line;
}

// True when the chain goes on with the next back end.
bool clsGPIBCore::fallback(long number, const QString &description, enumGPIBSupportType step) {
    // The rows depend on the step as well as the number. A load error moves the chain on from NI,
    // but the same error in the Agilent step matches no row up to the last one, which logs it as
    // unknown and switches to deferred mode.
    if (step == typGPIB_NI && (number == kx::errDllLoad || number == kx::errFileNotFound || number == kErrNI)) {
        logentry(QStringLiteral("National Instruments GPIB support failed.") + kCrLf + description);
        m_supportType = typGPIB_Agilent;
        return true;
    }
    if (step == typGPIB_Agilent && number == kErrVISA) {
        logentry(QStringLiteral("Agilent GPIB support failed.") + kCrLf + description);
        m_supportType = typGPIB_Win9x;
        return true;
    }
    // Judged by the number alone, whatever the step. Deferred mode is left on, so a later GPIBInit
    // without an argument bypasses the bus until it is told otherwise.
    if (number == kErrWin9x) {
        logentry(QStringLiteral("Win9x GPIB support failed.") + kCrLf + description);
        m_supportType = typGPIB_NotRecognised;
        closeOwnFile();
        m_deferred = true;
    } else if (number == kx::errBadFileNameOrNumber) {
        // Type and mode stay as they are here, so the next GPIBInit tries the same back end again.
        kx::prompter().msgBox(
            QStringLiteral("The device is either not attached or not powered. Check connection and retry "),
            kx::vbInformation | kx::vbOKOnly);
    } else {
        logentry(QStringLiteral("> Unknown error:") + description);
        m_supportType = typGPIB_NotRecognised;
        m_deferred = true;
    }
    return false;
}

// ---- Reset and shut-down -----------------------------------------------------------------

void clsGPIBCore::GPIBReset() {
    // A reset asked for while another call holds the bus is dropped without a word, where GPIBInit
    // throws.
    if (m_busy)
        return;
    const kx::RunningCalls::Call call(m_calls);
    const QScopedValueRollback<bool> busy(m_busy, true);
    if (!m_initialised)
        return;
    if (m_deferred) {
        logentry(QStringLiteral("> DEFER GPIBreset : Board NOT Reset "));
        return;
    }
    // Null when no type has been settled; the log line below is written all the same.
    if (GpibBackEnd *b = backEnd())
        b->reset();
    logentry(QStringLiteral("> GPIBreset : Board Reset "));
}

void clsGPIBCore::GPIBBye() {
    if (m_busy)
        return;
    const kx::RunningCalls::Call call(m_calls);
    // Every step runs; a failing one is shown and the next follows.
    auto step = [](const std::function<void()> &fn) {
        try {
            fn();
        } catch (const std::exception &e) {
            const Failure f = failureOf(e);
            kx::prompter().msgBox(QString::number(f.number) + ':' + f.description, kx::vbOKOnly,
                                  QStringLiteral("GPIBBye"));
        }
    };
    {
        const QScopedValueRollback<bool> busy(m_busy, true);
        if (!m_deferred) {
            if (GpibBackEnd *b = backEnd())
                step([b] { b->bye(); });
            step([this] { logentry(QStringLiteral("> GPIBBye")); });
        }
        // Reached even when bye() failed with a standard exception, because step() shows that and
        // goes on. Until the next successful GPIBInit, GPIBReset does nothing.
        m_initialised = false;
    }
    // Only the core's own device file: other modules' files stay open.
    step([this] { closeOwnFile(); });
    step([] { kx::logConsole().unloadWindow(); });
}
