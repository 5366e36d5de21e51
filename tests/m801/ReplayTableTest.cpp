// Every line that the I2C master and the I2C commander write for a frame
// replays in the master panel's sequencer and in the commander's player: the
// replay sends again the bytes the line records, on the same path to a slave in
// the same state, and the master records the same frame again. A byte that was
// not acknowledged carries the master's "!" in the line; the mark is no part
// of the byte. Lines are made by the program itself, against the simulated chip
// and interface box, not typed here.
#include "M801TestSupport.h"

#include "FrameLog.h"
#include "SimRizIraBox.h"
#include "SimVoradIradiriServer.h"
#include "buses/cmdlist/CommandListModel.h"
#include "buses/cmdlist/CommandListSequencer.h"
#include "buses/i2c/frmI2C.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <cctype>
#include <ostream>
#include <tuple>

using namespace kx::test;

namespace {

enum class Writer { Panel, Commander };
enum class Path { Serial, Box, BoxServer };
// The chip acknowledges every byte; is not there (nothing is acknowledged);
// acknowledges its address but no byte after it.
enum class Slave { Acknowledges, Absent, RefusesData };
enum class Replayer { PanelSequencer, CommanderPlayer };
// The lines go to the replayer as they stand in the writer's list, or through
// a log file the writer saved and the replayer loaded.
enum class Carried { InTheList, ThroughItsFile };

struct Row {
    const char *name;
    Writer writer;
    Path path;
    Slave slave;
    const char *frame;  // typed into the panel's "Bytes to send"
    int toRead;         // typed into its "Bytes to read"
    int button;         // the commander's command
};

void PrintTo(const Row &r, std::ostream *os) { *os << r.name; }

const Row kRows[] = {
    {"panel write", Writer::Panel, Path::Serial, Slave::Acknowledges, "C0 85", 0, 0},
    {"panel write, address not acknowledged", Writer::Panel, Path::Serial, Slave::Absent, "C2 10", 0, 0},
    {"panel write, data not acknowledged", Writer::Panel, Path::Serial, Slave::RefusesData, "C0 85 10", 0, 0},
    {"panel read", Writer::Panel, Path::Serial, Slave::Acknowledges, "C0 81", 8, 0},
    {"panel read, address not acknowledged", Writer::Panel, Path::Serial, Slave::Absent, "C0 81", 8, 0},
    {"panel read, data not acknowledged", Writer::Panel, Path::Serial, Slave::RefusesData, "C0 81", 8, 0},
    {"panel read without data", Writer::Panel, Path::Serial, Slave::Acknowledges, "C0", 2, 0},
    {"panel write through the box", Writer::Panel, Path::Box, Slave::Acknowledges, "C0 85", 0, 0},
    {"panel read through the box", Writer::Panel, Path::Box, Slave::Acknowledges, "C0 81", 8, 0},
    {"commander HardStop", Writer::Commander, Path::Serial, Slave::Acknowledges, nullptr, 0, 133},
    {"commander HardStop, chip absent", Writer::Commander, Path::Serial, Slave::Absent, nullptr, 0, 133},
    {"commander HardStop, data not acknowledged", Writer::Commander, Path::Serial, Slave::RefusesData, nullptr, 0,
     133},
    {"commander GetFullStatus", Writer::Commander, Path::Serial, Slave::Acknowledges, nullptr, 0, 129},
    {"commander GetFullStatus, chip absent", Writer::Commander, Path::Serial, Slave::Absent, nullptr, 0, 129},
    {"commander HardStop through the box", Writer::Commander, Path::Box, Slave::Acknowledges, nullptr, 0, 133},
    {"commander GetFullStatus through the box", Writer::Commander, Path::Box, Slave::Acknowledges, nullptr, 0, 129},
    // The commander's own sent line for a full status the box read itself.
    {"commander GetFullStatus2 by the box's server", Writer::Commander, Path::BoxServer, Slave::Acknowledges, nullptr,
     0, 252},
};

const char *replayerName(Replayer r) {
    return r == Replayer::PanelSequencer ? "the panel's sequencer" : "the commander's player";
}

// Fields 3 and 4 of the "T<:" lines: the frame and the bytes to read.
QStringList sentFrames(const QStringList &lines) {
    QStringList out;
    for (const QString &l : lines)
        if (l.startsWith(FrameLog::kTagTransmit)) {
            const QString fields = FrameLog::beforeDescription(l);
            out << FrameLog::field(fields, 3) + QLatin1Char('|') + FrameLog::field(fields, 4);
        }
    return out;
}

class ReplayTableTest : public M801Test {
public:
    std::unique_ptr<kx::sim::SimRizIraBox> box;
    bool refuseAfterAddress = false;

