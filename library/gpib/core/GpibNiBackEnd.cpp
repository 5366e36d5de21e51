// The NI-488.2 back end: one device descriptor, opened for the first of nested
// opens and released with the last close, replies read in pieces up to the
// instrument's end, and the status texts in every question.
#include "gpib/core/GpibBackEnd.h"

#include "gpib/core/GPIBCoreText.h"
#include "gpib/core/GpibBackEnds.h"
#include "gpib/core/GpibStatusText.h"
#include "kxClock.h"
#include "kxError.h"
#include "kxPrompter.h"
#include "kxTextFile.h"

#include <limits>

namespace kx::gpib {
namespace {

constexpr long kErrNI = 1001;
// Bytes asked for in one ibrd call; longer replies take several calls.
constexpr int kChunk = 1024;

// m_descriptor and m_openCount belong together: the first open obtains the descriptor, nested
// opens only raise the count, and the close that brings the count back to 0 releases the
// descriptor. read and write take part in this by opening and closing through the core, so inside
// an outer open they reuse its descriptor.
class NiBackEnd final : public GpibBackEnd {
public:
    NiBackEnd(clsGPIBCore &core, std::function<void()> closeCoreFile)
        : GpibBackEnd(core), m_closeCoreFile(std::move(closeCoreFile)) {}

    enumGPIBSupportType kind() const override { return typGPIB_NI; }

    QString initialise() override {
        NiApi &n = ni();
        n.SendIFC(0);
        // ibsta reports on the last call made, so it has to be tested before any other NI call.
        if (n.ibsta() & ERR)
            throw kx::Error(kErrNI, statusTexts() + kCrLf, QStringLiteral("RunGPIBInit_NI"));
        // With the count at 0 the next open obtains a new descriptor.
        m_openCount = 0;
        return QStringLiteral("> Card initialized - NI support is active");
    }

    void open(qint16 adr, const QString &comment) override {
        if (m_openCount == 0) {
            NiApi &n = ni();
            // Board 0, primary address adr, no secondary address, a time-out of 10 s, EOI sent
            // with the last byte written, and no end-of-string character.
            m_descriptor = n.ibdev(0, adr, 0, T10s, 1, 0);
            log(QStringLiteral("> GPIBopen :") + blankLed(adr) + QStringLiteral(" [") + comment + ']');
            reportIfFailed(QStringLiteral("Error opening device #") + QString::number(adr));
            n.ibclr(m_descriptor);
            reportIfFailed(QStringLiteral("Error clearing device #") + QString::number(adr));
        }
        // Stops at 32767. One more increment would wrap to a negative count, which close takes for
        // "not open".
        if (m_openCount < std::numeric_limits<qint16>::max())
            ++m_openCount;
    }

    void close(qint16 adr) override {
        // A close without an open leaves the count at 0.
        if (m_openCount <= 0)
            return;
        // After two opens the first close goes from 2 to 1 and returns here; the second reaches 0
        // and releases the device.
        if (--m_openCount > 0)
            return;
        NiApi &n = ni();
        n.ibonl(m_descriptor, 0);
        reportIfFailed(QStringLiteral("Error closing device #") + QString::number(adr));
        log(QStringLiteral("> GPIBclose :") + blankLed(adr));
        // 0 is the mark for "no device", which read and write test before they send anything.
        m_descriptor = 0;
        n.ibonl(0, 0);
    }

    QString read(qint16 adr, const QString &cmd) override {
        const ReadSteps step([this, adr] { readFailedQuestion(adr); });
        QString reply;
        step([&] { m_core.GPIBOpen(adr, QString(), true); });
        // Without a descriptor the command and the reply are skipped, but the GPIBClose below
        // still runs to balance the GPIBOpen.
        if (m_descriptor != 0) {
            step([&] { send(adr, cmd); });
            step([&] { log(QStringLiteral("> GPIBwrite (") + blankLed(adr) + QStringLiteral("):") + cmd); });
            step([&] {
                bool failed = false;
                // Failure comes back through the flag, because an empty array can also be a
                // genuine reply.
                const QByteArray bytes = readReply(adr, &failed);
                if (failed) {
                    QString msg = QStringLiteral("error reading from device #") + QString::number(adr);
                    ReportNIError(msg);
                }
                // A failed read gives no reading at all rather than a plausible "0".
                reply = failed ? QString() : kx::fromAnsi(bytes);
            });
            step([&] { log(QStringLiteral("> GPIBRead (") + blankLed(adr) + QStringLiteral("):") + reply); });
        }
        step([&] { m_core.GPIBClose(adr, true); });
        return reply;
    }

