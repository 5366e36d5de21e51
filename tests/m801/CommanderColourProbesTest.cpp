// What users see of the commanders' colours around the boxes whose commands
// read them: committed values, list picks, uncommitted values, restarts and
// chip changes, with what the commands then send. The first tests hold what
// users always had; the last ones what the colours of the LIN commander's OTP
// address and second to fourth motor positions say since they follow what
// their commands read.
#include "CommanderRig.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTest>

using namespace kx::test;

namespace {

// Whether a frame that went out holds these bytes.
bool carries(const QStringList &frames, const QString &bytes) {
    for (const QString &f : frames)
        if (f.contains(bytes))
            return true;
    return false;
}

class CommanderColourProbes : public CommanderRigTest {
public:
    QLineEdit *box(const char *name, int index) const { return ctl<QLineEdit>(name, index); }
    QComboBox *otpList(int index) const { return ctl<QComboBox>("cmbOTPAdr", index); }
    void expectSends(int command, const QString &bytes) {
        const QStringList frames = press(command);
        EXPECT_TRUE(carries(frames, bytes)) << "wanted " << bytes.toStdString() << " in "
                                            << frames.join(" | ").toStdString();
    }
};

struct Committed {
    const char *name;
    int index;
    const char *typed;
    int command;
    const char *sent;  // bytes of the frame that went out
};

} // namespace

// A value committed with Enter leaves its box black, and its command sends it
// (the cases in turn, each keeping the values before it; no chip answers at
// I2C address 1, so its frame ends after the address).
TEST_F(CommanderColourProbes, EnterLeavesEveryKindOfBoxBlackAndItsCommandSendsTheValue) {
    const Committed i2cCases[] = {
        {"txtCmd", 1137, "A", 137, "C0 89 FF FF A5"},        {"txtCmd", 2139, "1234", 139, "C0 8B FF FF 12 34"},
        {"txtOTPAdr", 138, "3", 138, "C0 8A FF FF FB 00"},   {"txtCmdData", 138, "5A", 138, "C0 8A FF FF FB 5A"},
        {"txtOTPAdr", 144, "7", 144, "C0 90 FF FF FF 00"},   {"txtI2CAdr", -1, "1", 139, "C2"},
    };
    const Committed linCases[] = {
        {"txtCmd", 1137, "A", 137, "89 80 A5"},           {"txtCmd", 3139, "0ABC", 139, "82 0A BC"},
        {"txtOTPAdr", 138, "3", 138, "8A 80 FB 00"},      {"txtOTPAdr", 144, "9", 144, "90 80 F1 00"},
        {"txtCmdData", 138, "5A", 138, "8A 80 FB 5A"},    {"txtLiNAdrSec", 2, "05", 139, "44 6E 85 0A BC"},
        {"txtLiNAdr", -1, "7F", 137, "89 FF A5"},
    };
    for (Commander c : {Commander::I2C, Commander::LIN}) {
        start(c);
        if (isLin())
            click(radio("optZEPH51807"));
        for (const Committed &k : isLin() ? QList<Committed>(std::begin(linCases), std::end(linCases))
                                          : QList<Committed>(std::begin(i2cCases), std::end(i2cCases))) {
            SCOPED_TRACE(std::string(k.name) + "(" + std::to_string(k.index) + ") " + k.typed);
            typeEnter(box(k.name, k.index), QLatin1String(k.typed));
            EXPECT_FALSE(red(box(k.name, k.index)));
            expectSends(k.command, QLatin1String(k.sent));
        }
        TearDown();
    }
}

