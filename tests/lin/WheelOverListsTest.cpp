// The wheel over the LIN master panel's lists, turned as the window system
// turns it, the panel active (Pro) and the user working in another control:
// the recent files load nothing into the command list, the port list leaves
// the open port as it is, the bytes-to-send list keeps its frame. Focused by a
// click, each list takes the turn as its pick.
#include "LinPanelListsRig.h"
#include "QtPrinters.h"
#include "kxWheelOverLists.h"

namespace {

using namespace kx::test;

class WheelOverLinPanelLists : public LinPanelListsRig {};

void windowSystemTurn(QWidget *w, int notches) { turnWheelOver(w, notches); }

} // namespace

TEST_F(WheelOverLinPanelLists, TheRecentFilesLoadNothingUnlessTheUserWorksWithThem) {
    frmLIN &p = panel();
    ASSERT_NO_FATAL_FAILURE(listThreeFiles());
    ASSERT_NO_FATAL_FAILURE(workIn(commandView()));
    expectTurnsPassOver(p.cmbFileSpec, commandView(), [&] {
        EXPECT_EQ(p.commandList().lines(), QStringList());
        EXPECT_TRUE(prompter.asked().isEmpty());
    });

    ASSERT_NO_FATAL_FAILURE(focusByClick(p.cmbFileSpec));
    expectTheRecentFilesLoadTheFileTurnedTo(windowSystemTurn);
}

// COM1, the slave's port, is open: a turn either way would pick another.
TEST_F(WheelOverLinPanelLists, ThePortListKeepsTheOpenPortUnlessTheUserWorksWithIt) {
    frmLIN &p = panel();
    ASSERT_EQ(p.cmbPort->currentText(), "COM1");
    ASSERT_TRUE(portOpen());
    const QString kept = kx::keptChoice(p.cmbPort);
    ASSERT_NO_FATAL_FAILURE(workIn(commandView()));
    expectTurnsPassOver(p.cmbPort, commandView(), [&] {
        EXPECT_TRUE(portOpen());
        EXPECT_EQ(kx::keptChoice(p.cmbPort), kept);
    });

    ASSERT_NO_FATAL_FAILURE(focusByClick(p.cmbPort));
    expectThePortListOpensThePortTurnedTo(windowSystemTurn);
}

// The bytes to send are made a text list before the panel holds them.
TEST_F(WheelOverLinPanelLists, TheBytesToSendKeepTheirFrameUnlessTheUserWorksWithThem) {
    QComboBox *frames = panel().cmbPatternToSend;
    listThreeFrames();
    ASSERT_NO_FATAL_FAILURE(workIn(commandView()));
    expectTurnsPassOver(frames, commandView(), [&] { EXPECT_TRUE(slave->received().isEmpty()); });

    ASSERT_NO_FATAL_FAILURE(focusByClick(frames));
    expectTheBytesToSendShowTheFrameTurnedTo(windowSystemTurn);
}