    bool write(qint16 adr, const QString &cmd) override {
        const WriteSteps step(m_core, adr, cmd, m_closeCoreFile);
        bool sent = false;
        if (!step([&] { m_core.GPIBOpen(adr, QString(), true); }))
            return false;
        if (m_descriptor != 0 && !step([&] {
                sent = send(adr, cmd);
                kx::currentClock().waitForEvents(0);
                log(QStringLiteral("> GPIBwrite (") + blankLed(adr) + QStringLiteral("): ") + cmd);
            }))
            return false;
        // The result of this step is not used: what the caller learns is whether the command went
        // out, not whether the close worked.
        step([&] { m_core.GPIBClose(adr, true); });
        return sent;
    }

    void reset() override {
        // A list that names no device: the board alone is reset.
        ni().ResetSys(0, {NOADDR});
    }

private:
    NiApi &ni() {
        // The library is loaded on first use, so a missing library raises its error from the first
        // operation that needs it.
        if (!m_ni)
            m_ni = createNiLayer();
        return *m_ni;
    }

    QString statusTexts() const {
        // Uses m_ni directly, since composing a message must not load the library; without a layer
        // the texts are made from zeros.
        const int sta = m_ni ? m_ni->ibsta() : 0;
        return ibstaLiteral(sta) + iberrLiteral(sta, m_ni ? m_ni->iberr() : 0) + ibcntLiteral(m_ni ? m_ni->ibcnt() : 0);
    }

    // True when the command went out without an error.
    bool send(qint16 adr, const QString &cmd) {
        NiApi &n = ni();
        // The outcome is taken from ibwrt's own return value and stored first, because reporting a
        // failure makes a further NI call that replaces the status.
        const bool ok = !(n.ibwrt(m_descriptor, kx::toAnsi(cmd)) & ERR);
        reportIfFailed(QStringLiteral("Error sending the ") + cmd + QStringLiteral(" command to device #")
                       + QString::number(adr) + '.');
        return ok;
    }

    // Reads the reply in pieces up to the instrument's end (EOI); the last byte,
    // the instrument's terminator, is dropped from a complete reply.
    QByteArray readReply(qint16 adr, bool *failed) {
        // A reply of 1500 bytes takes two passes: 1024 bytes without END, then 476 with END. After
        // the terminator is dropped, 1499 bytes are returned.
        NiApi &n = ni();
        QByteArray all;
        *failed = false;
        for (;;) {
            QByteArray chunk;
            const int sta = n.ibrd(m_descriptor, chunk, kChunk);
            if (sta & ERR) {
                *failed = true;
                return QByteArray();
            }
            // Tested before appending, so the result never exceeds the cap. A cut reply returns
            // from here without the chop below, which is meant for the terminator of a complete
            // one.
            if (all.size() + chunk.size() > kMaxReplyBytes) {
                all += chunk.left(kMaxReplyBytes - all.size());
                log(QStringLiteral("> GPIBRead (") + blankLed(adr) + QStringLiteral("): reply cut at ")
                    + QString::number(kMaxReplyBytes) + QStringLiteral(" bytes"));
                return all;
            }
            all += chunk;
            // An empty piece also ends the loop; otherwise a device that delivers nothing and
            // never signals END would keep it running forever.
            if ((sta & END) || chunk.isEmpty())
                break;
        }
        // Does nothing on an empty reply.
        all.chop(1);
        return all;
    }

    // The question of ReportNIError when the last NI call failed.
    void reportIfFailed(QString msg) {
        if (ni().ibsta() & ERR)
            ReportNIError(msg);
    }

    void ReportNIError(QString &Msg) {
        // The status texts are collected before the ibonl call below, which would overwrite the
        // status they describe.
        Msg += statusTexts() + QStringLiteral("\r\r")
            + QStringLiteral("Continue in deffered mode? (No communication will be pass to GPIB line)");
        askDeferred(Msg, kx::vbYesNo | kx::vbExclamation, QStringLiteral("Error"), kx::vbYes);
        ni().ibonl(0, 0);
    }

    std::function<void()> m_closeCoreFile;
    std::unique_ptr<NiApi> m_ni;
    int m_descriptor = 0;
    qint16 m_openCount = 0;
};

} // namespace

std::unique_ptr<GpibBackEnd> makeNiBackEnd(clsGPIBCore &core, std::function<void()> closeCoreFile) {
    return std::make_unique<NiBackEnd>(core, std::move(closeCoreFile));
}

} // namespace kx::gpib
