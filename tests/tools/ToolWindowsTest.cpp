// The Tools windows in the frame: one instance each, placed, fixed, deleted on
// close and loaded afresh on the next opening; every control has its room.
#include "frm5180xHexConverter.h"
#include "frm5180xTranslator.h"
#include "kxTestFixture.h"
#include "kxToolWindows.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <gtest/gtest.h>

using namespace kxgui;

namespace {

// Opens the two tool windows through openToolWindow() in a real QMdiArea and checks the
// sub-windows that result. Each test holds a QPointer slot for its form: while the form lives, a
// further call returns the same one, and once a closed window has been deleted the next call
// builds a new one. The place callback moves the sub-window it is given and records it. After
// close(), deleteClosed() has to run before the slot is looked at.
class ToolWindowsTest : public kx::test::KxTest {
protected:
    QMdiArea area;
    QList<QWidget *> placed;
    std::function<void(QWidget *)> place = [this](QWidget *w) {
        placed.append(w);
        w->move(10, 20);
    };

    void SetUp() override {
        area.resize(1600, 1000);
        area.show();
    }
    // close() schedules the deletion as a DeferredDelete event, which processEvents() does not
    // deliver outside an event loop. Sending it here is what clears the slot.
    static void deleteClosed() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
};

// The form fills the sub-window's client area: below it only the border the
// sides have.
void expectFlush(QMdiSubWindow *sub) {
    const QRect g = sub->widget()->geometry();
    EXPECT_EQ(g.size(), sub->widget()->minimumSize());
    // QRect::right() is left + width - 1, hence the extra 1: a form at x 4, 100 wide, has right()
    // 103, and a sub-window 108 wide leaves 4 on that side too.
    EXPECT_EQ(sub->width() - g.right() - 1, g.left());
    EXPECT_EQ(sub->height() - g.bottom() - 1, g.left());
}

// Each visible control at least its minimum size and inside its parent.
void expectNothingClipped(QWidget *form) {
    for (QWidget *w : form->findChildren<QWidget *>()) {
        // Skips the parts Qt builds inside its own widgets: they have no name, or one starting
        // with qt_.
        if (!w->isVisibleTo(form) || w->objectName().isEmpty() || w->objectName().startsWith(u"qt_"))
            continue;
        SCOPED_TRACE(w->objectName().toStdString());
        // The hint can depend on the text a control holds, so this check has to run again after
        // the texts change. A widget without a hint reports -1 and passes.
        const QSize min = w->minimumSizeHint();
        EXPECT_GE(w->width(), min.width());
        EXPECT_GE(w->height(), min.height());
        EXPECT_TRUE(w->parentWidget()->rect().contains(w->geometry()));
    }
}

} // namespace

TEST_F(ToolWindowsTest, TranslatorIsOneWindowUntilClosed) {
    QPointer<frm5180xTranslator> slot;
    frm5180xTranslator *first = openToolWindow(&area, slot, place);
    ASSERT_TRUE(first);
    auto *sub = qobject_cast<QMdiSubWindow *>(first->parentWidget());
    ASSERT_TRUE(sub);
    EXPECT_EQ(area.activeSubWindow(), sub);
    EXPECT_EQ(sub->windowTitle(), u"ZEPH-5180x Translator");
    EXPECT_EQ(sub->pos(), QPoint(10, 20));
    EXPECT_EQ(sub->minimumSize(), sub->maximumSize());
    EXPECT_FALSE(sub->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(sub->windowFlags() & Qt::WindowCloseButtonHint);
    expectFlush(sub);

    first->box(TranslatorRows::Shaft)->setCurrentIndex(1);
    // setCurrentIndex() does not emit activated(), the signal a user's choice sends, so the test
    // emits it to run the handler.
    emit first->box(TranslatorRows::Shaft)->activated(1);
    EXPECT_EQ(openToolWindow(&area, slot, place), first);
    // The callback ran for both openings and got the sub-window, not the form.
    EXPECT_EQ(placed, (QList<QWidget *>{sub, sub}));
    EXPECT_EQ(first->box(TranslatorRows::ShaftHex)->currentText(), u"0x01");

    sub->close();
    deleteClosed();
    EXPECT_FALSE(slot);
    EXPECT_TRUE(area.subWindowList().isEmpty());
    frm5180xTranslator *again = openToolWindow(&area, slot, place);
    EXPECT_EQ(again->box(TranslatorRows::ShaftHex)->currentText(), u"0x00");
    EXPECT_EQ(area.subWindowList().size(), 1);
}

TEST_F(ToolWindowsTest, HexConverterOpensWithItsInitialFields) {
    QPointer<frm5180xHexConverter> slot;
    frm5180xHexConverter *form = openToolWindow(&area, slot, place);
    EXPECT_EQ(form->parentWidget()->windowTitle(), u"ZEPH-5180x Hex Converter");
    expectFlush(qobject_cast<QMdiSubWindow *>(form->parentWidget()));
    EXPECT_EQ(form->findChild<QLineEdit *>(QStringLiteral("txtTempMan"))->text(), u"Normal Temperature");
    EXPECT_EQ(form->findChild<QLineEdit *>(QStringLiteral("txtElecDefect"))->text(), u"No Electrical Defect");
    form->parentWidget()->close();
    deleteClosed();
    EXPECT_FALSE(slot);
}

TEST_F(ToolWindowsTest, EveryControlHasItsRoom) {
    QPointer<frm5180xTranslator> translator;
    QPointer<frm5180xHexConverter> converter;
    openToolWindow(&area, translator, place);
    openToolWindow(&area, converter, place);
    processEvents();
    {
        SCOPED_TRACE("frm5180xTranslator");
        expectNothingClipped(translator);
    }
    {
        SCOPED_TRACE("frm5180xHexConverter");
        // With the longest texts in, too.
        converter->Init();
        converter->ConvertGetFullStatus(QStringLiteral("00 C5 52 31 92 50 2D 00 00"),
                                        QStringLiteral("00 00 00 00 00 00 00 00 00"));
        expectNothingClipped(converter);
    }
}
