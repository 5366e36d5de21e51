// The core's bus operations: open, close, read and write on the three back ends
// and in deferred mode. A read or write holds the busy guard for its whole
// transfer, so a timer or click that calls in meanwhile is refused and never
// uses the handle opened for another address.
#include "clsGPIBCore.h"

#include "core/UtiLib.h"
#include "kxTextFile.h"
#include "gpib/core/GPIBCoreText.h"
#include "gpib/core/GpibBackEnds.h"
#include "kxClock.h"
#include "kxError.h"
#include "kxPrompter.h"

#include <QScopedValueRollback>
#include <functional>
#include <limits>

using namespace kx::gpib;

namespace {

constexpr int kChunk = 1024;

QString replyText(const QByteArray &bytes) { return kx::fromAnsi(bytes); }

} // namespace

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
    // The flag goes back to what it was: an unconditional open inside a
    // transfer leaves the transfer's guard standing.
    const QScopedValueRollback<bool> busy(m_busy, true);
    openStep(Adr, Comment);
}

void clsGPIBCore::GPIBClose(qint16 Adr, bool Unconditional) {
    if (Adr == 0 || (m_busy && !Unconditional))
        return;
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
    try {
        openOnBackEnd(Adr, Comment);
    } catch (const std::exception &) {
        const QString q = QStringLiteral(" Failed GPIBOpen(") + QString::number(Adr) + '[' + Comment + ']' + kCrLf
            + QStringLiteral(" Continue Program execution in deffered mode? ( cancel will terminate program )");
        // Cancel only returns: the library never ends its host program.
        if (kx::prompter().msgBox(q, kx::vbOKCancel | kx::vbExclamation, QStringLiteral("WinQuill ERROR:")) == kx::vbOK)
            setDefferedMode(true);
    }
}

void clsGPIBCore::openOnBackEnd(qint16 Adr, const QString &Comment) {
    const QString openLine = QStringLiteral("> GPIBopen :") + blankLed(Adr) + QStringLiteral(" [") + Comment + ']';
    switch (m_supportType) {
    case typGPIB_Agilent:
        if (m_openCount == 0) {
            quint32 handle = 0;
            if (visa().viOpen(m_visaRM, "GPIB0::" + QByteArray::number(Adr) + "::INSTR", 0, 0, &handle) < 0)
                handle = 0;
            m_visaInstrument = handle;
            logentry(openLine);
            if (m_visaInstrument == 0) {
                QString msg = QStringLiteral("Error opening device #") + QString::number(Adr);
                ReportVISAError(msg);
            }
        }
        break;
    case typGPIB_NI:
        if (m_openCount == 0) {
            NiApi &n = ni();
            m_niDescriptor = n.ibdev(0, Adr, 0, T10s, 1, 0);
            logentry(openLine);
            reportIfNIFailed(QStringLiteral("Error opening device #") + QString::number(Adr));
            n.ibclr(m_niDescriptor);
            reportIfNIFailed(QStringLiteral("Error clearing device #") + QString::number(Adr));
        }
        break;
    case typGPIB_Win9x:
        writeDeviceFileLines(QStringLiteral("GPIB0"), {QStringLiteral("REMOTE") + blankLed(Adr)});
        logentry(openLine);
        return;
    default:
        return;
    }
    if (m_openCount < std::numeric_limits<qint16>::max())
        ++m_openCount;
}

void clsGPIBCore::closeStep(qint16 Adr) {
    if (!m_initialised)
        return;
    if (m_deferred) {
        logentry(QStringLiteral("> DEFER GPIBclose :") + blankLed(Adr));
        return;
    }
    const QString closeLine = QStringLiteral("> GPIBclose :") + blankLed(Adr);
    switch (m_supportType) {
    case typGPIB_Agilent:
        // A close without an open leaves the count at 0.
        if (m_openCount <= 0)
            return;
        if (--m_openCount == 0) {
            visa().viClose(m_visaInstrument);
            logentry(closeLine);
            m_visaInstrument = 0;
        }
        break;
    case typGPIB_NI:
        if (m_openCount <= 0)
            return;
        if (--m_openCount == 0) {
            NiApi &n = ni();
            n.ibonl(m_niDescriptor, 0);
            reportIfNIFailed(QStringLiteral("Error closing device #") + QString::number(Adr));
            logentry(closeLine);
            m_niDescriptor = 0;
            n.ibonl(0, 0);
        }
        break;
    case typGPIB_Win9x:
        writeDeviceFileLines(QStringLiteral("GPIB0"), {QStringLiteral("LOCAL") + blankLed(Adr)});
        logentry(closeLine);
        break;
    default:
        break;
    }
}

