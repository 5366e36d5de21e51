// Both commanders worked as a user works them: the window active, a click into
// a list's edit line, text typed or not, then a mouse click on a command, so
// the focus leaves the list as a user's click takes it away. Leaving a list
// picks nothing: the recent-files list loads no file into the command log, and
// the OTP commands send what their boxes say they send (the LIN commander the
// address box's own text, the I2C commander the list's text, with the box red
// while it shows another address).
#include "CommanderListsRig.h"

using namespace kx::test;

namespace {

class TypedThenClicked : public CommanderListsTest {
public:
    // A line a file brought: its own line or the header of a file.
    bool fromAFile() const { return logHas(QStringLiteral(" file")); }
};

struct Typed {
    const char *what;
    bool nothing;  // only a click into the edit line
    QString text;
};

} // namespace

// The recent-files list, then a command: the command log gets the command's
// lines and no line of any file, the list keeps what it shows and its entry.
TEST_F(TypedThenClicked, RecentFilesListThenACommandLoadsNoFile) {
    for (Commander c : {Commander::I2C, Commander::LIN}) {
        start(c);
        SCOPED_TRACE(isLin() ? "LIN commander" : "I2C commander");
        ASSERT_TRUE(hand::activate(window.get()));
        const QStringList paths = saveTwoFiles();
        ASSERT_EQ(recent()->count(), 2);
        ASSERT_EQ(recent()->currentIndex(), 1);  // the file saved last is the selection
        ASSERT_EQ(recent()->currentText(), paths[1]);
        const int command = isLin() ? 145 : 129;  // "91" AssignId, "81" GetFullStatus

        // What the command alone adds and sends (once the first frame's
        // separator after the pause is written).
        press(command);
        win().logModel().setLines({"the user's line"});
        prompter.clear();
        const QStringList sentAlone = press(command);
        const QStringList loggedAlone = logLines();
        ASSERT_FALSE(sentAlone.isEmpty());
        ASSERT_GT(loggedAlone.size(), 1);

        const Typed cases[] = {
            {"nothing typed", true, QString()},
            {"an entry", false, paths[0]},
            {"an entry in other case", false, paths[0].toUpper()},
            {"the other entry", false, paths[1]},
            {"no entry", false, tempPath("third.log")},
        };
        for (const Typed &t : cases) {
            SCOPED_TRACE(t.what);
            win().logModel().setLines({"the user's line"});
            recent()->setCurrentIndex(0);
            recent()->setEditText(paths[1]);
            hand::typeInto(recent(), t.text, t.nothing);
            ASSERT_TRUE(recent()->hasFocus()) << hand::focusName().toStdString();
            const QString shown = recent()->currentText();
            EXPECT_EQ(press(command), sentAlone);
            EXPECT_FALSE(recent()->hasFocus());
            EXPECT_FALSE(fromAFile()) << logLines().join('\n').toStdString();
            EXPECT_EQ(logLines().size(), loggedAlone.size()) << logLines().join('\n').toStdString() << "\n----\n" << loggedAlone.join('\n').toStdString();
            EXPECT_EQ(recent()->currentText(), shown);
            EXPECT_EQ(recent()->currentIndex(), 0);
            EXPECT_EQ(prompter.count(kx::sim::ScriptedPrompter::Asked::MsgBox), 0) << prompter.msgBoxTexts().join('|').toStdString();
        }
        TearDown();
    }
}

namespace {

struct OtpCase {
    const char *typed;
    bool intoList;  // else into the address box
    bool nothing;
};

const OtpCase kOtpCases[] = {
    {"", true, true},     {"5", true, false},   {"8", true, false},  {"9", true, false},
    {"10", true, false},  {"x", true, false},   {"05", true, false}, {"7", false, false},
    {"9", false, false},  {"x", false, false},
};

// The OTP address that went out in a click, among the frames each address
// sends when it is committed: -1 when the click sent nothing.
class OtpClicks : public TypedThenClicked {
public:
    QMap<int, QStringList> byAddress;