    void SetUp() override {
        box = std::make_unique<kx::sim::SimRizIraBox>();
        M801Test::SetUp();
        // The chip takes its address, then turns every byte down.
        QObject::connect(master.get(), &clsI2C::I2CEnd, [this] {
            if (refuseAfterAddress) {
                refuseAfterAddress = false;
                chip->slave().setAcknowledge(false);
            }
        });
    }
    void TearDown() override {
        M801Test::TearDown();
        kx::sim::SimVoradIradiriServer::uninstall();
        box.reset();
    }

    frmI2C &panelForm() const { return *static_cast<frmI2C *>(master->F()); }
    kx::CommandListModel &panelList() const { return *panelForm().commandList(); }
    // "Data transfer".
    QPushButton *transferButton() const {
        return qobject_cast<QPushButton *>(kx::ctrlArrayElement(&panelForm(), "cmdI2C", 8));
    }

    void usePath(Path p) {
        if (p == Path::Box) {
            master->I2Ctarget(i2ctarget_USBHID);
            ASSERT_EQ(master->CurrentTarget(), i2ctarget_USBHID);
        } else if (p == Path::BoxServer) {
            kx::sim::SimVoradIradiriServer::install();
            master->I2Ctarget(i2ctarget_USBrudedu);
            ASSERT_NE(kx::sim::SimVoradIradiriServer::last(), nullptr);
            // The box's set-up stopped at its I2C speed: the commander reads
            // its full status through the box's own command.
            kx::sim::SimVoradIradiriServer::last()->throwFrom("Rizira_Set_I2C_Speed", 5);
            master->setOutputViaUSB(true);
            ASSERT_TRUE(master->OutputViaUSB());
        }
    }
    void arm(Slave s) {
        chip->slave().setAcknowledge(s != Slave::Absent);
        refuseAfterAddress = s == Slave::RefusesData;
    }
    void clearRecords() {
        log.clear();
        prompter.clear();
        chip->slave().clearTrace();
        box->clearRecords();
    }
    // What the master put on the serial bus and how the chip answered, the
    // bytes it read aside.
    QStringList busTrace() const {
        QStringList out;
        for (const QString &t : chip->slave().trace())
            if (!t.startsWith(QLatin1String("R:")))
                out << t;
        return out;
    }

    // The box's transmit and receive reports: the frames it was given.
    QList<QByteArray> frameReports() const {
        QList<QByteArray> out;
        for (const QByteArray &r : box->written())
            if (r.size() > 2 && quint8(r.at(1)) == 0x5A && (r.at(2) == 0x10 || r.at(2) == 0x11))
                out << r;
        return out;
    }

    // The lines the writer's list holds after one action.
    QStringList record(const Row &r) {
        panelList().clear();
        logModel().setLines({});
        clearRecords();
        arm(r.slave);
        if (r.writer == Writer::Panel) {
            auto *frame = panelForm().findChild<QComboBox *>("cmbPatternToSend");
            frame->setEditText(QLatin1String(r.frame));
            panelForm().findChild<QLineEdit *>("txtBytesToRead")->setText(QString::number(r.toRead));
            transferButton()->click();
            return panelList().lines();
        }
        clickCommand(r.button);
        return logModel().lines();
    }
    // The writer's list saved whole as a log file, by the writer.
    QString save(Writer w) {
        QString path = tempPath(w == Writer::Panel ? "panel.log" : "commander.log");
        if (w == Writer::Panel)
            EXPECT_TRUE(panelList().saveFile(path, false));
        else
            EXPECT_TRUE(logTools().SaveLogFile(path, false));
        return path;
    }

    // Replays the lines, or the file when one is given.
    void replay(const QStringList &lines, Slave s, Replayer r, const QString &file = QString()) {
        clearRecords();
        if (r == Replayer::PanelSequencer) {
            panelList().clear();
            if (file.isEmpty()) {
                for (const QString &l : lines)
                    panelList().addToLog(l);
            } else {
                EXPECT_TRUE(panelList().loadFile(file));
            }
            panelList().setCurrentLine(0);
            arm(s);
            panelForm().sequencer()->runCommandList();
        } else {
            if (file.isEmpty()) {
                setLog(lines, 0);
            } else {
                setLog({}, 0);
                logTools().LoadLogFile(file);
                logModel().selectLine(0);
                processEvents();
            }
            arm(s);
            click(runButton("cmdRun"));
        }
        processEvents();
    }
};

} // namespace

using Case = std::tuple<Row, Replayer, Carried>;
class ReplayTable : public ReplayTableTest, public ::testing::WithParamInterface<Case> {};

