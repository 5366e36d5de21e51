// The wheel over the I2C master panel's lists, turned as the window system
// turns it, the panel active and the user working in another control: the
// recent files load nothing into the command list, the port list opens and
// keeps no port, the baud-rate list sets no rate. Focused by a click, each
// list takes the turn as its pick. The command list scrolls under the wheel.
#include "I2CTestSupport.h"
#include "kxWheelOverLists.h"

#include "PtyPeer.h"
#include "buses/cmdlist/CommandListModel.h"
#include "buses/i2c/frmI2C.h"
#include "clsCOMport.h"
#include "core/services/kxPanelSettings.h"
#include "kxTestFiles.h"

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>

using namespace kx::test;

namespace {

class WheelOverI2CPanelLists : public I2CMasterTest {
protected:
    kx::sim::PtyPeer peer;  // COM1: a pick of it opens it
    std::unique_ptr<clsCOMport> com;

    void SetUp() override {
        I2CMasterTest::SetUp();
        ASSERT_TRUE(peer.isOpen());
        peer.mapToPort(1);
        com = std::make_unique<clsCOMport>();
        com->Init(comPort_COM1, nullptr);
        master->COMPort(com.get());
        panel()->show();
        QApplication::processEvents();
    }
    void TearDown() override {
        master.reset();
        com.reset();
        I2CMasterTest::TearDown();
    }

    frmI2C *panel() const { return static_cast<frmI2C *>(master->F()); }
    template <typename T>
    T *ctl(const char *name) const {
        return panel()->findChild<T *>(QLatin1String(name));
    }
    QComboBox *list(const char *name) const { return ctl<QComboBox>(name); }
    // The control the user works in: the command list.
    QWidget *commandList() const { return ctl<QWidget>("lstCmd"); }
    QStringList commands() const { return panel()->commandList()->lines(); }
    bool portOpen() const { return com->MSComm().value<QObject *>()->property("PortOpen").toBool(); }
    // The serial panel's baud rate list, which the master's rate is set in.
    QComboBox *serialBaudList() const { return com->GetCtrl(QStringLiteral("cmbBaud")).value<QComboBox *>(); }

    // Three saved command files in the recent list, the middle one its entry:
    // a turn either way would load a file.
    void listThreeFiles() {
        for (int i = 0; i < 3; ++i) {
            panel()->commandList()->addToLog(QStringLiteral("T<:000001:C0 20 %1:0 'file %1").arg(i));
            prompter.answerFile(tempPath(QStringLiteral("recent%1.log").arg(i)));
            ctl<QAction>("mnuI2C_Save")->trigger();
        }
        ASSERT_EQ(list("cmbFileSpec")->count(), 3);
        list("cmbFileSpec")->setCurrentIndex(1);
        panel()->commandList()->clearList();
        prompter.clear();
    }
};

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
    turnWheelOver(recent, 1);
    EXPECT_EQ(recent->currentIndex(), 2);
    EXPECT_TRUE(commands().join('\n').contains("'file 2")) << commands().join('|').toStdString();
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

TEST_F(WheelOverI2CPanelLists, ThePortListFocusedByAClickOpensTheNextPort) {
    QComboBox *port = list("cmbPort");
    ASSERT_NO_FATAL_FAILURE(focusByClick(port));
    turnWheelOver(port, 1);
    EXPECT_EQ(port->currentText(), "COM1");
    EXPECT_TRUE(portOpen());
    EXPECT_EQ(kx::keptChoice(port), "COM1");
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

    ASSERT_NO_FATAL_FAILURE(focusByClick(baud));
    turnWheelOver(baud, 1);
    EXPECT_EQ(baud->currentText(), "28800");
    EXPECT_EQ(serial->currentIndex(), baud->currentIndex());
}

TEST_F(WheelOverI2CPanelLists, TheCommandListScrollsUnderTheWheel) {
    for (int i = 0; i < 300; ++i)
        panel()->commandList()->addToLog(QStringLiteral("T<:000001:C0 20 55:0 'line %1").arg(i));
    auto *view = qobject_cast<QAbstractItemView *>(commandList());
    ASSERT_TRUE(view);
    // The lines reach the view in batches.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->model()->rowCount() == 300; }));
    ASSERT_NO_FATAL_FAILURE(workIn(list("cmbPatternToSend")->lineEdit()));
    view->verticalScrollBar()->setValue(0);
    turnWheelOver(view->viewport(), 2);
    EXPECT_GT(view->verticalScrollBar()->value(), 0);
}
