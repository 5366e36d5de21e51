// Field editing in the I2C commander, typed offscreen: what a committed text
// does to the bars, the coupled position group, the colours, the refusals and
// the address boxes.
#include "M801TestSupport.h"

using namespace kx::test;

namespace {

struct EditCase {
    const char *name;
    bool n1a;
    std::function<void(M801Test &)> prepare;
    int index;
    const char *typed;
    // Expected afterwards: bar values and texts by index; whether a box was shown.
    QList<std::pair<int, int>> bars;
    QList<std::pair<int, QString>> texts;
    bool box;
};

class M801EditTable : public M801Test, public ::testing::WithParamInterface<EditCase> {};

} // namespace

TEST_P(M801EditTable, EnterCommitsTheTypedText) {
    const EditCase &c = GetParam();
    n1a()->setChecked(c.n1a);
    if (c.prepare)
        c.prepare(*this);
    prompter.clear();
    typeEnter(txt(c.index), QString::fromLatin1(c.typed));
    for (auto [i, v] : c.bars)
        EXPECT_EQ(bar(i)->value(), v) << c.name << " bar " << i;
    for (const auto &[i, t] : c.texts)
        EXPECT_EQ(txt(i)->text(), t) << c.name << " text " << i;
    EXPECT_EQ(prompter.count(kx::sim::ScriptedPrompter::Asked::MsgBox), c.box ? 1 : 0) << c.name;
    // A committed text is black; a refused one is red while it keeps what was
    // typed, and black where it shows the bar's value again.
    EXPECT_EQ(red(txt(c.index)), c.box && txt(c.index)->text() == QString::fromLatin1(c.typed)) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    M801, M801EditTable,
    ::testing::Values(
        EditCase{"position", false, nullptr, 2139, "1234", {{2139, 2330}, {1139, 0x12}, {139, 0x34}},
                 {{2139, "1234"}, {1139, "12"}, {139, "34"}}, false},
        EditCase{"position keeps four digits", false, nullptr, 2139, "12345", {{2139, 0x2345 / 2}},
                 {{2139, "2345"}, {1139, "23"}, {139, "45"}}, false},
        EditCase{"odd position stays shown", false, nullptr, 2139, "0003", {{2139, 1}, {139, 3}}, {{2139, "0003"}},
                 false},
        EditCase{"high byte", false, nullptr, 1139, "9A", {{2139, 19767}, {1139, 0x9A}, {139, 0x6E}},
                 {{2139, "9A6E"}, {1139, "9A"}}, false},
        EditCase{"Irun 7", false, nullptr, 1137, "7", {{1137, 7}}, {{1137, "07"}}, false},
        EditCase{"Irun 5 already held", false, [](M801Test &t) { t.fields().setValue(1137, 5); }, 1137, "5",
                 {{1137, 5}}, {{1137, "5"}}, false},
        EditCase{"Irun FF masked", false, nullptr, 1137, "FF", {{1137, 15}}, {{1137, "0F"}}, false},
        EditCase{"Acc FF refused", false, nullptr, 8137, "FF", {{8137, 6}}, {{8137, "06"}}, true},
        EditCase{"StepMode 7 refused", false, nullptr, 6137, "7", {{6137, 3}}, {{6137, "03"}}, true},
        EditCase{"SecPos N1A", true, nullptr, 9137, "1FF", {{9137, 255}}, {{9137, "FF"}}, false},
        EditCase{"SecPos", false, nullptr, 9137, "FFF", {{9137, 2047}}, {{9137, "7FF"}}, false},
        EditCase{"SecPos overflow", false, nullptr, 9137, "123456789", {{9137, 0}}, {{9137, "123456789"}}, true},
        // A text that is not all hex digits is no value: refused with its box,
        // the bar keeps what it sends, the text stays as typed (never a 00, nor
        // the value of its leading digits or of the digits the padding keeps).
        EditCase{"not hex", false, nullptr, 2137, "xy", {{2137, 5}}, {{2137, "xy"}}, true},
        EditCase{"partly hex", false, nullptr, 1137, "1G", {{1137, 9}}, {{1137, "1G"}}, true},
        EditCase{"radix prefix", false, nullptr, 1137, "0x5", {{1137, 9}}, {{1137, "0x5"}}, true},
        EditCase{"padding keeps hex", false, nullptr, 1137, "GG12", {{1137, 9}}, {{1137, "GG12"}}, true},
        EditCase{"position not hex", false, nullptr, 2139, "ZZZZ", {{2139, 8759}, {1139, 0x44}, {139, 0x6E}},
                 {{2139, "ZZZZ"}, {1139, "44"}, {139, "6E"}}, true},
        EditCase{"high byte not hex", false, nullptr, 1139, "9G", {{2139, 8759}, {1139, 0x44}}, {{1139, "9G"}}, true},
        EditCase{"SecPos not hex", false, nullptr, 9137, "ZZ", {{9137, 0}}, {{9137, "ZZ"}}, true},
        EditCase{"hex with its h", false, nullptr, 1137, "7h", {{1137, 7}}, {{1137, "07"}}, false},
        EditCase{"MinSamples 8 refused", false, nullptr, 1150, "8", {{1150, 0}}, {{1150, "00"}}, true}),
    [](const ::testing::TestParamInfo<EditCase> &i) { return "case" + std::to_string(i.index); });

