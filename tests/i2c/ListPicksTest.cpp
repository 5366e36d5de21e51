// What users have of the I2C master panel's lists: a click on an entry of the
// open drop-down, the arrow keys and Enter. The recent-files list loads the
// file picked into the command list; "Bytes to send" shows the frame picked,
// which "Data transfer" sends.
#include "I2CPanelUser.h"

#include <functional>

using namespace kx::test;

namespace {

using I2CListPicks = I2CPanelUserTest;

using hand::Way;

} // namespace

TEST_F(I2CListPicks, ARecentFilePickedOrEnteredLoads) {
    ASSERT_TRUE(hand::activate(panel()));
    const QStringList paths = saveTwoFiles();
    ASSERT_EQ(recent()->count(), 2);
    const Way ways[] = {
        {"a click on the second entry", [&] { hand::pickWithMouse(recent(), 1); }, 1},
        {"a click on the first entry", [&] { hand::pickWithMouse(recent(), 0); }, 0},
        {"the down arrow from the first", [&] {
             recent()->setCurrentIndex(0);
             hand::pickWithArrow(recent(), Qt::Key_Down);
         }, 1},
        {"the up arrow from the second", [&] {
             recent()->setCurrentIndex(1);
             hand::pickWithArrow(recent(), Qt::Key_Up);
         }, 0},
        {"the first path and Enter", [&] {
             recent()->setCurrentIndex(1);
             hand::typeEnter(recent(), paths[0]);
         }, 0},
        {"the second path in capitals and Enter", [&] {
             recent()->setCurrentIndex(0);
             hand::typeEnter(recent(), paths[1].toUpper());
         }, 1},
    };
    for (const Way &w : ways) {
        SCOPED_TRACE(w.what);
        panel()->commandList()->clearList();
        w.act();
        EXPECT_FALSE(listLines().filter(QStringLiteral("line of the %1 file").arg(w.value == 0 ? "first" : "second")).isEmpty())
            << panel()->commandList()->lines().join('\n').toStdString();
        EXPECT_EQ(recent()->currentText(), paths[w.value]);
    }
}

TEST_F(I2CListPicks, AFramePickedFromTheHistoryIsSent) {
    ASSERT_TRUE(hand::activate(panel()));
    for (const char *frame : {"C0 81", "C0 82", "C0 83"})
        frameBox()->addItem(QLatin1String(frame));
    ctl<QLineEdit>("txtBytesToRead")->setText(QStringLiteral("1"));
    const Way ways[] = {
        {"a click on the second entry", [&] { hand::pickWithMouse(frameBox(), 1); }, 1},
        {"the down arrow", [&] { hand::pickWithArrow(frameBox(), Qt::Key_Down); }, 2},
        {"the up arrow", [&] { hand::pickWithArrow(frameBox(), Qt::Key_Up); }, 1},
        {"a click on the first entry", [&] { hand::pickWithMouse(frameBox(), 0); }, 0},
    };
    for (const Way &w : ways) {
        SCOPED_TRACE(w.what);
        w.act();
        EXPECT_EQ(frameBox()->currentText(), frameBox()->itemText(w.value));
        log.clear();
        hand::click(ctl<QPushButton>("cmdI2C", 8));
        EXPECT_EQ(logWithTag("T<:"), QStringList({QStringLiteral("T<:000000:%1:1 '").arg(frameBox()->itemText(w.value))}));
    }
}

// A recent file's path typed and the drop-down opened to look, then closed
// with Escape: no file is loaded and the list keeps its entries and the text.
// The path of the entry that is not the current one comes first: the first
// opening of a drop-down is where the look was taken for a pick.
TEST_F(I2CListPicks, ARecentFileTypedAndTheDropDownOpenedToLookLoadsNothing) {
    ASSERT_TRUE(hand::activate(panel()));
    const QStringList paths = saveTwoFiles();
    ASSERT_EQ(recent()->count(), 2);
    ASSERT_EQ(recent()->currentIndex(), 1);  // the file saved last is the selection
    for (const QString &typed : {paths[1], paths[0], paths[1].toUpper()}) {
        SCOPED_TRACE(typed.toStdString());
        panel()->commandList()->clearList();
        hand::typeInto(recent(), typed);
        const int entry = recent()->currentIndex();
        hand::openWithArrow(recent());
        ASSERT_TRUE(recent()->view()->isVisible());
        hand::keyToTheWindow(recent(), Qt::Key_Escape);
        EXPECT_FALSE(recent()->view()->isVisible());
        hand::activeAgainAfterTheDropDown(recent());
        EXPECT_TRUE(listLines().isEmpty()) << listLines().join('\n').toStdString();
        EXPECT_EQ(recent()->count(), 2);
        EXPECT_EQ(recent()->currentIndex(), entry);
        EXPECT_EQ(recent()->currentText(), typed);
    }
}
