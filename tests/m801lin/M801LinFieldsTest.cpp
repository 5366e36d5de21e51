// The LIN commander's fields typed into as a user does: the positions of
// motors 2 to 4, the masks of the apply rule (every field into its bar), the
// LIN address boxes, the clipboard keys and the double click; the identifier
// selectors and the "?" and "Bin" buttons of the Assign Id frame.
#include "M801LinTestSupport.h"

#include "kxCtrlProps.h"

#include <QClipboard>
#include <QGuiApplication>

using kx::test::M801LinWindowTest;

TEST_F(M801LinWindowTest, PositionsOfTheOtherMotors) {
    typeEnter(txt(3139), "1235");
    EXPECT_EQ(bar(3139)->value(), 2330);
    EXPECT_EQ(txt(3139)->text(), "1235");
    EXPECT_FALSE(red(txt(3139)));
    // A step of the bar moves the position by 2, shown in four digits.
    bar(4139)->setValue(bar(4139)->value() + 1);
    EXPECT_EQ(txt(4139)->text(), "0002");
    // Not coupled to motor 1's position.
    EXPECT_EQ(txt(2139)->text(), "446E");
    // Beyond four digits only the last four count.
    typeEnter(txt(5139), "12345");
    EXPECT_EQ(txt(5139)->text(), "2345");
    EXPECT_EQ(bar(5139)->value(), 0x2345 / 2);
}

TEST_F(M801LinWindowTest, EveryFieldIsAppliedMaskedToItsBits) {
    click(radio("optZEPH51807"));
    const struct {
        int index;
        const char *typed;
        int bar;
        const char *shown;
    } cases[] = {
        {1150, "7", 7, "07"},      // MinSamples
        {1150, "F", 7, "7"},       // masked to 3 bits; the bar held 7 already
        {6137, "2", 2, "02"},      // StepMode
        {6137, "7", 3, "03"},
        {8137, "FF", 15, "0F"},    // ACC
        {11137, "2", 2, "02"},     // Tstab
        {5150, "D", 5, "05"},      // UV3thr
        {4136, "1FF", 255, "FF"},  // Pos1[15:8]: two digits kept
        {6125, "9", 9, "09"},      // SetPosParam Acc
        {1125, "A5", 0xA5, "A5"},
        {1137, "FF", 15, "0F"},    // Irun
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.index);
        typeEnter(txt(c.index), c.typed);
        EXPECT_EQ(bar(c.index)->value(), c.bar);
        EXPECT_EQ(txt(c.index)->text(), c.shown);
        EXPECT_FALSE(red(txt(c.index)));
    }
    EXPECT_TRUE(prompter.asked().isEmpty());
}

TEST_F(M801LinWindowTest, LinAddressBoxes) {
    auto *box = ctl<QLineEdit>("txtLiNAdr");
    auto *list = ctl<QComboBox>("cmbLiNAdr");
    typeEnter(box, "7f");
    EXPECT_EQ(list->currentText(), "7F");
    EXPECT_EQ(box->text(), "7F");
    EXPECT_FALSE(red(box));
    typeEnter(box, "80");
    ASSERT_EQ(prompter.msgBoxTexts(), QStringList{"383:'Text' property is read-only\ntxtLiNAdr_KeyPress()"});
    EXPECT_EQ(prompter.last()->title, "frmM801LiNCommands");
    EXPECT_EQ(box->text(), "80");
    EXPECT_TRUE(red(box));
    EXPECT_EQ(list->currentText(), "7F");
    prompter.clear();
    typeEnter(box, "G1");
    EXPECT_EQ(prompter.msgBoxTexts().size(), 1);
    EXPECT_EQ(list->currentText(), "7F");

    // Motor 3: a short text is filled to two digits; a list pick writes the box.
    auto *third = ctl<QLineEdit>("txtLiNAdrSec", 3);
    typeEnter(third, "5");
    EXPECT_EQ(ctl<QComboBox>("cmbLiNAdrSec", 3)->currentText(), "05");
    EXPECT_EQ(third->text(), "05");
    prompter.clear();
    typeEnter(ctl<QLineEdit>("txtLiNAdrSec", 2), "3c0");
    EXPECT_EQ(ctl<QComboBox>("cmbLiNAdrSec", 2)->currentText(), "02");
    EXPECT_EQ(prompter.msgBoxTexts(), QStringList{"383:'Text' property is read-only\ntxtLiNAdrSec_KeyPress()"});
    ctl<QComboBox>("cmbLiNAdrSec", 4)->setCurrentIndex(0x2A);
    EXPECT_EQ(ctl<QLineEdit>("txtLiNAdrSec", 4)->text(), "2A");
    // What the box shows is what the commands send.
    EXPECT_FALSE(red(ctl<QLineEdit>("txtLiNAdrSec", 4)));
}

