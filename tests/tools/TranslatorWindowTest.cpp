// The translator window as the user works it: a child of an MDI frame, boxes
// picked with the keyboard and the list pop-up.
#include "frm5180xTranslator.h"
#include "kxCtrlProps.h"
#include "kxTestFixture.h"
#include "kxTwips.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

using kxgui::frm5180xTranslator;
using B = kxgui::TranslatorRows;

namespace {

// Works the translator form inside a QMdiArea that also holds a second sub-window, using mouse and
// key events, and reads back what the boxes show. A pick goes from the box to the form's
// TranslatorRows, and the result comes back to the partner box, the unit label, the lists and the
// colours. Activating the sub-window resets the motor fields, so SetUp() activates the form before
// a test picks anything, and a test that switches windows loses those picks on return.
class TranslatorWindowTest : public kx::test::KxTest {
protected:
    QMdiArea area;
    QPointer<frm5180xTranslator> form;
    QMdiSubWindow *formSub = nullptr;
    QMdiSubWindow *otherSub = nullptr;

    void SetUp() override {
        area.resize(1400, 900);
        // A second window is needed so that the form can lose activation and get it back.
        otherSub = area.addSubWindow(new QWidget);
        otherSub->show();
        area.show();
        form = new frm5180xTranslator;
        formSub = area.addSubWindow(form);
        formSub->show();
        area.setActiveSubWindow(formSub);
        processEvents();
    }

    QComboBox *box(B::Box b) const { return form->box(b); }
    QString shown(B::Box b) const { return box(b)->currentText(); }
    // Picks entry `index` from the box's pop-up list with the mouse.
    void pickFromList(B::Box b, int index) {
        QComboBox *c = box(b);
        c->showPopup();
        QAbstractItemView *view = c->view();
        const QModelIndex item = view->model()->index(index, 0);
        // visualRect() gives a place outside the viewport for an entry scrolled out of view, and
        // the click would then miss it.
        view->scrollTo(item);
        const QRect r = view->visualRect(item);
        // The rectangle is in viewport coordinates, so the click goes to the viewport and not to
        // the view.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, r.center());
        processEvents();
    }
    // The option buttons share one object name and differ by their index property. The result is
    // null for an index no button has, such as 4.
    QRadioButton *variant(int index) const {
        for (QRadioButton *r : form->findChildren<QRadioButton *>(QStringLiteral("optZEPH_driver")))
            if (r->property("index").toInt() == index)
                return r;
        return nullptr;
    }
};

} // namespace

TEST_F(TranslatorWindowTest, OpensAtCodeZeroWithTheLoadedLists) {
    EXPECT_EQ(form->windowTitle(), u"ZEPH-5180x Translator");
    EXPECT_EQ(shown(B::Irun), u"59");
    EXPECT_EQ(shown(B::IrunHex), u"0x00");
    EXPECT_EQ(shown(B::Vmax), u"197");
    EXPECT_EQ(shown(B::Vmax1), u"99");
    EXPECT_EQ(shown(B::Shaft), u"MOTXP positive pin X coil");
    EXPECT_EQ(shown(B::ShaftHex), u"0x00");
    EXPECT_EQ(shown(B::UV1thr), u"6.62");
    EXPECT_EQ(box(B::AccHex)->count(), 10);
    EXPECT_EQ(box(B::Irun)->itemText(15), u"800");
    EXPECT_EQ(box(B::Ihold)->itemText(15), u"0/800");
    EXPECT_EQ(form->findChild<QLabel *>(QStringLiteral("lblVmax"))->text(), u"Half-step/s");
    EXPECT_TRUE(variant(0)->isChecked());
    const QStringList captions = {"ZEPH-51801", "ZEPH-51802", "ZEPH-51803", "ZEPH-51804", "ZEPH-51807"};
    QStringList shownCaptions;
    for (int index : {0, 1, 2, 3, 5})
        shownCaptions.append(variant(index)->text());
    EXPECT_EQ(shownCaptions, captions);
    EXPECT_EQ(variant(4), nullptr);
    EXPECT_FALSE(form->findChild<QGroupBox *>(QStringLiteral("fraStallParameters"))->isEnabled());
    EXPECT_EQ(form->Translate(QVariant(42)), u"NOT IMPLEMENTED");
    EXPECT_EQ(form->Translate(QVariant()), u"NOT IMPLEMENTED");
}