// ---- Read ----------------------------------------------------------------------------------

QString clsGPIBCore::GPIBRead(qint16 Adr, const QString &Cmd) {
    if (Adr == 0 || m_busy)
        return QString();
    const QScopedValueRollback<bool> busy(m_busy, true);
    if (!m_initialised)
        return QString();
    if (m_deferred) {
        logentry(QStringLiteral("> DEFER GPIBwrite (") + blankLed(Adr) + QStringLiteral("):") + Cmd);
        logentry(QStringLiteral("> DEFER GPIBRead  (") + blankLed(Adr) + QStringLiteral("): [VOID]"));
        return QString();
    }
    switch (m_supportType) {
    case typGPIB_NI:
        return readNI(Adr, Cmd);
    case typGPIB_Agilent:
        return readVISA(Adr, Cmd);
    case typGPIB_Win9x:
        return readDeviceFile(Adr, Cmd);
    default:
        return QString();
    }
}

namespace {

// A failing step of a read is reported and the read goes on with the next step.
class ReadSteps {
public:
    explicit ReadSteps(std::function<void()> question) : m_question(std::move(question)) {}
    void operator()(const std::function<void()> &step) const {
        try {
            step();
        } catch (const kx::Error &e) {
            if (e.number() != kx::errInvalidArgument)
                m_question();
        } catch (const std::exception &) {
            m_question();
        }
    }

private:
    std::function<void()> m_question;
};

} // namespace

QString clsGPIBCore::readNI(qint16 Adr, const QString &Cmd) {
    const ReadSteps step([this, Adr] { readFailedQuestion(Adr); });
    QString reply;
    step([&] { openStep(Adr, QString()); });
    if (m_niDescriptor != 0) {
        step([&] { sendNI(Adr, Cmd); });
        step([&] { logentry(QStringLiteral("> GPIBwrite (") + blankLed(Adr) + QStringLiteral("):") + Cmd); });
        step([&] {
            bool failed = false;
            const QByteArray bytes = readReplyNI(Adr, &failed);
            if (failed) {
                QString msg = QStringLiteral("error reading from device #") + QString::number(Adr);
                ReportNIError(msg);
            }
            // A failed read gives no reading at all rather than a plausible "0".
            reply = failed ? QString() : replyText(bytes);
        });
        step([&] { logentry(QStringLiteral("> GPIBRead (") + blankLed(Adr) + QStringLiteral("):") + reply); });
    }
    step([&] { closeStep(Adr); });
    return reply;
}

// Reads the reply in pieces up to the instrument's end (EOI); the last byte,
// the instrument's terminator, is dropped from a complete reply.
QByteArray clsGPIBCore::readReplyNI(qint16 Adr, bool *failed) {
    NiApi &n = ni();
    QByteArray all;
    *failed = false;
    for (;;) {
        QByteArray chunk;
        const int sta = n.ibrd(m_niDescriptor, chunk, kChunk);
        if (sta & ERR) {
            *failed = true;
            return QByteArray();
        }
        if (all.size() + chunk.size() > kMaxReplyBytes) {
            all += chunk.left(kMaxReplyBytes - all.size());
            logentry(QStringLiteral("> GPIBRead (") + blankLed(Adr) + QStringLiteral("): reply cut at ")
                     + QString::number(kMaxReplyBytes) + QStringLiteral(" bytes"));
            return all;
        }
        all += chunk;
        if ((sta & END) || chunk.isEmpty())
            break;
    }
    all.chop(1);
    return all;
}

