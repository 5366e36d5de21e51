// The VISA back end: the resource manager opened at set-up with every
// instrument asked for its identification, one instrument session for nested
// opens, commands through one fixed format and replies read until VISA ends them.
#include "gpib/core/GpibBackEnd.h"

#include "core/runtime/UtiLib.h"
#include "core/runtime/kxVariant.h"
#include "gpib/core/GPIBCoreText.h"
#include "gpib/core/GpibBackEnds.h"
#include "kxError.h"
#include "kxPrompter.h"
#include "kxTextFile.h"

#include <limits>

namespace kx::gpib {
namespace {

constexpr long kErrVISA = 1002;
// Bytes asked for in one viRead call.
constexpr int kChunk = 1024;

// m_rm is the resource manager session that instrument sessions are opened from, so initialise has
// to succeed before open. m_instrument is the one instrument session, 0 when there is none, and
// m_openCount tells how many nested opens share it. As in the other library back end, read and
// write open and close through the core and so reuse a session that is already open.
class VisaBackEnd final : public GpibBackEnd {
public:
    VisaBackEnd(clsGPIBCore &core, std::function<void()> closeCoreFile)
        : GpibBackEnd(core), m_closeCoreFile(std::move(closeCoreFile)) {}

    enumGPIBSupportType kind() const override { return typGPIB_Agilent; }

    QString initialise() override {
        try {
            VisaApi &v = visa();
            quint32 rm = 0;
            const qint32 status = v.viOpenDefaultRM(&rm);
            // VISA errors are negative; positive values are successes with extra information and
            // pass.
            if (status < 0) {
                QString text;
                v.viStatusDesc(rm, status, &text);
                throw kx::Error(kErrVISA, text, QStringLiteral("RunGPIBInit_Agilent"));
            }
            // Stored before discover(), whose sessions are opened from m_rm.
            m_rm = rm;
            discover();
        } catch (const std::exception &e) {
            // Any standard exception from the set-up, a missing library included, leaves as error
            // 1002 with its description kept. The original number survives only in this log line.
            const Failure f = failureOf(e);
            log(QString::number(f.number) + ':' + f.description);
            throw kx::Error(kErrVISA, f.description, QStringLiteral("RunGPIBInit_Agilent"));
        }
        m_openCount = 0;
        return QStringLiteral("> Card initialized - Agilent support is active");
    }

    void open(qint16 adr, const QString &comment) override {
        if (m_openCount == 0) {
            openSession(adr);
            log(QStringLiteral("> GPIBopen :") + blankLed(adr) + QStringLiteral(" [") + comment + ']');
            // openSession does not raise when VISA refuses the instrument; it leaves 0, and the
            // user is asked here.
            if (m_instrument == 0)
                openFailed(adr);
        }
        // Runs for nested opens and also after a failed one, so that the matching close finds a
        // count to take back.
        countOpen();
    }

    void close(qint16 adr) override {
        // A close without an open leaves the count at 0.
        if (m_openCount <= 0)
            return;
        // Only the close that brings the count to 0 goes on to end the session.
        if (--m_openCount > 0)
            return;
        visa().viClose(m_instrument);
        log(QStringLiteral("> GPIBclose :") + blankLed(adr));
        m_instrument = 0;
    }

    QString read(qint16 adr, const QString &cmd) override {
        const ReadSteps step([this, adr] { readFailedQuestion(adr); });
        QString raw;
        bool opened = false;
        step([&] { m_core.GPIBOpen(adr, QString(), true); });
        // With no session, nothing is sent or read, yet the GPIBClose below still balances the
        // GPIBOpen.
        if (m_instrument != 0) {
            opened = true;
            step([&] { visa().viPrintf(m_instrument, kLineFormat, kx::toAnsi(cmd)); });
            step([&] { log(QStringLiteral("> GPIBwrite (") + blankLed(adr) + QStringLiteral("):") + cmd); });
            step([&] { raw = kx::fromAnsi(readReply(adr)); });
            step([&] { log(QStringLiteral("> GPIBRead (") + blankLed(adr) + QStringLiteral("):") + raw); });
        }
        step([&] { m_core.GPIBClose(adr, true); });
        // The line ends are removed only from the returned text; the log above has the reply as it
        // came.
        return opened ? withoutLineEnds(raw) : QString();
    }

    bool write(qint16 adr, const QString &cmd) override {
        const WriteSteps step(m_core, adr, cmd, m_closeCoreFile);
        bool sent = false;
        if (!step([&] { m_core.GPIBOpen(adr, QString(), true); }))
            return false;
        if (m_instrument != 0 && !step([&] {
                // sent is true for any status that is not negative, so a VISA warning still counts
                // as sent.
                sent = visa().viPrintf(m_instrument, kLineFormat, kx::toAnsi(cmd)) >= 0;
                log(QStringLiteral("> GPIBwrite (") + blankLed(adr) + QStringLiteral("): ") + cmd);
            }))
            return false;
        // A failure while closing does not change the result, which tells only about the command.
        step([&] { m_core.GPIBClose(adr, true); });
        return sent;
    }

private:
    VisaApi &visa() {
        // Loads the library on first use; later calls get the same layer.
        if (!m_visa)
            m_visa = createVisaLayer();
        return *m_visa;
    }