TEST_F(M801Test, RefusedCommitNamesTheHandler) {
    typeEnter(txt(8137), "FF");
    ASSERT_EQ(prompter.asked().size(), 1);
    EXPECT_EQ(prompter.asked()[0].prompt, "380:Invalid property value\ntxtCmd_KeyPress(8137)");
    EXPECT_EQ(prompter.asked()[0].title, "frmM801Commands");
}

TEST_F(M801Test, ACommitThatIsNoHexSaysSo) {
    typeEnter(txt(2137), "xy");
    ASSERT_EQ(prompter.asked().size(), 1);
    EXPECT_EQ(prompter.asked()[0].prompt, "13:\"xy\" is no hex number\ntxtCmd_KeyPress(2137)");
    EXPECT_EQ(prompter.asked()[0].title, "frmM801Commands");
    // A click applies nothing of it either, and the command sends the value held.
    QTest::mouseClick(txt(2137), Qt::LeftButton);
    EXPECT_EQ(txt(2137)->text(), "xy");
    EXPECT_EQ(bar(2137)->value(), 5);
    EXPECT_EQ(prompter.asked().size(), 1);
}

TEST_F(M801Test, ClickAppliesWithoutCommitting) {
    // A field that was not edited: 09 becomes 9, black, and the value stays.
    QTest::mouseClick(txt(1137), Qt::LeftButton);
    EXPECT_EQ(txt(1137)->text(), "9");
    EXPECT_FALSE(red(txt(1137)));
    EXPECT_EQ(bar(1137)->value(), 9);
    // A value the bar cannot take: the text shows the bar again, no box.
    txt(8137)->setText("FF");
    QTest::mouseClick(txt(8137), Qt::LeftButton);
    EXPECT_EQ(txt(8137)->text(), "06");
    EXPECT_EQ(bar(8137)->value(), 6);
    // Position text beyond 16 bits: the group shows what SetPosition would send.
    txt(2139)->setText("12345");
    QTest::mouseClick(txt(2139), Qt::LeftButton);
    EXPECT_EQ(txt(2139)->text(), "446E");
    EXPECT_EQ(bar(1139)->value(), 0x44);
    EXPECT_TRUE(prompter.asked().isEmpty());
}

