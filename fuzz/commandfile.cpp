// Commander command and log files: both dialects' readers and writers over
// the bytes, the player's line parsing of what they read (with the checksum
// mode a replayed LIN frame goes out in), and the I2C
// commander's log half loading the bytes as a file and replaying them (the
// replay is stopped after a moment: a file may hold a block that repeats for
// ever).
// Seeds: fuzz/seeds/commandfile
// Grow: fuzz/seeds/commandfile/blanks.I2C 32101 lines
// MaxLen: 40960
#include "kxFuzz.h"

#include "CommandFiles.h"
#include "CommandLogTools.h"
#include "M801LinFrames.h"
#include "kxError.h"

#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QTimer>
#include <QWidget>

namespace {

using kxgui::CommanderDialect;
using kxgui::CommandLogPlayer;

class QuietHost : public CommandLogPlayer::Host {
public:
    void sendLoggedFrame(const QString &, int, const QString &, bool) override {}
    bool dummyFrames() const override { return m_dummies; }
    void setDummyFrames(bool on) override { m_dummies = on; }
    void addAssignedId(const kxgui::AssignedIdLine &) override {}

private:
    bool m_dummies = true;
};

struct LogHalf {
    QWidget form;
    QGroupBox *frame = new QGroupBox(&form);
    QuietHost host;
    kxgui::CommandLogTools tools{CommanderDialect::I2C, &form, host};
    QTimer stop;
    LogHalf() {
        tools.build(frame);
        stop.setSingleShot(true);
        QObject::connect(&stop, &QTimer::timeout, [this] { tools.player().stopEvent(); });
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString text = kx::fuzz::text(data, size);
    for (CommanderDialect d : {CommanderDialect::I2C, CommanderDialect::LIN}) {
        const QStringList lines = kxgui::cmdfile::readText(d, text);
        for (const QString &line : lines) {
            try {
                const CommandLogPlayer::Parsed p = CommandLogPlayer::parse(d, line, false);
                (void)kxgui::m801lin::replayChecksumMode(kxgui::cmdfile::field(p.text, 3), p.recorded);
                // The player reads only "Lid" lines as ids; on any other line the
                // reader's refusal would cost an exception per line.
                if (kxgui::CommandLogModel::startsWith(p.text, QLatin1StringView("Lid")))
                    (void)CommandLogPlayer::parseLid(p.text, p.description);
            } catch (const kx::Error &) {
                // Numbers beyond their type end a replay with a message.
            }
        }
        (void)kxgui::cmdfile::readText(d, kxgui::cmdfile::fileText(d, lines, true, QStringLiteral("d")));
    }

    static LogHalf *half = new LogHalf;
    half->tools.resetLog();
    const QString path = kx::fuzz::inputFile(data, size, QStringLiteral("input.I2C"));
    half->tools.LoadLogFile(path);
    half->tools.model().setCursor(0);
    half->stop.start(5);
    half->tools.player().runEvent();
    half->stop.stop();
    // A log past its line guard keeps its lines in a file of the program's
    // folder first: those files go again, so a long run does not fill the disk.
    QDir folder = QFileInfo(path).dir();
    for (const QString &f : folder.entryList({QStringLiteral("*CommandLog_D*.log")}, QDir::Files))
        folder.remove(f);
    kx::fuzz::resetPrompter();
    return 0;
}
