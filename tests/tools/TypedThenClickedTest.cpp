// The translator worked as a user works it: the window active, a click into a
// list's edit line, text typed or not, then a click on a chip variant or into
// another list. Typed text is never read: leaving the list chooses no entry,
// and the window shows what the same click shows with nothing typed.
#include "frm5180xTranslator.h"
#include "QtPrinters.h"
#include "kxTestFixture.h"
#include "kxUserHand.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRadioButton>

using kxgui::frm5180xTranslator;
using B = kxgui::TranslatorRows;
namespace hand = kx::test::hand;

namespace {

class TranslatorTypedThenClicked : public kx::test::KxTest {
protected:
    QMdiArea area;
    QPointer<frm5180xTranslator> form;

    void SetUp() override {
        area.resize(1400, 900);
        form = new frm5180xTranslator;
        area.addSubWindow(form)->show();
        area.show();
    }
    QComboBox *box(B::Box b) const { return form->box(b); }
    QRadioButton *variant(int index) const {
        for (QRadioButton *r : form->findChildren<QRadioButton *>(QStringLiteral("optZEPH_driver")))
            if (r->property("index").toInt() == index)
                return r;
        return nullptr;
    }
    // What every box shows, and the rows' entries.
    QStringList state() const {
        QStringList out;
        for (int i = 0; i < B::BoxCount; ++i)
            out << QStringLiteral("%1:%2").arg(form->rows().pos(B::Box(i))).arg(box(B::Box(i))->currentText());
        return out;
    }
};

} // namespace

TEST_F(TranslatorTypedThenClicked, LeavingAListChoosesNothing) {
    ASSERT_TRUE(hand::activate(form));
    // The clicks with nothing typed: what the window shows after each.
    hand::click(variant(2));
    const QStringList after51803 = state();
    hand::click(variant(0));
    hand::click(box(B::Irun)->lineEdit());
    const QStringList afterIrun = state();
    ASSERT_EQ(form->rows().pos(B::VmaxHex), 0);

    const struct {
        const char *what;
        const char *typed;
    } cases[] = {{"an entry", "0x05"}, {"an entry in other case", "0X05"}, {"no entry", "5"}, {"no number", "x"}};
    for (const auto &c : cases) {
        for (bool toVariant : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + ", then a click " + (toVariant ? "on a variant" : "into another list"));
            hand::click(variant(0));
            ASSERT_EQ(form->rows().pos(B::VmaxHex), 0);
            hand::typeInto(box(B::VmaxHex), QLatin1String(c.typed));
            ASSERT_EQ(box(B::VmaxHex)->currentText(), QLatin1String(c.typed));
            if (toVariant)
                hand::click(variant(2));
            else
                hand::click(box(B::Irun)->lineEdit());
            EXPECT_EQ(form->rows().pos(B::VmaxHex), 0);
            QStringList now = state();
            QStringList wanted = toVariant ? after51803 : afterIrun;
            // The box keeps its typed text where the click rewrote nothing of its row.
            now.removeAt(B::VmaxHex);
            wanted.removeAt(B::VmaxHex);
            EXPECT_EQ(now, wanted);
        }
    }
}

// A click on an entry of the open list and the arrow keys choose the entry;
// Enter reads no typed text.
TEST_F(TranslatorTypedThenClicked, PicksChooseTheEntryAndEnterReadsNothing) {
    ASSERT_TRUE(hand::activate(form));
    QComboBox *code = box(B::VmaxHex);
    hand::pickWithMouse(code, 5);
    EXPECT_EQ(form->rows().pos(B::VmaxHex), 5);
    EXPECT_EQ(code->currentText(), "0x05");
    const QString vmax = box(B::Vmax)->currentText();
    hand::pickWithArrow(code, Qt::Key_Down);
    EXPECT_EQ(form->rows().pos(B::VmaxHex), 6);
    EXPECT_NE(box(B::Vmax)->currentText(), vmax);
    hand::pickWithArrow(code, Qt::Key_Up);
    EXPECT_EQ(form->rows().pos(B::VmaxHex), 5);
    EXPECT_EQ(box(B::Vmax)->currentText(), vmax);
    hand::typeEnter(code, "0x02");
    EXPECT_EQ(form->rows().pos(B::VmaxHex), 5);
    EXPECT_EQ(box(B::Vmax)->currentText(), vmax);
}
