// The core object: properties, the choice of the back end, reset, shut-down,
// logging and the error reports. The bus operations are in GPIBCoreBus.cpp.
#include "clsGPIBCore.h"

#include "core/UtiLib.h"
#include "core/frmWinQuillCC.h"
#include "kxTextFile.h"
#include "core/kxVariant.h"
#include "gpib/core/GPIBCoreText.h"
#include "gpib/core/GpibBackEnds.h"
#include "gpib/core/GpibStatusText.h"
#include "kxError.h"
#include "kxPrompter.h"

#include <QScopedValueRollback>
#include <QGuiApplication>
#include <QScreen>
#include <functional>
#include <limits>

using namespace kx::gpib;

namespace {

constexpr long kErrWin9x = 1000;
constexpr long kErrNI = 1001;
constexpr long kErrVISA = 1002;

struct Failure {
    long number;
    QString description;
};

Failure failureOf(const std::exception &e) {
    if (auto *k = dynamic_cast<const kx::Error *>(&e))
        return {k->number(), k->description()};
    return {0, QString::fromLocal8Bit(e.what())};
}

} // namespace

clsGPIBCore::clsGPIBCore(QObject *parent) : QObject(parent) {}

clsGPIBCore::~clsGPIBCore() {
    kx::logConsole().forgetCore(this);
    kx::logConsole().unloadWindow();
}

kx::gpib::NiApi &clsGPIBCore::ni() {
    if (!m_ni)
        m_ni = createNiLayer();
    return *m_ni;
}

kx::gpib::VisaApi &clsGPIBCore::visa() {
    if (!m_visa)
        m_visa = createVisaLayer();
    return *m_visa;
}

kx::gpib::DeviceFileApi &clsGPIBCore::deviceFile() {
    if (!m_file)
        m_file = createDeviceFileLayer();
    return *m_file;
}

// ---- Properties ----------------------------------------------------------------------

void clsGPIBCore::setDefferedMode(bool DefferedMode) {
    m_deferred = DefferedMode;
    // Straight to the console: the line shows even while SuppressLog is set.
    kx::logConsole().logentry(DefferedMode ? QStringLiteral("Initiated in deffered mode (No GPIB data transfer)")
                                           : QStringLiteral("Initiated in normal mode (Full GPIB data transfer)"));
}

void clsGPIBCore::setSuppressLog(bool suppress) {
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
    kx::frmWinQuillCC *w = kx::logConsole().window(true);
    w->showNormal();
    if (QScreen *screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen()) {
        const QRect s = screen->geometry();
        w->move(s.left() + s.width() / 2 - w->width() / 2, s.top() + s.height() / 2 - w->height() / 2);
    }
}

// ---- Initialisation --------------------------------------------------------------------

void clsGPIBCore::GPIBInit(std::optional<bool> DefferedMode, std::optional<bool> SuppressLogArg) {
    m_busy = true;
    kx::logConsole().Init(this);
    const bool deferred = DefferedMode.value_or(m_deferred);
    const bool suppress = SuppressLogArg.value_or(m_suppressLog);
    setDefferedMode(deferred);

    QString line;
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
    setSuppressLog(suppress);
    m_openCount = 0;
    m_initialised = true;
    m_busy = false;
}

QString clsGPIBCore::runBackEndStep() {
    if (m_deferred)
        return QStringLiteral("> DEFER - All GPIB calls are bypassed.");
    switch (m_supportType) {
    case typGPIB_NotRecognised:
    case typGPIB_NI:
        RunGPIBInit_NI();
        m_supportType = typGPIB_NI;
        return QStringLiteral("> Card initialized - NI support is active");
    case typGPIB_Agilent:
        RunGPIBInit_Agilent();
        m_supportType = typGPIB_Agilent;
        return QStringLiteral("> Card initialized - Agilent support is active");
    case typGPIB_Win9x:
        RunGPIBInit_Win9x();
        writeDeviceFileLines(QStringLiteral("GPIB0"), {QStringLiteral("ABORT"), QStringLiteral("RESET"),
                                                      QStringLiteral("GPIBEOS OUT CR LF"),
                                                      QStringLiteral("GPIBEOS IN LF")});
        m_supportType = typGPIB_Win9x;
        return QStringLiteral("> Card initialized - Win9x support");
    }
    return QString();
}

