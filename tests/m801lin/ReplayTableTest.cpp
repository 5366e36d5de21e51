// Every line that the LIN master and the LIN commander write for a frame
// replays in the master panel's sequencer ("Send Check Sum" clear: the bytes
// as they stand) and in the commander's player: the replay sends again the
// bytes the line records, on the same path, and the master records the same
// frame again. Lines are made by the program itself, against the simulated
// chip over the pseudo-terminal and the simulated interface box.
#include "LinTestSupport.h"
#include "M801LinTestSupport.h"

#include "CommandLogTools.h"
#include "FrameLog.h"
#include "RunHaltCtrl.h"
#include "SimRizIraBox.h"
#include "Sim5180xChip.h"
#include "buses/cmdlist/CommandListModel.h"
#include "clsLIN.h"

#include <QPushButton>
#include <QToolButton>
#include <cctype>
#include <ostream>
#include <tuple>

using kx::sim::Sim5180xChip;

namespace {

enum class Writer { Panel, Commander };
enum class Path { Serial, Box };
enum class Replayer { PanelSequencer, CommanderPlayer };
// The lines go to the replayer as they stand in the writer's list, or through
// a log file the writer saved and the replayer loaded.
enum class Carried { InTheList, ThroughItsFile };

struct Row {
    const char *name;
    Writer writer;
    Path path;
    bool chip;          // the chip on the bus (else no slave answers)
    const char *frame;  // typed into the panel's "Bytes to send", parity and checksum calculated
    int button;         // the commander's command
    int before = 0;     // a command given before, its lines not replayed
};

void PrintTo(const Row &r, std::ostream *os) { *os << r.name; }

const Row kRows[] = {
    {"panel master frame", Writer::Panel, Path::Serial, true, "3C 80 85 8A", 0},
    {"panel master frame, commas", Writer::Panel, Path::Serial, true, "3C,80,85,8A", 0},
    {"panel header", Writer::Panel, Path::Serial, true, "3D", 0},
    {"panel master frame, no slave", Writer::Panel, Path::Serial, false, "3C 80 85 8A", 0},
    {"panel header, no slave", Writer::Panel, Path::Serial, false, "3D", 0},
    {"panel master frame through the box", Writer::Panel, Path::Box, false, "3C 80 85 8A", 0},
    {"panel header through the box", Writer::Panel, Path::Box, false, "3D", 0},
    {"commander SetPosition", Writer::Commander, Path::Serial, true, nullptr, 139},
    {"commander HardStop on its assigned identifier", Writer::Commander, Path::Serial, true, nullptr, 133, 145},
    {"commander GetFullStatus", Writer::Commander, Path::Serial, true, nullptr, 129},
    {"commander GetFullStatus, no slave", Writer::Commander, Path::Serial, false, nullptr, 129},
    {"commander AssignId", Writer::Commander, Path::Serial, true, nullptr, 145},
    {"commander SetPosition through the box", Writer::Commander, Path::Box, false, nullptr, 139},
    {"commander HardStop on its identifier through the box", Writer::Commander, Path::Box, false, nullptr, 133, 145},
    {"commander GetFullStatus through the box", Writer::Commander, Path::Box, false, nullptr, 129},
};

// Field 3 of the "T<:" lines: the bytes as they went out.
QStringList sentFrames(const QStringList &lines) {
    QStringList out;
    for (const QString &l : lines)
        if (l.startsWith(FrameLog::kTagTransmit))
            out << FrameLog::field(FrameLog::beforeDescription(l), 3);
    return out;
}

using Case = std::tuple<Row, Replayer, Carried>;

class LinReplayTable : public LinSlaveTest,
                       public kx::test::LinWindowAccess,
                       public ::testing::WithParamInterface<Case> {
protected:
    std::unique_ptr<kx::sim::SimRizIraBox> box;
    std::unique_ptr<kxgui::frmM801LiNCommands> window;
    std::unique_ptr<Sim5180xChip> chip;

    kxgui::frmM801LiNCommands &win() const override { return *window; }

    void SetUp() override {
        box = std::make_unique<kx::sim::SimRizIraBox>();
        startOnSlave();
        lin->setFrameTimeout(kRoomyFrameTimeoutMs);
        window = std::make_unique<kxgui::frmM801LiNCommands>();
        window->Init(lin.get(), nullptr, nullptr, nullptr);
        window->show();
        QApplication::processEvents();
        chip = std::make_unique<Sim5180xChip>(Sim5180xChip::ZEPH51803, 0x0A);
        chip->attach(*slave);
        click(radio("optZEPH51803"));
        ctl<QComboBox>("cmbLiNAdr")->setCurrentIndex(0x0A);
        panel().mnuMode_Pro->trigger();  // the manual frames are Pro controls
        panel().chk7DRequests->setChecked(false);
    }
    void TearDown() override {
        window.reset();
        chip.reset();
        LinSlaveTest::TearDown();
        box.reset();
    }

    void usePath(Path p) {
        if (p == Path::Box) {
            lin->LinTarget(lintarget_USBhid);
            ASSERT_EQ(lin->LinTargetCurrent(), lintarget_USBhid);
            panel().chkSendDummyFrames->setChecked(false);
        }
    }
    void clearRecords() {
        events.clear();
        prompter.clear();
        slave->clearRecords();
        box->clearRecords();
    }
    // Each frame the slave saw: identifier and what followed.
    QStringList busFrames() const {
        QStringList out;
        for (const auto &f : slave->frames())
            out << QStringLiteral("%1: %2").arg(f.pid, 2, 16, QLatin1Char('0')).arg(QLatin1String(f.data.toHex(' ')));
        return out;
    }

    // The lines the writer's list holds after one action.
    QStringList record(const Row &r) {
        if (r.before) {
            click(button(r.before));
            idle(30);
        }
        panel().commandList().clear();
        win().logModel().setLines({});
        clearRecords();
        if (r.writer == Writer::Panel) {
            panel().chkParity->setChecked(true);
            panel().chkSum->setChecked(true);
            panel().cmbPatternToSend->setEditText(QLatin1String(r.frame));
            panel().cmdLIN->click();
            idle(30);
            return panel().commandList().lines();
        }
        click(button(r.button));
        idle(30);
        return win().logModel().lines();
    }
    // The writer's list saved whole as a log file, by the writer.
    QString save(Writer w) {
        QString path = tempPath(w == Writer::Panel ? "panel.log" : "commander.log");
        if (w == Writer::Panel)
            EXPECT_TRUE(panel().commandList().saveFile(path, false));
        else
            EXPECT_TRUE(win().logTools().SaveLogFile(path, false));
        return path;
    }

    // Replays the lines, or the file when one is given.
    void replay(const QStringList &lines, Replayer r, const QString &file) {
        clearRecords();
        if (r == Replayer::PanelSequencer) {
            panel().chkSum->setChecked(false);
            panel().commandList().clear();
            if (file.isEmpty()) {
                for (const QString &l : lines)
                    panel().commandList().addToLog(l);
            } else {
                EXPECT_TRUE(panel().commandList().loadFile(file));
            }
            panel().commandList().setCurrentLine(0);
            emit panel().cmdCtrlRun->Run();
        } else {
            win().logModel().setLines(lines);
            if (!file.isEmpty()) {
                win().logModel().setLines({});
                win().logTools().LoadLogFile(file);
            }
            win().logModel().selectLine(0);
            processEvents();
            click(ctl<QToolButton>("cmdRun"));
        }
        idle(30);
    }
};

} // namespace