QString clsGPIBCore::readVISA(qint16 Adr, const QString &Cmd) {
    const ReadSteps step([this, Adr] { readFailedQuestion(Adr); });
    QString raw;
    bool opened = false;
    step([&] { openStep(Adr, QString()); });
    if (m_visaInstrument != 0) {
        opened = true;
        step([&] { visa().viPrintf(m_visaInstrument, kLineFormat, kx::toAnsi(Cmd)); });
        step([&] { logentry(QStringLiteral("> GPIBwrite (") + blankLed(Adr) + QStringLiteral("):") + Cmd); });
        step([&] { raw = replyText(readReplyVISA(Adr)); });
        step([&] { logentry(QStringLiteral("> GPIBRead (") + blankLed(Adr) + QStringLiteral("):") + raw); });
    }
    step([&] { closeStep(Adr); });
    return opened ? withoutLineEnds(raw) : QString();
}

// Reads the reply in pieces until VISA reports its end.
QByteArray clsGPIBCore::readReplyVISA(qint16 Adr) {
    VisaApi &v = visa();
    QByteArray all;
    for (;;) {
        QByteArray chunk;
        const qint32 status = v.viRead(m_visaInstrument, chunk, kChunk);
        if (all.size() + chunk.size() > kMaxReplyBytes) {
            all += chunk.left(kMaxReplyBytes - all.size());
            logentry(QStringLiteral("> GPIBRead (") + blankLed(Adr) + QStringLiteral("): reply cut at ")
                     + QString::number(kMaxReplyBytes) + QStringLiteral(" bytes"));
            return all;
        }
        all += chunk;
        if (status != VI_SUCCESS_MAX_CNT || chunk.isEmpty())
            return all;
    }
}

QString clsGPIBCore::readDeviceFile(qint16 Adr, const QString &Cmd) {
    const ReadSteps step([this, Adr] { readFailedQuestion(Adr); });
    DeviceFileApi &f = deviceFile();
    QString reply;
    // One step per line, so that after a failure the file is still closed.
    step([&] { f.open(QStringLiteral("gpib0"), true); });
    step([&] { f.printLine(QStringLiteral("OUTPUT") + blankLed(Adr) + QStringLiteral(" END;") + Cmd); });
    step([&] { f.printLine(QStringLiteral("ENTER") + blankLed(Adr)); });
    step([&] { f.close(); });
    step([&] { logentry(QStringLiteral("> GPIBwrite (") + blankLed(Adr) + QStringLiteral("):") + Cmd); });
    step([&] { f.open(QStringLiteral("gpib0"), false); });
    step([&] { reply = f.lineInput(); });
    step([&] { f.close(); });
    step([&] { logentry(QStringLiteral("> GPIBRead (") + blankLed(Adr) + QStringLiteral("):") + reply); });
    return reply;
}

// ---- Write ---------------------------------------------------------------------------------

void clsGPIBCore::GPIBWrite(qint16 Adr, const QString &Cmd) {
    if (Adr == 0 || m_busy)
        return;
    const QScopedValueRollback<bool> busy(m_busy, true);
    if (!m_initialised)
        return;
    if (m_deferred) {
        logentry(QStringLiteral(">> DEFER GPIBWrite(") + blankLed(Adr) + QStringLiteral("): ") + Cmd);
        return;
    }
    switch (m_supportType) {
    case typGPIB_NI:
        writeNI(Adr, Cmd);
        break;
    case typGPIB_Agilent:
        writeVISA(Adr, Cmd);
        break;
    case typGPIB_Win9x:
        writeDeviceFile(Adr, Cmd);
        break;
    default:
        break;
    }
}