TEST_F(TranslatorWindowTest, PickingAnEntryShowsThePartner) {
    pickFromList(B::StepMode, 3);
    pickFromList(B::Vmax1, 15);
    EXPECT_EQ(shown(B::Vmax), u"15564");
    EXPECT_EQ(shown(B::VmaxHex), u"0x0F");
    EXPECT_EQ(form->findChild<QLabel *>(QStringLiteral("lblVmax"))->text(), u"Micro-step/s");
    EXPECT_EQ(box(B::Vmin)->itemText(0), u"973");
    EXPECT_EQ(box(B::Vmin)->itemText(15), u"454");

    box(B::IholdHex)->setFocus();
    // An arrow key on the closed box steps from entry 0 to 1 and counts as a pick, so the value
    // box follows with 71.
    QTest::keyClick(box(B::IholdHex), Qt::Key_Down);
    EXPECT_EQ(shown(B::Ihold), u"71");
}

TEST_F(TranslatorWindowTest, TypedTextIsNeverRead) {
    QComboBox *code = box(B::VmaxHex);
    code->setFocus();
    code->lineEdit()->selectAll();
    QTest::keyClicks(code->lineEdit(), QStringLiteral("0x05"));
    QTest::keyClick(code->lineEdit(), Qt::Key_Return);
    // Return went to the edit line and Enter goes to the box, so both ways of confirming the text
    // are tried.
    QTest::keyClick(code, Qt::Key_Enter);
    processEvents();
    EXPECT_EQ(form->rows().pos(B::VmaxHex), 0);
    EXPECT_EQ(shown(B::Vmax), u"197");
    EXPECT_EQ(code->currentIndex(), 0);
    EXPECT_EQ(code->currentText(), u"0x05");  // left as typed

    QComboBox *value = box(B::Acc);
    value->lineEdit()->selectAll();
    // 14785 is the text of entry 9, which turns the boxes red when picked; typed, it must leave
    // entry 0 and the normal colour.
    QTest::keyClicks(value->lineEdit(), QStringLiteral("14785"));
    QTest::keyClick(value->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(form->rows().pos(B::Acc), 0);
    EXPECT_EQ(kx::getCtrlProperty(value, QStringLiteral("BackColor")).toInt(), B::kAccNormal);

    // Picking an entry afterwards acts and shows the entry again.
    pickFromList(B::VmaxHex, 0);
    // Entry 0 was current already, so the index does not change; the box still reports the pick,
    // and that restores the text.
    EXPECT_EQ(code->currentText(), u"0x00");
}

TEST_F(TranslatorWindowTest, AccBoxesColourTogether) {
    pickFromList(B::Acc, 9);
    EXPECT_EQ(shown(B::AccHex), u"0x09");
    for (B::Box b : {B::Acc, B::AccHex})
        EXPECT_EQ(kx::getCtrlProperty(box(b), QStringLiteral("BackColor")).toInt(), B::kAccRed);
    // At Vmax code 7, Acc code 0 is 106, whose colour depends on the box: normal from the code
    // box, red from the value box. The last pick below repeats the current entry and must still
    // recolour both boxes.
    pickFromList(B::VmaxHex, 7);
    pickFromList(B::AccHex, 0);
    EXPECT_EQ(shown(B::Acc), u"106");
    EXPECT_EQ(kx::getCtrlProperty(box(B::Acc), QStringLiteral("BackColor")).toInt(), B::kAccNormal);
    pickFromList(B::Acc, 0);
    EXPECT_EQ(kx::getCtrlProperty(box(B::AccHex), QStringLiteral("BackColor")).toInt(), B::kAccRed);
}

TEST_F(TranslatorWindowTest, AccCodeTheShorterListLacksShowsNoSelection) {
    pickFromList(B::VmaxHex, 1);
    // Code 12 fits the 14 entries of Vmax code 1 but not the 10 of code 0, so the next pick leaves
    // it without an entry.
    pickFromList(B::AccHex, 12);
    pickFromList(B::VmaxHex, 0);
    for (B::Box b : {B::Acc, B::AccHex}) {
        EXPECT_EQ(box(b)->count(), 10);
        EXPECT_EQ(box(b)->currentIndex(), -1);
        EXPECT_TRUE(box(b)->currentText().isEmpty());
    }
    pickFromList(B::Acc, 2);
    EXPECT_EQ(shown(B::AccHex), u"0x02");
}

TEST_F(TranslatorWindowTest, VariantOptionsEnableTheirRows) {
    QTest::mouseClick(variant(5), Qt::LeftButton);
    EXPECT_TRUE(form->findChild<QGroupBox *>(QStringLiteral("fraStallParameters"))->isEnabled());
    EXPECT_TRUE(box(B::AbsThr)->isEnabled());
    EXPECT_FALSE(box(B::DelThr)->isEnabled());
    EXPECT_TRUE(form->findChild<QLabel *>(QStringLiteral("lblDelThrUnit"))->isEnabled());
    EXPECT_TRUE(box(B::UV1thr)->isEnabled());
    EXPECT_TRUE(box(B::Tstab)->isEnabled());
    auto *underVoltage = form->findChild<QGroupBox *>(QStringLiteral("fraUnderVoltage"));
    EXPECT_TRUE(underVoltage->isEnabled());
    // Has to be picked while the 51807 is chosen, since the other variants disable this box.
    pickFromList(B::TstabHex, 2);
    QTest::mouseClick(variant(3), Qt::LeftButton);
    EXPECT_FALSE(underVoltage->isEnabled());
    EXPECT_FALSE(box(B::UV3thrHex)->isEnabled());
    EXPECT_TRUE(box(B::AbsThr)->isEnabled());
    QTest::mouseClick(variant(1), Qt::LeftButton);
    EXPECT_FALSE(box(B::Tstab)->isEnabled());
    EXPECT_FALSE(box(B::AbsThr)->isEnabled());
    // The disabled box keeps the pick made under the 51807: changing the variant clears no
    // selection.
    EXPECT_EQ(shown(B::Tstab), u"28");
}

TEST_F(TranslatorWindowTest, ComingBackToTheWindowResetsTheMotorFields) {
    pickFromList(B::StepMode, 2);
    pickFromList(B::VmaxHex, 5);
    pickFromList(B::IrunHex, 9);
    pickFromList(B::ShaftHex, 1);
    ASSERT_EQ(shown(B::Vmax), u"1823");
    area.setActiveSubWindow(otherSub);
    processEvents();
    EXPECT_EQ(shown(B::Vmax), u"1823");  // leaving changes nothing
    area.setActiveSubWindow(formSub);
    processEvents();
    EXPECT_EQ(shown(B::VmaxHex), u"0x00");
    EXPECT_EQ(shown(B::Vmax), u"197");
    EXPECT_EQ(shown(B::StepMode), u"1/2 step");
    EXPECT_EQ(shown(B::Irun), u"59");
    EXPECT_EQ(form->findChild<QLabel *>(QStringLiteral("lblVmax"))->text(), u"Half-step/s");
    // Shaft is not one of the motor fields, so its code 1 outlasts the activation.
    EXPECT_EQ(shown(B::Shaft), u"MOTXP negative pin X coil");
}

TEST_F(TranslatorWindowTest, FixedClientArea) {
    // The form may be larger than the client size in twips, but not smaller; equal minimum and
    // maximum sizes then keep it from being resized.
    EXPECT_GE(form->width(), kx::twipsToPixels(frm5180xTranslator::kClientWidthTwips));
    EXPECT_GE(form->height(), kx::twipsToPixels(frm5180xTranslator::kClientHeightTwips));
    EXPECT_EQ(form->minimumSize(), form->maximumSize());
}