// True when the chain goes on with the next back end.
bool clsGPIBCore::fallback(long number, const QString &description, enumGPIBSupportType step) {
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
    if (number == kErrWin9x) {
        logentry(QStringLiteral("Win9x GPIB support failed.") + kCrLf + description);
        m_supportType = typGPIB_NotRecognised;
        closeOwnFile();
        m_deferred = true;
    } else if (number == kx::errBadFileNameOrNumber) {
        kx::prompter().msgBox(
            QStringLiteral("The device is either not attached or not powered. Check connection and retry "),
            kx::vbInformation | kx::vbOKOnly);
    } else {
        logentry(QStringLiteral("> Unknown error:") + description);
        m_supportType = typGPIB_NotRecognised;
        m_deferred = true;
    }
    m_busy = false;
    return false;
}

void clsGPIBCore::RunGPIBInit_NI() {
    NiApi &n = ni();
    n.SendIFC(0);
    if (n.ibsta() & ERR)
        throw kx::Error(kErrNI, GetIbstaLiteral() + GetIberrLiteral() + GetIbcntLiteral() + kCrLf,
                        QStringLiteral("RunGPIBInit_NI"));
}

void clsGPIBCore::RunGPIBInit_Agilent() {
    try {
        VisaApi &v = visa();
        quint32 rm = 0;
        const qint32 status = v.viOpenDefaultRM(&rm);
        if (status < 0) {
            QString text;
            v.viStatusDesc(rm, status, &text);
            throw kx::Error(kErrVISA, text, QStringLiteral("RunGPIBInit_Agilent"));
        }
        m_visaRM = rm;
        visaDiscovery();
    } catch (const std::exception &e) {
        const Failure f = failureOf(e);
        logentry(QString::number(f.number) + ':' + f.description);
        throw kx::Error(kErrVISA, f.description, QStringLiteral("RunGPIBInit_Agilent"));
    }
}

// Asks every instrument on the bus for its identification and logs it.
void clsGPIBCore::visaDiscovery() {
    VisaApi &v = visa();
    quint32 list = 0, count = 0;
    QByteArray resource;
    v.viFindRsrc(m_visaRM, QByteArrayLiteral("GPIB[0-31]*::?*INSTR"), &list, &count, &resource);
    for (quint32 i = 0; i < count; ++i) {
        // The board in the name is not used: instruments are opened on board 0.
        const qint16 adr = qint16(kx::toLong(UtiLib::TextParser(QString::fromLatin1(resource), QStringLiteral("::"), 2)));
        if (m_openCount == 0) {
            quint32 handle = 0;
            if (v.viOpen(m_visaRM, "GPIB0::" + QByteArray::number(adr) + "::INSTR", 0, 0, &handle) < 0)
                handle = 0;
            m_visaInstrument = handle;
            logentry(QStringLiteral("> GPIBopen :") + blankLed(adr) + QStringLiteral(" [Initialisation]"));
            if (m_visaInstrument == 0) {
                QString msg = QStringLiteral("Error opening device #") + QString::number(adr);
                ReportVISAError(msg);
            }
        }
        if (m_openCount < std::numeric_limits<qint16>::max())
            ++m_openCount;
        QString reply;
        if (m_visaInstrument != 0) {
            const QString query = UtiLib::PadR(QStringLiteral("*IDN?"), 128, QStringLiteral(" "));
            v.viPrintf(m_visaInstrument, kLineFormat, kx::toAnsi(query));
            logentry(QStringLiteral("> GPIBwrite (") + blankLed(adr) + QStringLiteral("):") + query);
            reply = kx::fromAnsi(readReplyVISA(adr));
            logentry(QStringLiteral("> GPIBRead (") + blankLed(adr) + QStringLiteral("):") + reply);
        }
        if (--m_openCount == 0) {
            v.viClose(m_visaInstrument);
            logentry(QStringLiteral("> GPIBclose :") + blankLed(adr));
            m_visaInstrument = 0;
        }
        logentry(withoutLineEnds(reply));
        v.viFindNext(list, &resource);
    }
    v.viClose(list);
}

