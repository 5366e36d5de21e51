// The I2C master's panel worked as a user works it: the panel active, a click
// into a box or list, text typed or not, then a mouse click elsewhere. Leaving
// the recent-files list loads no file into the command list; leaving the box
// speed sets the speed, as "Set Speed" does; Enter in "Bytes to send" from the
// keyboard keeps the frame in the box's history.
#include "I2CPanelUser.h"

#include "SimRizIraBox.h"

using namespace kx::test;

namespace {

using I2CTypedThenClicked = I2CPanelUserTest;

} // namespace

// Two files saved from the File menu, the list showing the last path as its
// selection; then, over the first entry, a click into it, typed text or none,
// then "Data transfer": the frame goes out and the command list gets its
// lines only.
TEST_F(I2CTypedThenClicked, RecentFilesListThenDataTransferLoadsNoFile) {
    ASSERT_TRUE(hand::activate(panel()));
    const QStringList paths = saveTwoFiles();
    ASSERT_EQ(recent()->count(), 2);
    ASSERT_EQ(recent()->currentIndex(), 1);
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