TEST_P(ReplayTable, TheLineReplaysTheFrameItRecords) {
    const auto &[row, replayer, carried] = GetParam();
    ASSERT_NO_FATAL_FAILURE(usePath(row.path));
    const QStringList recorded = record(row);
    ASSERT_TRUE(prompter.asked().isEmpty()) << prompter.msgBoxTexts().join('|').toStdString();
    const QStringList frames = sentFrames(recorded);
    ASSERT_EQ(frames.size(), 1) << recorded.join('\n').toStdString();
    // The row is the line kind it names: "!" after each byte not acknowledged.
    const QStringList bytes = frames[0].section(QLatin1Char('|'), 0, 0).split(QLatin1Char(' '));
    ASSERT_EQ(bytes.first().endsWith(QLatin1Char('!')), row.slave == Slave::Absent) << frames[0].toStdString();
    ASSERT_EQ(bytes.last().endsWith(QLatin1Char('!')), row.slave != Slave::Acknowledges && bytes.size() > 1)
        << frames[0].toStdString();
    const QStringList trace = busTrace();
    const QList<QByteArray> reports = frameReports();

    replay(recorded, row.slave, replayer, carried == Carried::ThroughItsFile ? save(row.writer) : QString());
    EXPECT_TRUE(prompter.asked().isEmpty()) << prompter.msgBoxTexts().join('|').toStdString();
    // The master sent the same frame again and recorded it as before, "!"
    // where the chip again did not acknowledge.
    EXPECT_EQ(sentFrames(log), frames) << recorded.join('\n').toStdString();
    if (row.path == Path::Serial) {
        EXPECT_EQ(busTrace(), trace);
    } else if (row.path == Path::Box) {
        EXPECT_EQ(frameReports(), reports);
    }
}

// Every line kind that the master (typed into its panel) and the commander
// (its buttons) write, on the serial and the box path, each replayed by both,
// from the list and through the writer's log file.
INSTANTIATE_TEST_SUITE_P(, ReplayTable,
                         ::testing::Combine(::testing::ValuesIn(kRows),
                                            ::testing::Values(Replayer::PanelSequencer, Replayer::CommanderPlayer),
                                            ::testing::Values(Carried::InTheList, Carried::ThroughItsFile)),
                         [](const ::testing::TestParamInfo<Case> &i) {
                             std::string name;
                             for (const char *c = std::get<0>(i.param).name; *c; ++c)
                                 if (std::isalnum(static_cast<unsigned char>(*c)))
                                     name += *c;
                             name += std::get<1>(i.param) == Replayer::PanelSequencer ? "_BySequencer" : "_ByPlayer";
                             return name + (std::get<2>(i.param) == Carried::ThroughItsFile ? "_FromItsFile" : "");
                         });

// The mark is the master's own, directly after a byte and only once; a
// recorded frame holding anything else stays refused with one message, and
// a frame typed into the panel stays as strict as it was: no "!", no radix.
TEST_F(ReplayTableTest, OnlyTheMastersOwnMarkIsTakenFromALine) {
    const char *refusedLines[] = {
        "T<:000000:C0 85!!:0 'twice",   "T<:000000:C0 85 !:0 'apart", "T<:000000:C0 !85:0 'before",
        "T<:000000:ZZ! 85:0 'no byte", "T<:000000:C0 0x55:0 'radix", "T<:000000:C0 85!h:0 'inside",
    };
    for (const char *line : refusedLines) {
        for (Replayer replayer : {Replayer::PanelSequencer, Replayer::CommanderPlayer}) {
            SCOPED_TRACE(std::string(line) + ", replayed by " + replayerName(replayer));
            replay({QLatin1String(line)}, Slave::Acknowledges, replayer);
            ASSERT_EQ(prompter.msgBoxTexts().size(), 1) << prompter.msgBoxTexts().join('|').toStdString();
            EXPECT_TRUE(prompter.msgBoxTexts()[0].startsWith("ParseByteFromHexStream: Incorrect data: "))
                << prompter.msgBoxTexts()[0].toStdString();
            EXPECT_TRUE(chip->slave().trace().isEmpty()) << chip->slave().trace().join(' ').toStdString();
            EXPECT_TRUE(sentFrames(log).isEmpty());
        }
    }

    for (const char *typed : {"C0 85!", "C2! 10!", "C0 0x55"}) {
        SCOPED_TRACE(typed);
        clearRecords();
        panelForm().findChild<QComboBox *>("cmbPatternToSend")->setEditText(QLatin1String(typed));
        panelForm().findChild<QLineEdit *>("txtBytesToRead")->setText("0");
        transferButton()->click();
        ASSERT_EQ(prompter.msgBoxTexts().size(), 1) << prompter.msgBoxTexts().join('|').toStdString();
        EXPECT_TRUE(prompter.msgBoxTexts()[0].startsWith("ParseByteFromHexStream: Incorrect data: "));
        EXPECT_TRUE(chip->slave().trace().isEmpty());
        EXPECT_TRUE(sentFrames(log).isEmpty());
    }
}