TEST_F(M801Test, BarMovesAreShownAndCoupled) {
    bar(2139)->setValue(bar(2139)->value() + 1);
    EXPECT_EQ(txt(2139)->text(), "4470");
    EXPECT_EQ(txt(1139)->text(), "44");
    EXPECT_EQ(txt(139)->text(), "70");
    EXPECT_EQ(bar(139)->value(), 0x70);
    bar(139)->setValue(0x71);
    EXPECT_EQ(txt(2139)->text(), "4471");
    EXPECT_EQ(bar(2139)->value(), 0x4471 / 2);
    bar(3137)->setValue(1);
    EXPECT_EQ(txt(3137)->text(), "01");
    // The text shows the value the command sends.
    EXPECT_FALSE(red(txt(3137)));
    // Typing without Enter only marks.
    QTest::keyClicks(txt(4137), "a");
    EXPECT_TRUE(red(txt(4137)));
    EXPECT_EQ(bar(4137)->value(), 4);
}

TEST_F(M801Test, AnswerBoxesKeepTheirTextOnEnterAndClick) {
    txt(129)->setText("81 01 02 03");
    QTest::keyClick(txt(129), Qt::Key_Return);
    QTest::mouseClick(txt(129), Qt::LeftButton);
    EXPECT_EQ(txt(129)->text(), "81 01 02 03");
    EXPECT_TRUE(prompter.asked().isEmpty());
}

TEST_F(M801Test, I2CAddressBoxAndList) {
    auto *box = ctl<QLineEdit>("txtI2CAdr");
    auto *list = ctl<QComboBox>("cmbI2CAdr");
    EXPECT_EQ(box->text(), "00");
    typeEnter(box, "1f");
    EXPECT_EQ(list->currentText(), "31");
    EXPECT_EQ(box->text(), "1F");
    EXPECT_FALSE(red(box));
    typeEnter(box, "20");
    ASSERT_EQ(prompter.asked().size(), 1);
    EXPECT_TRUE(prompter.asked()[0].prompt.startsWith("383:"));
    EXPECT_TRUE(prompter.asked()[0].prompt.endsWith("\ntxtI2CAdr_KeyPress()"));
    EXPECT_EQ(list->currentText(), "31");
    EXPECT_EQ(box->text(), "20");
    EXPECT_TRUE(red(box));
    // A pick in the list writes the box with the address the commands use.
    list->setCurrentIndex(10);
    EXPECT_EQ(box->text(), "0A");
    EXPECT_FALSE(red(box));
}

// An address that is no hex number chooses no chip: "0x05" is not address 0,
// "1G" not address 1.
TEST_F(M801Test, I2CAddressThatIsNoHexIsRefused) {
    auto *box = ctl<QLineEdit>("txtI2CAdr");
    auto *list = ctl<QComboBox>("cmbI2CAdr");
    list->setCurrentIndex(7);
    for (const char *typed : {"0x05", "1G", "ZZ", "5 5"}) {
        SCOPED_TRACE(typed);
        prompter.clear();
        typeEnter(box, QString::fromLatin1(typed));
        EXPECT_EQ(prompter.msgBoxTexts(),
                  QStringList{QStringLiteral("13:I2C address \"%1\" is no hex number\ntxtI2CAdr_KeyPress()")
                                  .arg(QString::fromLatin1(typed))});
        EXPECT_EQ(list->currentIndex(), 7);
        EXPECT_EQ(box->text(), QString::fromLatin1(typed));
        EXPECT_TRUE(red(box));
    }
    prompter.clear();
    typeEnter(box, "1fh");
    EXPECT_EQ(list->currentText(), "31");
    EXPECT_TRUE(prompter.asked().isEmpty());
}

