// The wheel over the I2C master panel's lists, turned as the window system
// turns it, the panel active and the user working in another control: the
// recent files load nothing into the command list, the port list opens and
// keeps no port, the baud-rate list sets no rate. Focused by a click or Tab,
// each list takes the turn as its pick. The command list scrolls under the
// wheel.
#include "I2CPanelListsRig.h"
#include "kxWheelOverLists.h"

#include "core/services/kxPanelSettings.h"
#include "kxTestFiles.h"

#include <QSignalSpy>

using namespace kx::test;

namespace {

class WheelOverI2CPanelLists : public I2CPanelListsRig {};

void windowSystemTurn(QWidget *w, int notches) { turnWheelOver(w, notches); }

} // namespace

TEST_F(WheelOverI2CPanelLists, TheRecentFilesLoadNothingUnlessTheUserWorksWithThem) {
    listThreeFiles();
    QComboBox *recent = list("cmbFileSpec");
    ASSERT_NO_FATAL_FAILURE(workIn(commandList()));
    expectTurnsPassOver(recent, commandList(), [&] {
        EXPECT_EQ(commands(), QStringList());
        EXPECT_TRUE(prompter.asked().isEmpty());
    });

    ASSERT_NO_FATAL_FAILURE(focusByClick(recent));
    expectTheRecentFilesLoadTheFileTurnedTo(windowSystemTurn);
}

// The box shows "None", the port that is open; a pick of COM1 would open it
// and keep it in the panel's settings file, for the next start to open.
TEST_F(WheelOverI2CPanelLists, ThePortListOpensAndKeepsNothingUnlessTheUserWorksWithIt) {
    QComboBox *port = list("cmbPort");
    ASSERT_EQ(port->currentText(), "None");
    const QString kept = kx::keptChoice(port);
    ASSERT_NO_FATAL_FAILURE(workIn(commandList()));
    expectTurnsPassOver(port, commandList(), [&] {
        EXPECT_FALSE(portOpen());
        EXPECT_EQ(kx::keptChoice(port), kept);
        EXPECT_TRUE(prompter.asked().isEmpty()) << prompter.msgBoxTexts().join('|').toStdString();
    });
    master->Hide();  // writes the settings file
    const QStringList inFile = settingsBlock(tempPath(".frmI2C_default.kxC"), "cmbPort");
    EXPECT_TRUE(inFile.contains("Text=\"None\"")) << inFile.join('|').toStdString();
}

TEST_F(WheelOverI2CPanelLists, ThePortListFocusedByAClickOpensThePortTurnedTo) {
    ASSERT_NO_FATAL_FAILURE(focusByClick(list("cmbPort")));
    expectThePortListOpensThePortTurnedTo(windowSystemTurn);
}

TEST_F(WheelOverI2CPanelLists, TheBaudRateListSetsNoRateUnlessTheUserWorksWithIt) {
    QComboBox *baud = list("cmbBaudrate");
    QComboBox *serial = serialBaudList();
    ASSERT_TRUE(serial);
    QSignalSpy rates(serial, &QComboBox::currentIndexChanged);
    const int rate = serial->currentIndex();
    ASSERT_NO_FATAL_FAILURE(workIn(commandList()));
    expectTurnsPassOver(baud, commandList(), [&] {
        EXPECT_EQ(rates.count(), 0);
        EXPECT_EQ(serial->currentIndex(), rate);
    });

    ASSERT_NO_FATAL_FAILURE(focusByTab(baud));
    expectTheBaudRateListSetsTheRateTurnedTo(windowSystemTurn);
}

TEST_F(WheelOverI2CPanelLists, TheCommandListScrollsUnderTheWheel) {
    expectTheCommandListScrolls(windowSystemTurn);
}