void clsGPIBCore::RunGPIBInit_Win9x() {
    if (!deviceFile().platformIsWin9x())
        throw kx::Error(kErrWin9x, QStringLiteral("gpib-32.dll GPIB support works with Win9x only."),
                        QStringLiteral("RunGPIBInit_Win9x"));
}

// ---- Reset and shut-down -----------------------------------------------------------------

void clsGPIBCore::GPIBReset() {
    if (m_busy)
        return;
    const QScopedValueRollback<bool> busy(m_busy, true);
    if (!m_initialised)
        return;
    if (m_deferred) {
        logentry(QStringLiteral("> DEFER GPIBreset : Board NOT Reset "));
        return;
    }
    switch (m_supportType) {
    case typGPIB_Win9x:
        writeDeviceFileLines(QStringLiteral("GPIB0"), {QStringLiteral("RESET")});
        break;
    case typGPIB_NI:
        // A list that names no device: the board alone is reset.
        ni().ResetSys(0, {NOADDR});
        break;
    default:
        break;
    }
    logentry(QStringLiteral("> GPIBreset : Board Reset "));
}

void clsGPIBCore::GPIBBye() {
    if (m_busy)
        return;
    m_busy = true;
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
    if (!m_deferred) {
        if (m_supportType == typGPIB_Win9x)
            step([this] {
                writeDeviceFileLines(QStringLiteral("GPIB0"),
                                     {QStringLiteral("ABORT"), QStringLiteral("LOCAL"), QStringLiteral("RESET")});
            });
        step([this] { logentry(QStringLiteral("> GPIBBye")); });
    }
    m_initialised = false;
    m_busy = false;
    // Only the core's own device file: other modules' files stay open.
    step([this] { closeOwnFile(); });
    step([] { kx::logConsole().unloadWindow(); });
}

// ---- Error reports ---------------------------------------------------------------------------

QString clsGPIBCore::GetIbstaLiteral() const { return ibstaLiteral(m_ni ? m_ni->ibsta() : 0); }

QString clsGPIBCore::GetIberrLiteral() const {
    return m_ni ? iberrLiteral(m_ni->ibsta(), m_ni->iberr()) : iberrLiteral(0, 0);
}

QString clsGPIBCore::GetIbcntLiteral() const { return ibcntLiteral(m_ni ? m_ni->ibcnt() : 0); }

void clsGPIBCore::ReportNIError(QString &Msg) {
    Msg += GetIbstaLiteral() + GetIberrLiteral() + GetIbcntLiteral() + QStringLiteral("\r\r")
        + QStringLiteral("Continue in deffered mode? (No communication will be pass to GPIB line)");
    if (kx::prompter().msgBox(Msg, kx::vbYesNo | kx::vbExclamation, QStringLiteral("Error")) == kx::vbYes)
        setDefferedMode(true);
    ni().ibonl(0, 0);
}

void clsGPIBCore::ReportVISAError(QString &Msg) {
    Msg += QStringLiteral("\r\r") + QStringLiteral("Continue in deffered mode? (No communication will be passed to GPIB line)");
    if (kx::prompter().msgBox(Msg, kx::vbYesNo | kx::vbExclamation, QStringLiteral("Error")) == kx::vbYes)
        setDefferedMode(true);
}

void clsGPIBCore::readFailedQuestion(qint16 Adr) {
    const QString q = QStringLiteral(" Failed GPIBRead(") + QString::number(Adr) + kCrLf
        + QStringLiteral(" Continue Program execution in deffered mode?");
    if (kx::prompter().msgBox(q, kx::vbYesNo | kx::vbExclamation, QStringLiteral("WinQuill ERROR:")) == kx::vbYes)
        setDefferedMode(true);
}