// Enter shows the chosen entry's two digits whichever entry was selected before.
TEST_F(M801Test, I2CAddressEnterShowsTheEntryWhateverWasSelected) {
    auto *box = ctl<QLineEdit>("txtI2CAdr");
    auto *list = ctl<QComboBox>("cmbI2CAdr");
    const struct {
        int selected;
        const char *typed;
        const char *shown;
        int entry;
    } cases[] = {
        {31, "1f", "1F", 31}, {0, "1f", "1F", 31}, {10, "a", "0A", 10}, {3, "a", "0A", 10},
        {5, "5", "05", 5},    {5, "05", "05", 5},  {0, "0", "00", 0},   {7, " b", "0B", 11},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.selected) + " " + c.typed);
        list->setCurrentIndex(c.selected);
        typeEnter(box, QString::fromLatin1(c.typed));
        EXPECT_EQ(list->currentIndex(), c.entry);
        EXPECT_EQ(box->text(), c.shown);
        EXPECT_FALSE(red(box));
    }
    EXPECT_TRUE(prompter.asked().isEmpty());
}

TEST_F(M801Test, OtpAddressBoxFollowsEveryKeystroke) {
    const auto b = fields().otp(138);
    EXPECT_EQ(b.address->text(), "00");
    b.address->selectAll();
    QTest::keyClicks(b.address, "6");
    EXPECT_EQ(b.list->currentText(), "6");
    // The commands read the list: what the box names is what they use.
    EXPECT_FALSE(red(b.address));
    QTest::keyClick(b.address, Qt::Key_Return);
    EXPECT_EQ(b.address->text(), "06");
    EXPECT_FALSE(red(b.address));
    // Cell 10 is none the commands take: they refuse it and send nothing.
    b.address->selectAll();
    QTest::keyClicks(b.address, "A");
    EXPECT_EQ(b.list->currentText(), "10");
    EXPECT_TRUE(red(b.address));
    QTest::keyClick(b.address, Qt::Key_Return);
    EXPECT_EQ(b.address->text(), "0A");
    EXPECT_TRUE(red(b.address));
    b.list->setCurrentIndex(3);
    EXPECT_EQ(b.address->text(), "03");
    EXPECT_EQ(b.list->currentText(), "3");
    // Beyond the converter, or no hex number: the list shows nothing to send,
    // never the address of its leading digits.
    for (const char *typed : {"123456789", "ZZ", "0x3", "3G"}) {
        b.list->setCurrentIndex(5);
        b.address->setText(QString::fromLatin1(typed));
        EXPECT_EQ(b.list->currentText(), "") << typed;
        EXPECT_TRUE(red(b.address)) << typed;
    }
    typeEnter(b.data, "5");
    EXPECT_EQ(b.data->text(), "5");
    EXPECT_FALSE(red(b.data));
}

// An OTP address typed as no hex number burns nothing: the command refuses the
// empty address the list shows, and the chip sees no frame.
TEST_F(M801Test, AnOtpAddressThatIsNoHexSendsNothing) {
    const auto b = fields().otp(138);
    b.address->setText("0x3");
    b.data->setText("5");
    chip->slave().clearTrace();
    prompter.clear();
    clickCommand(138);
    EXPECT_TRUE(busFrames().isEmpty()) << busFrames().join('|').toStdString();
    ASSERT_EQ(prompter.msgBoxTexts().size(), 1);
    EXPECT_TRUE(prompter.msgBoxTexts()[0].contains("OTP address")) << prompter.msgBoxTexts()[0].toStdString();
}

// The position buttons step from the position written in the box: one that is
// no hex number is no place to step from, and step-and-send sends nothing.
TEST_F(M801Test, APositionThatIsNoHexIsNotStepped) {
    for (int button : {2139, 1139, 4139, 3139}) {
        SCOPED_TRACE(button);
        txt(2139)->setText("ZZZZ");
        chip->slave().clearTrace();
        prompter.clear();
        clickCommand(button);
        EXPECT_EQ(prompter.msgBoxTexts(), QStringList{"13:Position \"ZZZZ\" is no hex number"});
        EXPECT_EQ(txt(2139)->text(), "ZZZZ");
        EXPECT_EQ(bar(2139)->value(), 8759);
        EXPECT_TRUE(busFrames().isEmpty()) << busFrames().join('|').toStdString();
    }
}
