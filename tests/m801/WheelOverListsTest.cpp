// The wheel over the lists of both commanders, turned as the window system
// turns it, the window active: over a list the user is not working with it
// picks nothing (the recent files load nothing into the log) and the lists of
// the command panel hand it to the panel, which scrolls; a list focused by a
// click takes it as its pick. The log list scrolls under it.
#include "CommandFiles.h"
#include "CommandLogTools.h"
#include "CommanderRig.h"
#include "kxTextFile.h"
#include "kxWheelOverLists.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QScrollBar>
#include <algorithm>

using namespace kx::test;
using kxgui::CommanderDialect;

namespace {

const CommanderRigTest::Commander kBoth[] = {CommanderRigTest::Commander::I2C, CommanderRigTest::Commander::LIN};

const char *nameOf(CommanderRigTest::Commander c) { return c == CommanderRigTest::Commander::LIN ? "LIN" : "I2C"; }

class WheelOverCommanderLists : public CommanderRigTest {
public:
    QComboBox *recentFiles() const { return win().logTools().recentFiles(); }
    // A box beside the recent files that the user types into.
    QLineEdit *repeatBox() const { return ctl<QLineEdit>("txtRepeat"); }

    // Three command files in the recent list, the middle one its entry: a
    // turn either way would load a file.
    void listThreeFiles() {
        const CommanderDialect dialect = isLin() ? CommanderDialect::LIN : CommanderDialect::I2C;
        const QString frame = isLin() ? "T<:000000:3C 80 81 80 FF FF FF FF FF 6F'x" : "T<:000012:C0 81:8 'x";
        for (int i = 0; i < 3; ++i) {
            const QString path = tempPath(QStringLiteral("recent%1.%2").arg(i).arg(isLin() ? "lin" : "I2C"));
            ASSERT_TRUE(kx::writeAnsiFileAtomic(path, kxgui::cmdfile::fileText(dialect, {frame}, false, "d")).ok);
            win().logTools().AddRecentFile(path);
        }
        recentFiles()->setCurrentIndex(1);
        ASSERT_EQ(recentFiles()->count(), 3);
    }

    // The command panel scrolled to show `list` in the middle of its view, as
    // far as it scrolls.
    void scrollToShow(QComboBox *list) {
        QScrollBar *s = win().scrollBar();
        QWidget *panel = win().commandPanel();
        const int middle = list->mapTo(panel, list->rect().center()).y() - panel->parentWidget()->height() / 2;
        // Room for a notch either way.
        const int notch = 3 * s->singleStep();
        ASSERT_GT(s->maximum(), 2 * notch);
        s->setValue(std::clamp(kx::pixelsToTwips(middle), notch, s->maximum() - notch));
        QApplication::processEvents();
    }
};

} // namespace

TEST_F(WheelOverCommanderLists, TheRecentFilesLoadNothingUnlessTheUserWorksWithThem) {
    for (const Commander c : kBoth) {
        SCOPED_TRACE(nameOf(c));
        start(c);
        listThreeFiles();
        win().logModel().setLines({"M :the user's own line"});
        const QStringList log = logLines();
        ASSERT_NO_FATAL_FAILURE(workIn(repeatBox()));
        expectTurnsPassOver(recentFiles(), repeatBox(), [&] {
            EXPECT_EQ(logLines(), log);
            EXPECT_EQ(prompter.asked().size(), 0u);
        });

        // Focused by a click: the turn picks the next file and loads it.
        ASSERT_NO_FATAL_FAILURE(focusByClick(recentFiles()));
        turnWheelOver(recentFiles(), 1);
        EXPECT_EQ(recentFiles()->currentIndex(), 2);
        EXPECT_GT(logLines().size(), log.size());
        EXPECT_TRUE(logLines().join('\n').contains("'x")) << logLines().join('|').toStdString();
        TearDown();
    }
}

// The address, OTP, assigned-id and ROM-pointer lists of the command panel:
// the turn scrolls the panel, as over its background, and leaves the list.
TEST_F(WheelOverCommanderLists, ThePanelsListsHandTheTurnToThePanel) {
    const struct {
        Commander commander;
        const char *list;
        int index;
    } cases[] = {
        {Commander::I2C, "cmbI2CAdr", -1},      {Commander::I2C, "cmbOTPAdr", 138},
        {Commander::I2C, "cmbOTPAdr", 144},     {Commander::LIN, "cmbLiNAdr", -1},
        {Commander::LIN, "cmbLiNAdrSec", 3},    {Commander::LIN, "cmbOTPAdr", 138},
        {Commander::LIN, "cmbAssignId", 2},     {Commander::LIN, "cmbROMPointer", 4},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2(%3)").arg(nameOf(c.commander), c.list).arg(c.index).toStdString());
        start(c.commander);
        win().resize(win().width(), win().height() / 2);
        QApplication::processEvents();
        auto *list = ctl<QComboBox>(c.list, c.index);
        ASSERT_TRUE(list);
        ASSERT_NO_FATAL_FAILURE(workIn(repeatBox()));
        ASSERT_NO_FATAL_FAILURE(scrollToShow(list));
        QScrollBar *s = win().scrollBar();
        const int at = s->value();
        expectUnderThePointer(list);
        const int entry = list->currentIndex();
        const QString text = list->currentText();
        turnWheelOver(list, 1);
        EXPECT_GT(s->value(), at);
        EXPECT_EQ(win().commandPanel()->y(), -kx::twipsToPixels(s->value()));
        turnWheelOver(list, -1);
        EXPECT_EQ(s->value(), at);
        EXPECT_EQ(list->currentIndex(), entry);
        EXPECT_EQ(list->currentText(), text);
        EXPECT_TRUE(repeatBox()->hasFocus());

        // Focused by a click: the list takes the turn, the panel stays.
        ASSERT_NO_FATAL_FAILURE(focusByClick(list));
        turnWheelOver(list, entry + 1 < list->count() ? 1 : -1);
        EXPECT_NE(list->currentIndex(), entry);
        EXPECT_EQ(s->value(), at);
        TearDown();
    }
}

TEST_F(WheelOverCommanderLists, TheLogListScrollsUnderTheWheel) {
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
        turnWheelOver(log->viewport(), 2);
        EXPECT_GT(log->verticalScrollBar()->value(), 0);
        EXPECT_TRUE(repeatBox()->hasFocus());
        TearDown();
    }
}