// Picking an entry in a list writes its box, black, and the commands send the entry.
TEST_F(CommanderColourProbes, AListPickWritesItsBoxInBlackAndTheCommandsSendTheEntry) {
    start(Commander::I2C);
    otpList(138)->setCurrentIndex(3);
    EXPECT_EQ(box("txtOTPAdr", 138)->text(), "03");
    EXPECT_FALSE(red(box("txtOTPAdr", 138)));
    expectSends(138, "C0 8A FF FF FB");
    ctl<QComboBox>("cmbI2CAdr")->setCurrentIndex(2);
    EXPECT_EQ(box("txtI2CAdr", -1)->text(), "02");
    EXPECT_FALSE(red(box("txtI2CAdr", -1)));
    expectSends(133, "C4");  // no chip there to take the rest
    TearDown();

    start(Commander::LIN);
    otpList(144)->setCurrentIndex(3);
    EXPECT_EQ(box("txtOTPAdr", 144)->text(), "03");
    EXPECT_FALSE(red(box("txtOTPAdr", 144)));
    expectSends(144, "90 80 FB");
    ctl<QComboBox>("cmbLiNAdrSec", 2)->setCurrentIndex(7);
    EXPECT_EQ(box("txtLiNAdrSec", 2)->text(), "07");
    EXPECT_FALSE(red(box("txtLiNAdrSec", 2)));
    expectSends(139, "87 00 00");
}

// The I2C commander's OTP commands take the list: an address typed into the
// list's own line without Enter goes out, and the box beside it, which names
// another one, is red until the list shows its address again.
TEST_F(CommanderColourProbes, TheI2CCommandsTakeTheOtpAddressTheListShows) {
    start(Commander::I2C);
    otpList(138)->setCurrentIndex(3);
    typeWithoutEnter(otpList(138)->lineEdit(), "5");
    EXPECT_EQ(box("txtOTPAdr", 138)->text(), "03");
    EXPECT_TRUE(red(box("txtOTPAdr", 138)));
    expectSends(138, "C0 8A FF FF FD");
    typeWithoutEnter(otpList(138)->lineEdit(), "3");
    EXPECT_FALSE(red(box("txtOTPAdr", 138)));
    expectSends(138, "C0 8A FF FF FB");
    // Typed into the box, the address follows in the list.
    typeWithoutEnter(box("txtOTPAdr", 138), "6");
    EXPECT_EQ(otpList(138)->currentText(), "6");
    EXPECT_FALSE(red(box("txtOTPAdr", 138)));
    expectSends(138, "C0 8A FF FF FE");
}

// A field whose command sends its bar: a value typed without Enter is red and
// the bar's value goes out, also after a restart; a committed one is black.
TEST_F(CommanderColourProbes, AValueTypedWithoutEnterIntoABarFieldStaysRedAndTheBarsValueGoesOut) {
    OptionsForm options;
    for (Commander c : {Commander::I2C, Commander::LIN}) {
        SCOPED_TRACE(c == Commander::LIN ? "LIN" : "I2C");
        start(c);
        const QString irun = isLin() ? "89 80 95" : "C0 89 FF FF 95";
        typeWithoutEnter(txt(1137), "A");
        EXPECT_TRUE(red(txt(1137)));
        expectSends(137, irun);
        typeEnter(txt(2139), "1234");
        typeWithoutEnter(txt(139), "99");
        EXPECT_TRUE(red(txt(139)));
        EXPECT_FALSE(red(txt(2139)));
        reopenWindow();
        EXPECT_EQ(txt(1137)->text(), "A");
        EXPECT_TRUE(red(txt(1137)));
        EXPECT_EQ(txt(2139)->text(), "1234");
        EXPECT_FALSE(red(txt(2139)));
        EXPECT_TRUE(red(txt(139)));
        expectSends(137, irun);
        expectSends(139, isLin() ? "8B 80 12 34" : "C0 8B FF FF 12 34");
        TearDown();
    }
}

