// The back end of the GPIB device file: every operation is a few text lines
// written to the file, and a reply one line read back from it.
#include "gpib/core/GpibBackEnd.h"

#include "gpib/core/GPIBCoreText.h"
#include "gpib/core/GpibBackEnds.h"
#include "kxError.h"

namespace kx::gpib {
namespace {

constexpr long kErrWin9x = 1000;

// The file layer is the only state kept between calls. An operation opens the file, uses it and
// closes it again, because the core keeps one file open at a time and a file is opened either for
// output or for input, not both.
class DeviceFileBackEnd final : public GpibBackEnd {
public:
    explicit DeviceFileBackEnd(clsGPIBCore &core) : GpibBackEnd(core) {}

    enumGPIBSupportType kind() const override { return typGPIB_Win9x; }

    QString initialise() override {
        // Checked before any line is written: a system without the driver still yields a layer
        // object, and its answer here becomes error 1000 instead of a failed open.
        if (!file().platformIsWin9x())
            throw kx::Error(kErrWin9x, QStringLiteral("gpib-32.dll GPIB support works with Win9x only."),
                            QStringLiteral("RunGPIBInit_Win9x"));
        writeLines(QStringLiteral("GPIB0"), {QStringLiteral("ABORT"), QStringLiteral("RESET"),
                                             QStringLiteral("GPIBEOS OUT CR LF"), QStringLiteral("GPIBEOS IN LF")});
        return QStringLiteral("> Card initialized - Win9x support");
    }

    void open(qint16 adr, const QString &comment) override {
        // For address 5 this is the line "REMOTE 5". Nothing is remembered about the device, so
        // nested opens need no counting here.
        writeLines(QStringLiteral("GPIB0"), {QStringLiteral("REMOTE") + blankLed(adr)});
        log(QStringLiteral("> GPIBopen :") + blankLed(adr) + QStringLiteral(" [") + comment + ']');
    }

    void close(qint16 adr) override {
        writeLines(QStringLiteral("GPIB0"), {QStringLiteral("LOCAL") + blankLed(adr)});
        log(QStringLiteral("> GPIBclose :") + blankLed(adr));
    }

    QString read(qint16 adr, const QString &cmd) override {
        const ReadSteps step([this, adr] { readFailedQuestion(adr); });
        DeviceFileApi &f = file();
        QString reply;
        // One step per line, so that after a failure the file is still closed.
        step([&] { f.open(QStringLiteral("gpib0"), true); });
        step([&] { f.printLine(QStringLiteral("OUTPUT") + blankLed(adr) + QStringLiteral(" END;") + cmd); });
        // ENTER asks the device for its answer. The file must then be closed and reopened for
        // input before lineInput can fetch that answer.
        step([&] { f.printLine(QStringLiteral("ENTER") + blankLed(adr)); });
        step([&] { f.close(); });
        step([&] { log(QStringLiteral("> GPIBwrite (") + blankLed(adr) + QStringLiteral("):") + cmd); });
        step([&] { f.open(QStringLiteral("gpib0"), false); });
        // If lineInput raises, reply keeps its empty initial value, and that is what the caller
        // gets.
        step([&] { reply = f.lineInput(); });
        step([&] { f.close(); });
        // One character per byte of the file: the same cap as the other back ends.
        if (reply.size() > kMaxReplyBytes) {
            reply.truncate(kMaxReplyBytes);
            log(QStringLiteral("> GPIBRead (") + blankLed(adr) + QStringLiteral("): reply cut at ")
                + QString::number(kMaxReplyBytes) + QStringLiteral(" bytes"));
        }
        step([&] { log(QStringLiteral("> GPIBRead (") + blankLed(adr) + QStringLiteral("):") + reply); });
        return reply;
    }

    bool write(qint16 adr, const QString &cmd) override {
        // closeFile is handed over so that the step runner can close a file which a failed step
        // left open.
        const WriteSteps step(m_core, adr, cmd, [this] { closeFile(); });
        DeviceFileApi &f = file();
        bool sent = false;
        // The order matters: the device is opened through the core first, the command goes out,
        // SPOLL requests a status, and the file is reopened for input to take that answer. The
        // last step balances the GPIBOpen of the first.
        const std::function<void()> steps[] = {
            [&] { m_core.GPIBOpen(adr, QString(), true); },
            [&] { f.open(QStringLiteral("GPIB0"), true); },
            [&] {
                f.printLine(QStringLiteral("OUTPUT") + blankLed(adr) + QStringLiteral(" END;") + cmd);
                // Reached only when printLine did not raise, so a command that failed to go out
                // leaves sent false.
                sent = true;
            },
            [&] { f.printLine(QStringLiteral("SPOLL") + blankLed(adr)); },
            [&] { f.close(); },
            [&] { log(QStringLiteral("> GPIBwrite (") + blankLed(adr) + QStringLiteral("): ") + cmd); },
            [&] { f.open(QStringLiteral("gpib0"), false); },
            // The serial-poll answer is read and not used.
            [&] { f.input(); },
            [&] { f.close(); },
            [&] { m_core.GPIBClose(adr, true); },
        };
        // The first step that returns false ends the write, and the steps after it are not run.
        for (const auto &s : steps)
            if (!step(s))
                return false;
        return sent;
    }

    void reset() override { writeLines(QStringLiteral("GPIB0"), {QStringLiteral("RESET")}); }

    void bye() override {
        writeLines(QStringLiteral("GPIB0"), {QStringLiteral("ABORT"), QStringLiteral("LOCAL"), QStringLiteral("RESET")});
    }

    void closeFile() override {
        // Tests m_file instead of calling file(), so that closing does not create a layer merely
        // to close it.
        if (m_file)
            m_file->close();
    }

private:
    DeviceFileApi &file() {
        // Made on first use and kept from then on. If the maker raises, m_file stays empty and the
        // next call tries again.
        if (!m_file)
            m_file = createDeviceFileLayer();
        return *m_file;
    }

    void writeLines(const QString &name, const QStringList &lines) {
        DeviceFileApi &f = file();
        // Opened for output; a failure in any of these calls goes up to the caller as kx::Error.
        f.open(name, true);
        for (const QString &l : lines)
            f.printLine(l);
        f.close();
    }

    std::unique_ptr<DeviceFileApi> m_file;
};

} // namespace

std::unique_ptr<GpibBackEnd> makeDeviceFileBackEnd(clsGPIBCore &core) {
    return std::make_unique<DeviceFileBackEnd>(core);
}

} // namespace kx::gpib
