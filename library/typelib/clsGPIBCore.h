#pragma once
// The library's one access to the GPIB bus (board 0). Instrument commands of
// every driver, device and the sweeper pass through one shared core, which
// hides whether NI-488.2, VISA or the GPIB device file carries them. When none
// works, or when the host asks for it, the core runs in deferred mode: no bus
// traffic, every call only leaves a line in the log console.
#include "kxGPIBResetter.h"
#include "kxRunningCalls.h"

#include <QObject>
#include <QString>
#include <array>
#include <memory>
#include <optional>

enum enumGPIBSupportType : int {
    typGPIB_NotRecognised = -1,
    typGPIB_Win9x = 0,
    typGPIB_NI = 1,
    typGPIB_Agilent = 2,
};

// For hosts; no member of the core takes it.
enum enumGPIBdirection : int {
    gpibdir_Write = 0,
    gpibdir_Read = 1,
};

namespace kx::gpib {
class GpibBackEnd;
}

class clsGPIBCore : public QObject, public kx::GPIBResetter {
    Q_OBJECT
public:
    explicit clsGPIBCore(QObject *parent = nullptr);
    // Unloads the log console's window.
    ~clsGPIBCore() override;

    // Deferred mode; the let writes its line straight into the log console.
    void setDefferedMode(bool DefferedMode);
    bool DefferedMode() const { return m_deferred; }
    // Hides the core's ordinary log lines; the let logs, then raises the
    // SuppressLog event (a let from inside a handler of that event is ignored).
    void setSuppressLog(bool SuppressLog);
    bool SuppressLog() const { return m_suppressLog; }

    // Shows the log console and chooses the back end: NI-488.2, then VISA, then
    // the GPIB device file, starting where the last call ended; deferred mode
    // when none works. A missing argument keeps the property's value. Errors of
    // the back ends stay inside; a call while a transfer runs is refused with
    // error 1003 and touches nothing (the transfer keeps its handle).
    void GPIBInit(std::optional<bool> DefferedMode = std::nullopt, std::optional<bool> SuppressLog = std::nullopt);

    // Bus operations; address 0, a core that is not initialised, or a call while
    // another runs, does nothing (a read then returns the empty text).
    void GPIBOpen(qint16 Adr, const QString &Comment, bool Unconditional = false);
    void GPIBClose(qint16 Adr, bool Unconditional = false);
    QString GPIBRead(qint16 Adr, const QString &Cmd);
    // True when the command reached the bus. A write refused because another
    // transfer runs or the core is not initialised leaves one log line (even
    // with SuppressLog); in deferred mode its DEFER line.
    bool GPIBWrite(qint16 Adr, const QString &Cmd);
    // Resets the bus on the active back end; errors reach the caller.
    void GPIBReset() override;
    // Ends the use of the bus and unloads the log console; raises nothing.
    void GPIBBye();

    // One line to the log console unless SuppressLog is set (IgnoreSuppressLog overrides).
    void logentry(const QString &entrytxt, bool IgnoreSuppressLog = false);
    // Brings the log console out of its minimised state, centred on the screen.
    void Quill();

    // Diagnostics for hosts and tests: the back end in use and whether the core
    // is initialised.
    enumGPIBSupportType SupportType() const { return m_supportType; }
    bool Initialised() const { return m_initialised; }

    // The core's calls that are running; a deleteLater meanwhile waits for them.
    kx::RunningCalls &runningCalls() { return m_calls; }
    const kx::RunningCalls &runningCalls() const { return m_calls; }

signals:
    void SuppressLog(bool SuppressLog);

protected:
    bool event(QEvent *e) override;

private:
    // The back-end step of GPIBInit and its fallback chain.
    QString runBackEndStep();
    bool fallback(long number, const QString &description, enumGPIBSupportType step);
    // The back end of the kind in use (nullptr for none), made on first use.
    kx::gpib::GpibBackEnd *backEnd();
    kx::gpib::GpibBackEnd *backEnd(enumGPIBSupportType kind);
    // The bodies of open and close, without the busy guard: the read and write
    // hold the guard around the whole transfer.
    void openStep(qint16 Adr, const QString &Comment);
    void closeStep(qint16 Adr);
    void refusedWrite(qint16 Adr, const QString &Cmd, const QString &why);
    void closeOwnFile();

    bool m_initialised = false;
    bool m_busy = false;
    bool m_deferred = false;
    bool m_suppressLog = false;
    bool m_inSuppressLogEvent = false;
    enumGPIBSupportType m_supportType = typGPIB_NotRecognised;
    // One back end per kind, kept for the core's life: NI-488.2, VISA, the device file.
    std::array<std::unique_ptr<kx::gpib::GpibBackEnd>, 3> m_backEnds;
    kx::RunningCalls m_calls{this};
};
