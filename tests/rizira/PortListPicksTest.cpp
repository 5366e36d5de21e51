// The interface box's set-up window worked as a user works it: the window
// active, the port list picked with the mouse or the arrow keys, or a port
// typed with Enter, opens or closes the box; a port typed and left for another
// window opens nothing.
#include "RizIraFixture.h"
#include "kxControls.h"
#include "kxCtrlProps.h"
#include "kxUserHand.h"

#include <QComboBox>
#include <functional>

namespace kx::test {
namespace {

class PortListPicks : public RizIraSetupWindowTest {
protected:
    QComboBox *port() const { return form->findChild<QComboBox *>(QStringLiteral("cmbSetRizIraPort")); }
    bool open() const { return form->findChild<QWidget *>(QStringLiteral("frmGetStatusRizIra"))->isEnabled(); }
};

} // namespace

TEST_F(PortListPicks, APortPickedOrEnteredOpensOrClosesTheBox) {
    ASSERT_TRUE(hand::activate(form));
    ASSERT_FALSE(open());
    const struct {
        const char *what;
        std::function<void()> act;
        bool open;
    } ways[] = {
        {"a click on USB", [&] { hand::pickWithMouse(port(), 1); }, true},
        {"the up arrow", [&] { hand::pickWithArrow(port(), Qt::Key_Up); }, false},
        {"the down arrow", [&] { hand::pickWithArrow(port(), Qt::Key_Down); }, true},
        {"a click on None", [&] { hand::pickWithMouse(port(), 0); }, false},
        {"USB and Enter", [&] { hand::typeEnter(port(), "USB"); }, true},
        {"None and Enter", [&] { hand::typeEnter(port(), "None"); }, false},
        {"usb and Enter", [&] { hand::typeEnter(port(), "usb"); }, true},
    };
    for (const auto &w : ways) {
        SCOPED_TRACE(w.what);
        w.act();
        EXPECT_EQ(open(), w.open);
        EXPECT_EQ(port()->currentText(), w.open ? "USB" : "None");
    }
}

TEST_F(PortListPicks, APortTypedAndLeftOpensNothing) {
    QWidget other;
    other.resize(200, 100);
    for (const char *typed : {"USB", "usb"}) {
        SCOPED_TRACE(typed);
        ASSERT_TRUE(hand::activate(form));
        hand::typeInto(port(), QLatin1String(typed));
        // The user goes to another window: the only other controls here
        // wait for an open box.
        ASSERT_TRUE(hand::activate(&other));
        EXPECT_FALSE(open());
        EXPECT_EQ(port()->currentIndex(), 0);
        EXPECT_FALSE(UsbHid::HookedWindow());
    }
}

// The port list holds "None" and "USB" whatever is entered in it: a port in
// other letters or a text of no port and Enter add no entry and open nothing
// new, and the arrow keys go on stepping between the two. "USB" typed, the
// drop-down opened to look and closed with Escape opens nothing.
TEST_F(PortListPicks, ThePortListKeepsItsTwoEntries) {
    ASSERT_TRUE(hand::activate(form));
    const QStringList two{QStringLiteral("None"), QStringLiteral("USB")};
    const struct {
        const char *typed;
        bool open;
    } entered[] = {{"xyz", false}, {"NONE", false}, {"USB ", false}, {"", false}, {"usb", true}, {"COM1", true}};
    for (const auto &e : entered) {
        SCOPED_TRACE(e.typed);
        hand::typeEnter(port(), QLatin1String(e.typed));
        EXPECT_EQ(open(), e.open);
        EXPECT_EQ(kx::listCount(port()), 2);
        EXPECT_EQ(port()->itemText(0) + '|' + port()->itemText(1), two.join('|'));
    }
    hand::key(Qt::Key_Up);
    EXPECT_FALSE(open());
    EXPECT_EQ(port()->currentText(), "None");
    hand::key(Qt::Key_Down);
    EXPECT_TRUE(open());
    hand::key(Qt::Key_Up);
    ASSERT_FALSE(open());

    hand::typeInto(port(), QStringLiteral("USB"));
    hand::openWithArrow(port());
    ASSERT_TRUE(port()->view()->isVisible());
    hand::keyToTheWindow(port(), Qt::Key_Escape);
    EXPECT_FALSE(port()->view()->isVisible());
    hand::activeAgainAfterTheDropDown(port());
    EXPECT_FALSE(open());
    EXPECT_EQ(port()->currentIndex(), 0);
    EXPECT_EQ(port()->currentText(), "USB");
    EXPECT_EQ(kx::listCount(port()), 2);
}

} // namespace kx::test