// Committed values come back black after a restart, and go out.
TEST_F(CommanderColourProbes, ARestartKeepsCommittedBoxesBlack) {
    OptionsForm options;
    start(Commander::LIN);
    click(radio("optZEPH51807"));
    typeEnter(box("txtOTPAdr", 138), "8");
    typeEnter(box("txtCmdData", 138), "C3");
    typeEnter(txt(4139), "2468");
    otpList(144)->setCurrentIndex(2);
    reopenWindow();
    for (QLineEdit *b : {box("txtOTPAdr", 138), box("txtCmdData", 138), txt(4139), box("txtOTPAdr", 144)})
        EXPECT_FALSE(red(b)) << b->objectName().toStdString() << " " << b->text().toStdString();
    EXPECT_EQ(box("txtOTPAdr", 144)->text(), "02");
    expectSends(138, "8A 80 F0 C3");
    expectSends(144, "90 80 FA");

    TearDown();
    start(Commander::I2C);
    typeEnter(box("txtOTPAdr", 144), "5");
    reopenWindow();
    EXPECT_EQ(box("txtOTPAdr", 144)->text(), "05");
    EXPECT_EQ(otpList(144)->currentText(), "5");
    EXPECT_FALSE(red(box("txtOTPAdr", 144)));
    expectSends(144, "C0 90 FF FF FD");
}

// An OTP address every chip offers stays black whatever chip is chosen.
TEST_F(CommanderColourProbes, AnOtpAddressEveryChipOffersStaysBlackAcrossChipChanges) {
    start(Commander::LIN);
    typeEnter(box("txtOTPAdr", 138), "5");
    for (const char *chip : {"optZEPH51807", "optZEPH51803", "optZEPH51801", "optZEPH51807"}) {
        SCOPED_TRACE(chip);
        click(radio(chip));
        EXPECT_FALSE(red(box("txtOTPAdr", 138)));
        expectSends(138, "8A 80 FD");
    }
}

// ---- Since the colours follow what the commands read ---------------------------------

// The LIN commander's OTP commands take the address box as typed: the list
// beside it, typed into, changes neither what goes out nor the box's colour.
TEST_F(CommanderColourProbes, TheLinCommandsTakeTheOtpAddressBoxWhateverTheListShows) {
    start(Commander::LIN);
    otpList(138)->setCurrentIndex(3);
    EXPECT_FALSE(red(box("txtOTPAdr", 138)));
    typeWithoutEnter(otpList(138)->lineEdit(), "5");
    EXPECT_EQ(box("txtOTPAdr", 138)->text(), "03");
    EXPECT_FALSE(red(box("txtOTPAdr", 138)));
    expectSends(138, "8A 80 FB");
    typeWithoutEnter(box("txtOTPAdr", 138), "6");
    EXPECT_FALSE(red(box("txtOTPAdr", 138)));
    expectSends(138, "8A 80 FE");
}

// The second to fourth motors' positions go out as typed, Enter or not: black;
// a text they refuse is red. So they come back after a restart.
TEST_F(CommanderColourProbes, TheOtherMotorsPositionsGoOutAsTypedAndAreBlack) {
    OptionsForm options;
    start(Commander::LIN);
    typeWithoutEnter(txt(3139), "0ABC");
    EXPECT_FALSE(red(txt(3139)));
    expectSends(139, "82 0A BC");
    typeWithoutEnter(txt(5139), "1FFFF");
    EXPECT_TRUE(red(txt(5139)));
    reopenWindow();
    EXPECT_EQ(txt(3139)->text(), "0ABC");
    EXPECT_FALSE(red(txt(3139)));
    EXPECT_TRUE(red(txt(5139)));
    expectSends(139, "82 0A BC");
}

// An OTP address beyond the chip's cells is refused by its command: red, in
// both commanders, and after a change to a chip with fewer cells.
TEST_F(CommanderColourProbes, AnOtpAddressBeyondTheChipsCellsIsRed) {
    start(Commander::I2C);
    typeWithoutEnter(box("txtOTPAdr", 138), "8");
    EXPECT_TRUE(red(box("txtOTPAdr", 138)));
    EXPECT_TRUE(press(138).isEmpty());
    TearDown();

    start(Commander::LIN);
    click(radio("optZEPH51807"));
    typeEnter(box("txtOTPAdr", 138), "9");
    EXPECT_FALSE(red(box("txtOTPAdr", 138)));
    click(radio("optZEPH51803"));
    EXPECT_TRUE(red(box("txtOTPAdr", 138)));
    EXPECT_TRUE(press(138).isEmpty());
    click(radio("optZEPH51807"));
    EXPECT_FALSE(red(box("txtOTPAdr", 138)));
    expectSends(138, "8A 80 F1");
}