namespace {

// A full disk is shown and the write goes on; any other failure ends it with a
// log line.
class WriteSteps {
public:
    WriteSteps(clsGPIBCore &core, qint16 adr, const QString &cmd, std::function<void()> closeFile)
        : m_core(core), m_adr(adr), m_cmd(cmd), m_closeFile(std::move(closeFile)) {}
    bool operator()(const std::function<void()> &step) const {
        try {
            step();
            return true;
        } catch (const std::exception &e) {
            auto *k = dynamic_cast<const kx::Error *>(&e);
            if (k && k->number() == kx::errDiskFull) {
                kx::prompter().msgBox(QStringLiteral("Error writing to Output stream [") + blankLed(m_adr) + ']' + m_cmd,
                                      kx::vbCritical | kx::vbOKOnly);
                return true;
            }
            m_closeFile();
            m_core.logentry(QStringLiteral("ERR 101: Failed Write :[") + blankLed(m_adr) + QStringLiteral("] ") + m_cmd);
            return false;
        }
    }

private:
    clsGPIBCore &m_core;
    qint16 m_adr;
    QString m_cmd;
    std::function<void()> m_closeFile;
};

} // namespace

void clsGPIBCore::writeNI(qint16 Adr, const QString &Cmd) {
    writeOnHandle(Adr, Cmd, [this] { return m_niDescriptor != 0; }, [&] {
        sendNI(Adr, Cmd);
        kx::currentClock().waitForEvents(0);
        logentry(QStringLiteral("> GPIBwrite (") + blankLed(Adr) + QStringLiteral("): ") + Cmd);
    });
}

void clsGPIBCore::writeVISA(qint16 Adr, const QString &Cmd) {
    writeOnHandle(Adr, Cmd, [this] { return m_visaInstrument != 0; }, [&] {
        visa().viPrintf(m_visaInstrument, kLineFormat, kx::toAnsi(Cmd));
        logentry(QStringLiteral("> GPIBwrite (") + blankLed(Adr) + QStringLiteral("): ") + Cmd);
    });
}

// Open, the transfer when a handle was opened, close.
void clsGPIBCore::writeOnHandle(qint16 Adr, const QString &Cmd, const std::function<bool()> &handleOpen,
                                const std::function<void()> &transfer) {
    const WriteSteps step(*this, Adr, Cmd, [this] { closeOwnFile(); });
    if (!step([&] { openStep(Adr, QString()); }))
        return;
    if (handleOpen() && !step(transfer))
        return;
    step([&] { closeStep(Adr); });
}

void clsGPIBCore::sendNI(qint16 Adr, const QString &Cmd) {
    NiApi &n = ni();
    n.ibwrt(m_niDescriptor, kx::toAnsi(Cmd));
    reportIfNIFailed(QStringLiteral("Error sending the ") + Cmd + QStringLiteral(" command to device #")
                     + QString::number(Adr) + '.');
}

// The question of ReportNIError when the last NI call failed.
void clsGPIBCore::reportIfNIFailed(QString Msg) {
    if (ni().ibsta() & ERR)
        ReportNIError(Msg);
}

void clsGPIBCore::closeOwnFile() {
    if (m_file)
        m_file->close();
}

void clsGPIBCore::writeDeviceFile(qint16 Adr, const QString &Cmd) {
    const WriteSteps step(*this, Adr, Cmd, [this] { closeOwnFile(); });
    DeviceFileApi &f = deviceFile();
    const std::function<void()> steps[] = {
        [&] { openStep(Adr, QString()); },
        [&] { f.open(QStringLiteral("GPIB0"), true); },
        [&] { f.printLine(QStringLiteral("OUTPUT") + blankLed(Adr) + QStringLiteral(" END;") + Cmd); },
        [&] { f.printLine(QStringLiteral("SPOLL") + blankLed(Adr)); },
        [&] { f.close(); },
        [&] { logentry(QStringLiteral("> GPIBwrite (") + blankLed(Adr) + QStringLiteral("): ") + Cmd); },
        [&] { f.open(QStringLiteral("gpib0"), false); },
        // The serial-poll answer is read and not used.
        [&] { f.input(); },
        [&] { f.close(); },
        [&] { closeStep(Adr); },
    };
    for (const auto &s : steps)
        if (!step(s))
            return;
}

// ---- The device file ------------------------------------------------------------------------

void clsGPIBCore::writeDeviceFileLines(const QString &name, const QStringList &lines) {
    DeviceFileApi &f = deviceFile();
    f.open(name, true);
    for (const QString &l : lines)
        f.printLine(l);
    f.close();
}