TEST_F(M801LinWindowTest, ClipboardKeysAndDoubleClickTakeTheWholeText) {
    QClipboard *clipboard = QGuiApplication::clipboard();
    // An answer box: Ctrl+C copies all of it, whatever is selected.
    txt(1129)->setText("81 0A 95 C4");
    txt(1129)->setFocus();
    txt(1129)->setSelection(0, 2);
    QTest::keyClick(txt(1129), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard->text(), "81 0A 95 C4");
    // A field: Ctrl+V replaces all of it, marks it and commits nothing.
    kx::showUnconfirmed(txt(1137), false);
    clipboard->setText("0C");
    txt(1137)->setFocus();
    txt(1137)->setCursorPosition(1);
    QTest::keyClick(txt(1137), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(txt(1137)->text(), "0C");
    EXPECT_TRUE(red(txt(1137)));
    EXPECT_EQ(bar(1137)->value(), 9);
    // A double click selects the whole text.
    QTest::mouseDClick(txt(2139), Qt::LeftButton, {}, QPoint(3, txt(2139)->height() / 2));
    EXPECT_EQ(txt(2139)->selectedText(), txt(2139)->text());
}

TEST_F(M801LinWindowTest, IdentifierSelectorsTakeOnlyTheirEntries) {
    auto *ids = ctl<QComboBox>("cmbAssignId", 2);
    auto type = [ids](const QString &text) {
        ids->lineEdit()->selectAll();
        QTest::keyClicks(ids->lineEdit(), text);
    };
    type("3c");
    EXPECT_EQ(ids->currentIndex(), -1);
    EXPECT_EQ(ids->currentText(), "3c");
    type("3e");
    EXPECT_EQ(ids->currentIndex(), 60);
    EXPECT_EQ(ids->currentText(), "3E");
    type("1f");
    EXPECT_EQ(ids->currentIndex(), 31);
    EXPECT_EQ(ids->currentText(), "1F");
    EXPECT_TRUE(window->BuildAssignIdText().startsWith("1F=General purp. 2bytes; 1F=GetStatus;"));
}

TEST_F(M801LinWindowTest, QueryAndBinButtonsListAndClearTheTable) {
    auto *query = ctl<QPushButton>("cmdQryAssignId", 0);
    auto *bin = ctl<QPushButton>("cmdQryAssignId", 1);
    EXPECT_EQ(query->text(), "?");
    EXPECT_EQ(bin->text(), "Bin");
    click(query);
    click(bin);
    EXPECT_EQ(logLines(), QStringList({"L :===== Assigned Id List =====", "L :===== End of Assigned Id List =====",
                                       "L :===== Assigned Id List cleared ====="}));
    window->logModel().clear();
    window->assignedIds().Add(0x1F, 0x05, 0, 0, 0, "General purp. 2bytes");
    window->assignedIds().Add(0x25, 0x05, 1, 0, 8, "Preparation frame");
    click(query);
    EXPECT_EQ(logLines(), QStringList({"L :===== Assigned Id List =====",
                                       "Lid:Id=1Fh; Adr=05h; Broad=0h; Cmd=00h; ROMptr=00h 'General purp. 2bytes",
                                       "Lid:Id=25h; Adr=05h; Broad=1h; Cmd=00h; ROMptr=08h 'Preparation frame",
                                       "L :===== End of Assigned Id List ====="}));
    click(bin);
    EXPECT_EQ(window->assignedIds().Count(), 0);
    EXPECT_EQ(logLines().last(), "L :===== Assigned Id List cleared =====");
}