    void learnAddresses(int command, int cells) {
        byAddress.clear();
        for (int a = 0; a < cells; ++a) {
            typeEnter(otpBox(command), QStringLiteral("0%1").arg(a));
            byAddress.insert(a, press(command));
            EXPECT_FALSE(byAddress[a].isEmpty()) << a;
        }
    }
    int addressSent(const QStringList &frames) const {
        if (frames.isEmpty())
            return -1;
        for (auto it = byAddress.cbegin(); it != byAddress.cend(); ++it)
            if (it.value() == frames)
                return it.key();
        ADD_FAILURE() << "frames of no OTP address: " << frames.join(" | ").toStdString();
        return -2;
    }
    // The user picks entry 3 (the box shows "03" in black), then clicks into
    // the list or the box and types.
    void pickThreeThenType(int command, const OtpCase &c) {
        hand::pickWithMouse(otpList(command), 3);
        ASSERT_EQ(otpBox(command)->text(), "03");
        ASSERT_FALSE(red(otpBox(command)));
        if (c.intoList)
            hand::typeInto(otpList(command), QLatin1String(c.typed), c.nothing);
        else
            hand::typeInto(otpBox(command), QLatin1String(c.typed));
        prompter.clear();
    }
    static int numberIn(const QLineEdit *box) {
        bool ok = false;
        const int n = box->text().trimmed().toInt(&ok, 16);
        return ok ? n : -3;
    }
};

} // namespace

// LIN commander: the commands send the address box's text. Whatever is typed
// into the list, the click sends the box's address and the box is black; a
// text typed into the box goes out as it stands, or the click refuses it and
// the box is red. Both boxes, chips with 8 and 10 cells.
TEST_F(OtpClicks, LinCommandsSendTheBoxAndItsColourSaysSo) {
    start(Commander::LIN);
    ASSERT_TRUE(hand::activate(window.get()));
    for (const char *chip : {"optZEPH51803", "optZEPH51807"}) {
        click(radio(chip));
        const int cells = QLatin1String(chip) == QLatin1String("optZEPH51807") ? 10 : 8;
        ASSERT_EQ(otpList(138)->count(), cells);
        for (int command : {138, 144}) {
            SCOPED_TRACE(std::string(chip) + " box " + std::to_string(command));
            learnAddresses(command, cells);
            for (const OtpCase &c : kOtpCases) {
                SCOPED_TRACE(std::string(c.intoList ? "list" : "box") + " \"" + c.typed + "\"");
                const QString listBefore = QStringLiteral("3");
                ASSERT_NO_FATAL_FAILURE(pickThreeThenType(command, c));
                const int sent = addressSent(press(command));
                if (c.intoList) {
                    // Leaving the list applied nothing: the box's address went out.
                    EXPECT_EQ(otpBox(command)->text(), "03");
                    EXPECT_EQ(sent, 3);
                    EXPECT_EQ(otpList(command)->currentText(), c.nothing ? listBefore : QLatin1String(c.typed));
                } else {
                    const int typed = QString::fromLatin1(c.typed).toInt(nullptr, 16);
                    const bool offered = QByteArray(c.typed) != "x" && typed < cells;
                    EXPECT_EQ(sent, offered ? typed : -1);
                }
                EXPECT_EQ(red(otpBox(command)), sent != numberIn(otpBox(command)))
                    << "box \"" << otpBox(command)->text().toStdString() << "\", sent " << sent;
            }
        }
    }
}

// I2C commander: the commands send the list's text. The same clicks send what
// the list shows, or nothing for a text that names no cell, and the box beside
// it is red exactly while it names another address than the one sent.
TEST_F(OtpClicks, I2CCommandsSendTheListAndTheBoxColourSaysWhetherItShowsIt) {
    start(Commander::I2C);
    ASSERT_TRUE(hand::activate(window.get()));
    const int cells = otpList(138)->count();
    ASSERT_EQ(cells, 8);
    for (int command : {138, 144}) {
        SCOPED_TRACE("box " + std::to_string(command));
        learnAddresses(command, cells);
        for (const OtpCase &c : kOtpCases) {
            SCOPED_TRACE(std::string(c.intoList ? "list" : "box") + " \"" + c.typed + "\"");
            ASSERT_NO_FATAL_FAILURE(pickThreeThenType(command, c));
            const QString listText = otpList(command)->currentText();
            const int sent = addressSent(press(command));
            bool number = false;
            const int listed = listText.toInt(&number);
            EXPECT_EQ(sent, number && listed >= 0 && listed < cells ? listed : -1) << listText.toStdString();
            EXPECT_EQ(otpList(command)->currentText(), listText);
            EXPECT_EQ(red(otpBox(command)), sent != numberIn(otpBox(command)))
                << "box \"" << otpBox(command)->text().toStdString() << "\", sent " << sent;
        }
    }
}
