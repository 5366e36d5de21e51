// The wheel over the LIN master panel's lists, turned as the window system
// turns it, the panel active (Pro) and the user working in another control:
// the recent files load nothing into the command list, the port list leaves
// the open port as it is, the bytes-to-send list keeps its frame. Focused by a
// click, each list takes the turn as its pick.
#include "LinTestSupport.h"
#include "QtPrinters.h"
#include "kxWheelOverLists.h"

#include "buses/cmdlist/CommandListModel.h"
#include "core/services/kxPanelSettings.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>

namespace {

using namespace kx::test;

class WheelOverLinPanelLists : public LinSlaveTest {
protected:
    void SetUp() override {
        startOnSlave();
        panel().mnuMode_Pro->trigger();
        panel().show();
        processEvents();
        slave->clearRecords();
    }
    QWidget *commandView() const { return lin->F()->findChild<QWidget *>(QStringLiteral("lstLiNCmd")); }
    bool portOpen() { return panel().findChild<QObject *>(QStringLiteral("MSComm"))->property("PortOpen").toBool(); }
};

} // namespace

TEST_F(WheelOverLinPanelLists, TheRecentFilesLoadNothingUnlessTheUserWorksWithThem) {
    frmLIN &p = panel();
    for (int i = 0; i < 3; ++i) {
        p.commandList().addToLog(QStringLiteral("T<:000010:3C 01 0%1'file %1").arg(i));
        prompter.answerFile(tempPath(QStringLiteral("recent%1.log").arg(i)));
        p.findChild<QAction *>(QStringLiteral("mnuLiN_Save"))->trigger();
    }
    QComboBox *recent = p.cmbFileSpec;
    ASSERT_EQ(recent->count(), 3);
    recent->setCurrentIndex(1);
    p.commandList().clearList();
    prompter.clear();
    ASSERT_NO_FATAL_FAILURE(workIn(commandView()));
    expectTurnsPassOver(recent, commandView(), [&] {
        EXPECT_EQ(p.commandList().lines(), QStringList());
        EXPECT_TRUE(prompter.asked().isEmpty());
    });

    ASSERT_NO_FATAL_FAILURE(focusByClick(recent));
    turnWheelOver(recent, 1);
    EXPECT_EQ(recent->currentIndex(), 2);
    EXPECT_TRUE(p.commandList().lines().join('\n').contains("'file 2"));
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
    turnWheelOver(p.cmbPort, -1);
    EXPECT_EQ(p.cmbPort->currentText(), "None");
    EXPECT_FALSE(portOpen());
    EXPECT_EQ(kx::keptChoice(p.cmbPort), "None");
}

// The bytes to send are made a text list before the panel holds them.
TEST_F(WheelOverLinPanelLists, TheBytesToSendKeepTheirFrameUnlessTheUserWorksWithThem) {
    frmLIN &p = panel();
    QComboBox *frames = p.cmbPatternToSend;
    frames->addItems({"3C 01 02", "3C 03 04"});
    frames->setCurrentIndex(1);
    ASSERT_NO_FATAL_FAILURE(workIn(commandView()));
    expectTurnsPassOver(frames, commandView(), [&] { EXPECT_TRUE(slave->received().isEmpty()); });

    ASSERT_NO_FATAL_FAILURE(focusByClick(frames));
    turnWheelOver(frames, 1);
    EXPECT_EQ(frames->currentText(), "3C 03 04");
}