    void openSession(qint16 adr) {
        quint32 handle = 0;
        // For address 5 the resource is "GPIB0::5::INSTR". On an error the handle is forced to 0,
        // whatever viOpen may have stored, because the other methods take any other value for a
        // usable session.
        if (visa().viOpen(m_rm, "GPIB0::" + QByteArray::number(adr) + "::INSTR", 0, 0, &handle) < 0)
            handle = 0;
        m_instrument = handle;
    }

    void countOpen() {
        // Stops at 32767, since wrapping to a negative count would make close return early and
        // keep the session.
        if (m_openCount < std::numeric_limits<qint16>::max())
            ++m_openCount;
    }

    void openFailed(qint16 adr) {
        askDeferred(QStringLiteral("Error opening device #") + QString::number(adr) + QStringLiteral("\r\r")
                        + QStringLiteral("Continue in deffered mode? (No communication will be passed to GPIB line)"),
                    kx::vbYesNo | kx::vbExclamation, QStringLiteral("Error"), kx::vbYes);
    }

    // Asks every instrument on the bus for its identification and logs it.
    void discover() {
        VisaApi &v = visa();
        quint32 list = 0, count = 0;
        QByteArray resource;
        // Delivers the first matching name in resource, the number of matches in count, and a list
        // handle from which viFindNext takes the remaining names.
        v.viFindRsrc(m_rm, QByteArrayLiteral("GPIB[0-31]*::?*INSTR"), &list, &count, &resource);
        for (quint32 i = 0; i < count; ++i) {
            // The board in the name is not used: instruments are opened on board 0.
            const qint16 adr =
                qint16(kx::toLong(UtiLib::TextParser(QString::fromLatin1(resource), QStringLiteral("::"), 2)));
            // The session is handled here directly instead of through the core's GPIBOpen.
            // Starting from a count of 0, each instrument gets a session of its own: the count
            // goes to 1, the query runs, and the count returns to 0.
            if (m_openCount == 0) {
                openSession(adr);
                log(QStringLiteral("> GPIBopen :") + blankLed(adr) + QStringLiteral(" [Initialisation]"));
                if (m_instrument == 0)
                    openFailed(adr);
            }
            countOpen();
            QString reply;
            // An instrument that could not be opened is passed over with an empty reply, and the
            // search goes on with the next one.
            if (m_instrument != 0) {
                const QString query = UtiLib::PadR(QStringLiteral("*IDN?"), 128, QStringLiteral(" "));
                v.viPrintf(m_instrument, kLineFormat, kx::toAnsi(query));
                log(QStringLiteral("> GPIBwrite (") + blankLed(adr) + QStringLiteral("):") + query);
                reply = kx::fromAnsi(readReply(adr));
                log(QStringLiteral("> GPIBRead (") + blankLed(adr) + QStringLiteral("):") + reply);
            }
            // The same rule as in close: the session ends only when the count reaches 0.
            if (--m_openCount == 0) {
                v.viClose(m_instrument);
                log(QStringLiteral("> GPIBclose :") + blankLed(adr));
                m_instrument = 0;
            }
            log(withoutLineEnds(reply));
            // Overwrites resource with the name for the next pass. After the last instrument the
            // result is not used, as the loop ends by count.
            v.viFindNext(list, &resource);
        }
        // The find list is a VISA object of its own and is released like a session.
        v.viClose(list);
    }

    // Reads the reply in pieces until VISA reports its end.
    QByteArray readReply(qint16 adr) {
        // A reply of 2500 bytes comes as 1024, 1024 and 452: the first two reads return
        // VI_SUCCESS_MAX_CNT, the third another status, which ends the loop.
        VisaApi &v = visa();
        QByteArray all;
        for (;;) {
            QByteArray chunk;
            const qint32 status = v.viRead(m_instrument, chunk, kChunk);
            // Tested before appending, so that the result stays within the cap; what the
            // instrument still has to send is not read here.
            if (all.size() + chunk.size() > kMaxReplyBytes) {
                all += chunk.left(kMaxReplyBytes - all.size());
                log(QStringLiteral("> GPIBRead (") + blankLed(adr) + QStringLiteral("): reply cut at ")
                    + QString::number(kMaxReplyBytes) + QStringLiteral(" bytes"));
                return all;
            }
            all += chunk;
            // The empty-piece test keeps the loop from running on when VISA announces more but
            // delivers nothing.
            if (status != VI_SUCCESS_MAX_CNT || chunk.isEmpty())
                return all;
        }
    }

    std::function<void()> m_closeCoreFile;
    std::unique_ptr<VisaApi> m_visa;
    quint32 m_rm = 0;
    quint32 m_instrument = 0;
    qint16 m_openCount = 0;
};

} // namespace

std::unique_ptr<GpibBackEnd> makeVisaBackEnd(clsGPIBCore &core, std::function<void()> closeCoreFile) {
    return std::make_unique<VisaBackEnd>(core, std::move(closeCoreFile));
}

} // namespace kx::gpib
