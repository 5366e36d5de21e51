// The wheel in the I2C master panel's lists that the user works with, as users
// have it: focused by a click, the recent files load the file turned to, the
// port list opens and keeps the port turned to, the baud-rate list sets the
// rate; the command list scrolls. The turns are sent to the widget under the
// pointer.
#include "I2CPanelListsRig.h"
#include "kxFocusByClick.h"
#include "kxWheel.h"

#include "core/services/kxPanelSettings.h"


using namespace kx::test;

namespace {

class WheelInFocusedI2CPanelLists : public I2CPanelListsRig {};

} // namespace

TEST_F(WheelInFocusedI2CPanelLists, TheRecentFilesLoadTheFileTurnedTo) {
    listThreeFiles();
    QComboBox *recent = list("cmbFileSpec");
    ASSERT_NO_FATAL_FAILURE(focusByClick(recent));
    turnWheel(recent, 1);
    EXPECT_EQ(recent->currentIndex(), 2);
    EXPECT_TRUE(commands().join('\n').contains("'file 2")) << commands().join('|').toStdString();
    turnWheel(recent, -1);
    EXPECT_EQ(recent->currentIndex(), 1);
    EXPECT_TRUE(commands().join('\n').contains("'file 1")) << commands().join('|').toStdString();
}

TEST_F(WheelInFocusedI2CPanelLists, ThePortListOpensAndKeepsThePortTurnedTo) {
    QComboBox *port = list("cmbPort");
    ASSERT_EQ(port->currentText(), "None");
    ASSERT_NO_FATAL_FAILURE(focusByClick(port));
    turnWheel(port, 1);
    EXPECT_EQ(port->currentText(), "COM1");
    EXPECT_TRUE(portOpen());
    EXPECT_EQ(kx::keptChoice(port), "COM1");
    turnWheel(port, -1);
    EXPECT_EQ(port->currentText(), "None");
    EXPECT_FALSE(portOpen());
    EXPECT_EQ(kx::keptChoice(port), "None");
}

TEST_F(WheelInFocusedI2CPanelLists, TheBaudRateListSetsTheRateTurnedTo) {
    QComboBox *baud = list("cmbBaudrate");
    QComboBox *serial = serialBaudList();
    ASSERT_TRUE(serial);
    ASSERT_EQ(baud->currentText(), "19200");
    ASSERT_NO_FATAL_FAILURE(focusByClick(baud));
    for (const auto &[notches, rate] : {std::pair{1, "28800"}, {-1, "19200"}, {-1, "14400"}}) {
        turnWheel(baud, notches);
        EXPECT_EQ(baud->currentText(), rate);
        EXPECT_EQ(serial->currentIndex(), baud->currentIndex()) << rate;
    }
}

TEST_F(WheelInFocusedI2CPanelLists, TheCommandListScrollsUnderTheWheel) {
    expectTheCommandListScrolls([](QWidget *w, int notches) { turnWheel(w, notches); });
}