TEST_P(LinReplayTable, TheLinesReplayTheFramesTheyRecord) {
    const auto &[row, replayer, carried] = GetParam();
    ASSERT_NO_FATAL_FAILURE(usePath(row.path));
    if (!row.chip)
        chip.reset();
    const QStringList recorded = record(row);
    ASSERT_TRUE(prompter.asked().isEmpty()) << prompter.msgBoxTexts().join('|').toStdString();
    const QStringList frames = sentFrames(recorded);
    ASSERT_FALSE(frames.isEmpty()) << recorded.join('\n').toStdString();
    const QStringList onTheBus = busFrames();

    replay(recorded, replayer, carried == Carried::ThroughItsFile ? save(row.writer) : QString());
    EXPECT_TRUE(prompter.asked().isEmpty()) << prompter.msgBoxTexts().join('|').toStdString();
    EXPECT_EQ(sentFrames(events), frames) << recorded.join('\n').toStdString();
    if (row.path == Path::Serial) {
        EXPECT_EQ(busFrames(), onTheBus);
    }
}

// Every line kind that the master (typed into its panel) and the commander
// (its buttons) write, on the serial and the box path, each replayed by both,
// from the list and through the writer's log file.
INSTANTIATE_TEST_SUITE_P(, LinReplayTable,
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
