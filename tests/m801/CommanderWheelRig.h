#pragma once
// Both commanders with lists to turn the wheel over: the recent files with
// three files to load, the command panel's lists scrolled into view.
#include "CommandFiles.h"
#include "CommandLogTools.h"
#include "CommanderRig.h"
#include "kxFocusByClick.h"
#include "kxTextFile.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QScrollBar>
#include <algorithm>
#include <functional>

namespace kx::test {

class CommanderWheelRig : public CommanderRigTest {
public:
    // A turn of the wheel over a widget: notches down (> 0) or up.
    using Turn = std::function<void(QWidget *, int)>;

    static constexpr Commander kBoth[] = {Commander::I2C, Commander::LIN};
    static const char *nameOf(Commander c) { return c == Commander::LIN ? "LIN" : "I2C"; }

    // The lists of the command panel: address, OTP, assigned-id and ROM-pointer
    // lists of both commanders.
    struct PanelList {
        Commander commander;
        const char *name;
        int index;
    };
    static constexpr PanelList kPanelLists[] = {
        {Commander::I2C, "cmbI2CAdr", -1},   {Commander::I2C, "cmbOTPAdr", 138},  {Commander::I2C, "cmbOTPAdr", 144},
        {Commander::LIN, "cmbLiNAdr", -1},   {Commander::LIN, "cmbLiNAdrSec", 3}, {Commander::LIN, "cmbOTPAdr", 138},
        {Commander::LIN, "cmbAssignId", 2},  {Commander::LIN, "cmbROMPointer", 4},
    };
    static std::string caseName(const PanelList &c) {
        return QStringLiteral("%1 %2(%3)").arg(nameOf(c.commander), c.name).arg(c.index).toStdString();
    }

    QComboBox *recentFiles() const { return win().logTools().recentFiles(); }
    // A box beside the recent files that the user types into.
    QLineEdit *repeatBox() const { return ctl<QLineEdit>("txtRepeat"); }

    // The commander started with a line of the user's in its log and three
    // command files in its recent list, the middle one its entry: a turn
    // either way would load a file, whose line ends in "'x".
    void startWithThreeRecentFiles(Commander c) {
        start(c);
        const kxgui::CommanderDialect dialect = isLin() ? kxgui::CommanderDialect::LIN : kxgui::CommanderDialect::I2C;
        const QString frame = isLin() ? "T<:000000:3C 80 81 80 FF FF FF FF FF 6F'x" : "T<:000012:C0 81:8 'x";
        for (int i = 0; i < 3; ++i) {
            const QString path = tempPath(QStringLiteral("recent%1.%2").arg(i).arg(isLin() ? "lin" : "I2C"));
            ASSERT_TRUE(kx::writeAnsiFileAtomic(path, kxgui::cmdfile::fileText(dialect, {frame}, false, "d")).ok);
            win().logTools().AddRecentFile(path);
        }
        recentFiles()->setCurrentIndex(1);
        ASSERT_EQ(recentFiles()->count(), 3);
        win().logModel().setLines({"M :the user's own line"});
    }

    // The recent files, set up as above and focused: each turn loads the file
    // of the entry turned to into the log.
    void expectTheRecentFilesLoadTheFileTurnedTo(const Turn &turn) {
        for (const int notches : {1, -1}) {
            const qsizetype lines = logLines().size();
            turn(recentFiles(), notches);
            EXPECT_EQ(recentFiles()->currentIndex(), notches > 0 ? 2 : 1);
            EXPECT_GT(logLines().size(), lines);
            EXPECT_TRUE(logLines().constLast().endsWith("'x")) << logLines().join('|').toStdString();
        }
    }

    // The command panel scrolled to show `list` in the middle of its view, as
    // far as it scrolls, with room for a notch either way.
    void scrollToShow(QComboBox *list) {
        QScrollBar *s = win().scrollBar();
        QWidget *panel = win().commandPanel();
        const int middle = list->mapTo(panel, list->rect().center()).y() - panel->parentWidget()->height() / 2;
        const int notch = 3 * s->singleStep();
        ASSERT_GT(s->maximum(), 2 * notch);
        s->setValue(std::clamp(kx::pixelsToTwips(middle), notch, s->maximum() - notch));
        QApplication::processEvents();
    }

    // The log list of each commander, with more lines than it shows, scrolls
    // under a turn of the wheel while the user works in another box.
    void expectTheLogListScrolls(const Turn &turn) {
        for (const Commander c : kBoth) {
            SCOPED_TRACE(nameOf(c));
            start(c);
            QStringList lines;
            for (int i = 0; i < 200; ++i)
                lines << QStringLiteral("M :line %1").arg(i);
            win().logModel().setLines(lines);
            QApplication::processEvents();
            QAbstractItemView *log = win().logView();
            ASSERT_NO_FATAL_FAILURE(workIn(repeatBox()));
            log->verticalScrollBar()->setValue(0);
            turn(log->viewport(), 2);
            EXPECT_GT(log->verticalScrollBar()->value(), 0);
            EXPECT_TRUE(repeatBox()->hasFocus());
            TearDown();
        }
    }
};

} // namespace kx::test
