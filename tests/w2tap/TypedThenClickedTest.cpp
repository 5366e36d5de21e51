// The W2TAP window worked as a user works it: the window active, the address,
// the data or the number of bytes typed without Enter, then a click on the
// command or into the next box. Leaving each box runs its own action (the
// address and the data are parsed, the length is checked and taken), so the
// command sends what the boxes show.
#include "W2TapTestSupport.h"
#include "kxUserHand.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <functional>

using namespace kx;
using namespace kx::test;

namespace {

class W2TapTypedThenClicked : public W2TapFacadeTest {
protected:
    void SetUp() override {
        W2TapFacadeTest::SetUp();
        w().show();
    }
    QLineEdit *box(const char *name) { return ctl<QLineEdit>(name); }
    QComboBox *length() { return ctl<QComboBox>("cboLength"); }
    QPushButton *button(const char *name) { return ctl<QPushButton>(name); }
};

} // namespace

TEST_F(W2TapTypedThenClicked, AnAddressTypedThenAddressWriteSendsIt) {
    ASSERT_TRUE(hand::activate(&w()));
    const struct {
        const char *typed;
        const char *sent;
    } cases[] = {{"3f", "AW 3F"}, {"2h", "AW 02"}, {"zz", "AW 02"}, {"A", "AW 0A"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        target.clearRecord();
        hand::typeInto(box("txtAddr"), QLatin1String(c.typed));
        hand::click(button("cmdAddrWrite"));
        EXPECT_EQ(target.frameTexts(), QStringList({QLatin1String(c.sent)}));
        EXPECT_EQ(box("txtAddr")->text(), QLatin1String(c.sent).mid(3));
    }
}

TEST_F(W2TapTypedThenClicked, LengthAndDataTypedThenDataWriteSendsThem) {
    ASSERT_TRUE(hand::activate(&w()));
    const struct {
        const char *length;
        const char *data;
        int bytes;
        const char *sent;
    } cases[] = {
        {"2", "11 22", 2, "DW[0] 11 22"},        // an entry of the list
        {"3", "0a 0b 0c", 3, "DW[0] 0A 0B 0C"},  // another entry
        {"5", "1 2 3 4 5", 5, "DW[0] 01 02 03 04 05"},  // no entry
        {"35", "7 8", 2, "DW[0] 07 08"},  // more room than bytes: the length is cut by the data
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.length) + " bytes, data " + c.data);
        hand::typeInto(length(), QLatin1String(c.length));
        hand::typeInto(box("txtData"), QLatin1String(c.data));
        EXPECT_EQ(w().transferLength(), QByteArray(c.length).toInt());
        if (c.bytes < QByteArray(c.length).toInt()) {
            // Not all the bytes are defined: cut the number of bytes first.
            hand::typeInto(length(), QString::number(c.bytes));
        }
        target.clearRecord();
        target.setDataBytes(c.bytes);
        hand::click(button("cmdDataWrite"));
        ASSERT_EQ(target.frameTexts().size(), 1) << w().status().toStdString();
        EXPECT_TRUE(target.frameTexts().first().startsWith(QLatin1String(c.sent)))
            << target.frameTexts().first().toStdString();
        EXPECT_EQ(w().transferLength(), c.bytes);
        EXPECT_EQ(length()->currentText(), QString::number(c.bytes));
    }
}

// The number of bytes picked from the list, with the mouse or the arrow keys,
// or an entry typed with Enter, is the transfer length.
TEST_F(W2TapTypedThenClicked, ALengthPickedOrEnteredIsTaken) {
    ASSERT_TRUE(hand::activate(&w()));
    const hand::Way ways[] = {
        {"a click on 35", [&] { hand::pickWithMouse(length(), length()->findText("35")); }, 35},
        {"the down arrow", [&] { hand::pickWithArrow(length(), Qt::Key_Down); }, 8192},
        {"a click on 2", [&] { hand::pickWithMouse(length(), length()->findText("2")); }, 2},
        {"the up arrow", [&] { hand::pickWithArrow(length(), Qt::Key_Up); }, 1},
        {"4 and Enter", [&] { hand::typeEnter(length(), "4"); }, 4},
    };
    for (const auto &way : ways) {
        SCOPED_TRACE(way.what);
        way.act();
        EXPECT_EQ(w().transferLength(), way.value);
        EXPECT_EQ(length()->currentText(), QString::number(way.value));
    }
}
