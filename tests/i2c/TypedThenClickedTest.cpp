// The I2C master's panel worked as a user works it: the panel active, a click
// into a box or list, text typed or not, then a mouse click elsewhere. Leaving
// the recent-files list loads no file into the command list; leaving the box
// speed sets the speed, as "Set Speed" does; Enter in "Bytes to send" from the
// keyboard keeps the frame in the box's history.
#include "I2CTestSupport.h"
#include "kxUserHand.h"

#include "SimRizIraBox.h"
#include "buses/cmdlist/CommandListModel.h"
#include "buses/i2c/frmI2C.h"
#include "kxControls.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

using namespace kx::test;

namespace {

class I2CTypedThenClicked : public I2CMasterTest {
protected:
    frmI2C *panel() const { return static_cast<frmI2C *>(master->F()); }
    template <typename T>
    T *ctl(const char *name, int index = -1) const {
        QObject *o = index < 0 ? panel()->findChild<QObject *>(QLatin1String(name))
                               : kx::ctrlArrayElement(panel(), QLatin1String(name), index);
        return qobject_cast<T *>(o);
    }
    QComboBox *recent() const { return ctl<QComboBox>("cmbFileSpec"); }
    QComboBox *frameBox() const { return ctl<QComboBox>("cmbPatternToSend"); }
    QPushButton *dataTransfer() const { return ctl<QPushButton>("cmdI2C", 8); }
    QStringList listLines() const { return panel()->commandList()->lines(); }
    void showPro() {
        ctl<QAction>("mnuGUI_Pro")->trigger();
        panel()->show();
    }
    static bool red(QWidget *w) { return w->palette().color(QPalette::Text) == QColor(0xFF0000); }
};

} // namespace

// Two files saved from the File menu, the list showing the last path with the
// first one as its entry; a click into it, typed text or none, then "Data
// transfer": the frame goes out and the command list gets its lines only.
TEST_F(I2CTypedThenClicked, RecentFilesListThenDataTransferLoadsNoFile) {
    showPro();
    ASSERT_TRUE(hand::activate(panel()));
    QStringList paths;
    for (const char *name : {"first", "second"}) {
        paths << tempPath(QStringLiteral("%1.log").arg(QLatin1String(name)));
        panel()->commandList()->clearList();
        panel()->commandList()->addToLog(QStringLiteral("T<:000001:C0 20 55:0 'line of the %1 file").arg(QLatin1String(name)));
        prompter.answerFile(paths.last());
        ctl<QAction>("mnuI2C_Save")->trigger();
        ASSERT_TRUE(QFile::exists(paths.last()));
    }
    ASSERT_EQ(recent()->count(), 2);
    ASSERT_EQ(recent()->currentIndex(), 0);
    ASSERT_EQ(recent()->currentText(), paths[1]);
    frameBox()->setEditText(QStringLiteral("C0 81"));
    ctl<QLineEdit>("txtBytesToRead")->setText(QStringLiteral("2"));

    const struct {
        const char *what;
        bool nothing;
        QString text;
    } cases[] = {
        {"nothing typed", true, QString()},
        {"an entry", false, paths[0]},
        {"an entry in other case", false, paths[0].toUpper()},
        {"no entry", false, tempPath("third.log")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        panel()->commandList()->clearList();
        log.clear();
        recent()->setCurrentIndex(0);
        recent()->setEditText(paths[1]);
        hand::typeInto(recent(), c.text, c.nothing);
        const QString shown = recent()->currentText();
        hand::click(dataTransfer());
        EXPECT_EQ(logWithTag("T<:"), QStringList({"T<:000000:C0 81:2 '"}));
        // The frame's lines, after a separator for the pause before it.
        QStringList lines = listLines();
        lines.removeIf([](const QString &l) { return l.startsWith(QLatin1String("==:")); });
        EXPECT_EQ(lines, QStringList({"T<:000000:C0 81:2 '", "R>:      :C1 00 00"}));
        EXPECT_EQ(recent()->currentText(), shown);
        EXPECT_EQ(recent()->currentIndex(), 0);
    }
}

// Enter typed on the keyboard in "Bytes to send" keeps the frame in the box's
// history and shows it black, as Enter in the box's own line does.
TEST_F(I2CTypedThenClicked, EnterFromTheKeyboardKeepsTheFrameInTheHistory) {
    showPro();
    ASSERT_TRUE(hand::activate(panel()));
    for (const char *frame : {"C0 81", "C0 82 01", "c0 81"}) {
        SCOPED_TRACE(frame);
        hand::typeInto(frameBox(), QLatin1String(frame));
        if (QByteArray(frame) == "C0 82 01") {
            EXPECT_TRUE(red(frameBox()));
        }
        hand::key(Qt::Key_Return);
        EXPECT_FALSE(red(frameBox()));
        EXPECT_EQ(frameBox()->currentText().compare(QLatin1String(frame), Qt::CaseInsensitive), 0);
    }
    ASSERT_EQ(frameBox()->count(), 2);
    EXPECT_EQ(frameBox()->itemText(0), "C0 81");
    EXPECT_EQ(frameBox()->itemText(1), "C0 82 01");
    // Backspace on an entry removes it and still edits the text.
    hand::pickWithMouse(frameBox(), 0);
    ASSERT_EQ(frameBox()->currentText(), "C0 81");
    hand::typeInto(frameBox(), QString(), true);
    hand::key(Qt::Key_End);
    hand::key(Qt::Key_Backspace);
    EXPECT_EQ(frameBox()->count(), 1);
    EXPECT_EQ(frameBox()->currentText(), "C0 8");
}

namespace {

class I2CBoxSpeedClicks : public I2CTypedThenClicked {
protected:
    std::unique_ptr<kx::sim::SimRizIraBox> box;
    void SetUp() override {
        box = std::make_unique<kx::sim::SimRizIraBox>();
        I2CTypedThenClicked::SetUp();
    }
    void TearDown() override {
        I2CTypedThenClicked::TearDown();
        box.reset();
    }
};

} // namespace

// The box speed typed, then a click into another box or on "Data transfer":
// leaving the box sets the speed before the frame goes out.
TEST_F(I2CBoxSpeedClicks, LeavingTheSpeedBoxSetsTheSpeed) {
    master->I2Ctarget(i2ctarget_USBHID);
    showPro();
    ASSERT_TRUE(hand::activate(panel()));
    auto *speed = ctl<QLineEdit>("txtUSBI2CSpeed");
    ASSERT_TRUE(speed->isVisible());
    ASSERT_EQ(box->i2cSpeed(), 10000u);
    frameBox()->setEditText(QStringLiteral("C0 81"));

    hand::typeInto(speed, QStringLiteral("20000"));
    EXPECT_EQ(box->i2cSpeed(), 10000u);
    hand::click(ctl<QLineEdit>("txtBytesToRead"));
    EXPECT_EQ(box->i2cSpeed(), 20000u);

    hand::typeInto(speed, QStringLiteral("50000"));
    box->clearRecords();
    hand::click(dataTransfer());
    EXPECT_EQ(box->i2cSpeed(), 50000u);
    EXPECT_EQ(logWithTag("T<:").size(), 1);
    EXPECT_EQ(master->CurrentTarget(), i2ctarget_USBHID);
}
