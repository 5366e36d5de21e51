// The core's bus operations: open, close, read and write, the same on every back
// end. A read or write holds the busy guard for its whole transfer, so a timer
// or click that calls in meanwhile is refused and never uses the handle opened
// for another address; a refused write says so to its caller.
#include "clsGPIBCore.h"

#include "gpib/core/GPIBCoreText.h"
#include "gpib/core/GpibBackEnd.h"
#include "kxError.h"
#include "kxPrompter.h"

#include <QScopedValueRollback>

using namespace kx::gpib;

namespace kx::gpib {

QString withoutLineEnds(const QString &text) {
    QString s = text;
    s.remove(QChar(0));
    s.remove(QLatin1Char('\n'));
    s.remove(QLatin1Char('\r'));
    return s;
}

} // namespace kx::gpib

// ---- Open and close ----------------------------------------------------------------------

void clsGPIBCore::GPIBOpen(qint16 Adr, const QString &Comment, bool Unconditional) {
    if (Adr == 0 || (m_busy && !Unconditional))
        return;
    const kx::RunningCalls::Call call(m_calls);
    // The flag goes back to what it was: an unconditional open inside a
    // transfer leaves the transfer's guard standing.
    const QScopedValueRollback<bool> busy(m_busy, true);
    openStep(Adr, Comment);
}

void clsGPIBCore::GPIBClose(qint16 Adr, bool Unconditional) {
    if (Adr == 0 || (m_busy && !Unconditional))
        return;
    const kx::RunningCalls::Call call(m_calls);
    const QScopedValueRollback<bool> busy(m_busy, true);
    closeStep(Adr);
}

void clsGPIBCore::openStep(qint16 Adr, const QString &Comment) {
    if (!m_initialised)
        return;
    if (m_deferred) {
        logentry(QStringLiteral("> DEFER GPIBopen :") + blankLed(Adr) + QStringLiteral(" [") + Comment
                 + QStringLiteral("] "));
        return;
    }
    GpibBackEnd *b = backEnd();
    if (!b)
        return;
    try {
        b->open(Adr, Comment);
    } catch (const std::exception &) {
        const QString q = QStringLiteral(" Failed GPIBOpen(") + QString::number(Adr) + '[' + Comment + ']' + kCrLf
            + QStringLiteral(" Continue Program execution in deffered mode? ( cancel will terminate program )");
        // Cancel only returns: the library never ends its host program.
        if (kx::prompter().msgBox(q, kx::vbOKCancel | kx::vbExclamation, QStringLiteral("WinQuill ERROR:")) == kx::vbOK)
            setDefferedMode(true);
    }
}

void clsGPIBCore::closeStep(qint16 Adr) {
    if (!m_initialised)
        return;
    if (m_deferred) {
        logentry(QStringLiteral("> DEFER GPIBclose :") + blankLed(Adr));
        return;
    }
    if (GpibBackEnd *b = backEnd())
        b->close(Adr);
}

// ---- Read and write --------------------------------------------------------------------------

QString clsGPIBCore::GPIBRead(qint16 Adr, const QString &Cmd) {
    if (Adr == 0 || m_busy)
        return QString();
    const kx::RunningCalls::Call call(m_calls);
    const QScopedValueRollback<bool> busy(m_busy, true);
    if (!m_initialised)
        return QString();
    if (m_deferred) {
        logentry(QStringLiteral("> DEFER GPIBwrite (") + blankLed(Adr) + QStringLiteral("):") + Cmd);
        logentry(QStringLiteral("> DEFER GPIBRead  (") + blankLed(Adr) + QStringLiteral("): [VOID]"));
        return QString();
    }
    GpibBackEnd *b = backEnd();
    return b ? b->read(Adr, Cmd) : QString();
}

bool clsGPIBCore::GPIBWrite(qint16 Adr, const QString &Cmd) {
    if (Adr == 0)
        return false;
    if (m_busy) {
        refusedWrite(Adr, Cmd, QStringLiteral("another transfer is in progress"));
        return false;
    }
    const kx::RunningCalls::Call call(m_calls);
    const QScopedValueRollback<bool> busy(m_busy, true);
    if (!m_initialised) {
        refusedWrite(Adr, Cmd, QStringLiteral("the bus is not initialised"));
        return false;
    }
    if (m_deferred) {
        logentry(QStringLiteral(">> DEFER GPIBWrite(") + blankLed(Adr) + QStringLiteral("): ") + Cmd);
        return false;
    }
    GpibBackEnd *b = backEnd();
    if (!b) {
        refusedWrite(Adr, Cmd, QStringLiteral("no GPIB support is active"));
        return false;
    }
    return b->write(Adr, Cmd);
}

// A command that never left: the log says so even while the log is suppressed.
void clsGPIBCore::refusedWrite(qint16 Adr, const QString &Cmd, const QString &why) {
    logentry(QStringLiteral("> GPIBwrite (") + blankLed(Adr) + QStringLiteral("): NOT SENT, ") + why
                 + QStringLiteral(": ") + Cmd,
             true);
}
