#pragma once
// The one interface under the core's bus operations. NI-488.2, VISA and the
// GPIB device file implement it over their library layers (GpibBackEnds.h);
// the simulated bus can stand in for a whole back end. The core keeps what all
// of them share: the busy guard, deferred mode and the refusals. A back end
// carries one transfer, writes its lines and asks the questions of its failures.
#include "clsGPIBCore.h"

#include <QString>
#include <exception>
#include <functional>
#include <memory>

namespace kx::gpib {

class GpibBackEnd {
public:
    explicit GpibBackEnd(clsGPIBCore &core) : m_core(core) {}
    virtual ~GpibBackEnd() = default;
    GpibBackEnd(const GpibBackEnd &) = delete;
    GpibBackEnd &operator=(const GpibBackEnd &) = delete;

    virtual enumGPIBSupportType kind() const = 0;
    // Sets the bus up and returns the line that names the support now active;
    // raises the error the core's fallback chain expects (48, 53, 1000 to 1002).
    virtual QString initialise() = 0;
    // Opens the instrument handle for adr, or only counts a handle already open
    // (with the selected device clear on NI-488.2).
    virtual void open(qint16 adr, const QString &comment) = 0;
    // Releases the handle once the last open is matched.
    virtual void close(qint16 adr) = 0;
    // Sends cmd and returns the reply; a step that fails asks its question and
    // the next step runs.
    virtual QString read(qint16 adr, const QString &cmd) = 0;
    // Sends cmd; true when it reached the bus.
    virtual bool write(qint16 adr, const QString &cmd) = 0;
    // The board reset of GPIBReset; nothing where the library has none.
    virtual void reset() {}
    // What GPIBBye sends to the bus before its log line.
    virtual void bye() {}
    // Closes a device file left open by a failed step.
    virtual void closeFile() {}

protected:
    void log(const QString &line) { m_core.logentry(line); }
    // The questions a failed step asks; Yes (or OK) continues in deferred mode.
    void readFailedQuestion(qint16 adr);
    void askDeferred(const QString &text, int buttons, const QString &title, int continueAnswer);

    clsGPIBCore &m_core;
};

// The number and text of an error caught as a standard exception (number 0
// for one that is not the library's own).
struct Failure {
    long number;
    QString description;
};
Failure failureOf(const std::exception &e);

// A failing step of a read is reported and the read goes on with the next step.
class ReadSteps {
public:
    explicit ReadSteps(std::function<void()> question) : m_question(std::move(question)) {}
    void operator()(const std::function<void()> &step) const;

private:
    std::function<void()> m_question;
};

// A full disk is shown and a write goes on; any other failure closes the core's
// device file and ends the write with a log line. Each step says whether the
// write goes on.
class WriteSteps {
public:
    WriteSteps(clsGPIBCore &core, qint16 adr, const QString &cmd, std::function<void()> closeFile)
        : m_core(core), m_adr(adr), m_cmd(cmd), m_closeFile(std::move(closeFile)) {}
    bool operator()(const std::function<void()> &step) const;

private:
    clsGPIBCore &m_core;
    qint16 m_adr;
    QString m_cmd;
    std::function<void()> m_closeFile;
};

// The back end of a kind over the layers installed (GpibBackEnds.h), or the
// whole back end a test installed in their place; nullptr for no kind.
// closeCoreFile closes the core's device file after a failed write.
std::unique_ptr<GpibBackEnd> makeBackEnd(enumGPIBSupportType kind, clsGPIBCore &core,
                                         std::function<void()> closeCoreFile);

std::unique_ptr<GpibBackEnd> makeNiBackEnd(clsGPIBCore &core, std::function<void()> closeCoreFile);
std::unique_ptr<GpibBackEnd> makeVisaBackEnd(clsGPIBCore &core, std::function<void()> closeCoreFile);
std::unique_ptr<GpibBackEnd> makeDeviceFileBackEnd(clsGPIBCore &core);

} // namespace kx::gpib
