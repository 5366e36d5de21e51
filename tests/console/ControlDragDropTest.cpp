/*
 * Feeds hand-made drag-enter and drop events to a ControlDragDrop and checks which of them it
 * consumes, then checks what holdDragged leaves in the library-wide holder. The fixture puts the
 * target on one form and the dragged check box on another. The held control travels from
 * kxGlobals::SetDragDropCtrl through handle() to the drop callback. That holder is shared by all
 * tests, so TearDown empties it.
 */
#include "kxTestFixture.h"

#include "kxControlDragDrop.h"
#include "core/runtime/kxDragDropShared.h"
#include "kxControls.h"

#include <QApplication>
#include <QCheckBox>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QWidget>

using namespace kx;

class ControlDragDropTest : public test::KxTest {
protected:
    void SetUp() override {
        // Held controls expire by this clock, so with virtual time a slow run cannot lose the
        // control between storing and dropping.
        useVirtualClock();
        panel = std::make_unique<QWidget>();
        markForm(panel.get(), "frmPanel");
        target = new QLineEdit(panel.get());
        target->setObjectName("txtTarget");
        other = std::make_unique<QWidget>();
        markForm(other.get(), "frmOther");
        dragged = new QCheckBox("line", other.get());
        dragged->setObjectName("chkLine");
    }
    void TearDown() override { kxGlobals::SetDragDropCtrl(nullptr); }

    std::unique_ptr<QWidget> panel, other;
    QLineEdit *target = nullptr;
    QCheckBox *dragged = nullptr;
};

// Test events carry no source (only a real drag has one), so a control reaches
// a target only through the library-wide holder, and only where the target
// takes held controls.
TEST_F(ControlDragDropTest, DragWithoutSourceTakesTheHeldControlOnlyWhereAsked) {
    enum Held { Nothing, OtherControl, TargetItself };
    struct Case {
        bool takeHeld;
        Held held;
        // The expected result of both events. Only a held control that is not the target itself is
        // consumed; a control dragged onto itself is passed over even where held controls are
        // taken.
        bool consumed;
    } cases[] = {{false, OtherControl, false}, {true, Nothing, false}, {true, OtherControl, true},
                 {true, TargetItself, false}};
    for (const Case &c : cases) {
        QWidget *overs = nullptr;
        QObject *dropped = nullptr;
        ControlDragDrop dd([&](QWidget *t) { overs = t; }, [&](QWidget *t, QObject *s) {
            EXPECT_EQ(t, target);
            dropped = s;
        });
        if (c.takeHeld)
            dd.takeHeldControl();
        // The casts give the branches one common type, which a QCheckBox pointer and a QLineEdit
        // pointer do not have by themselves.
        kxGlobals::SetDragDropCtrl(c.held == OtherControl ? static_cast<QObject *>(dragged)
                                   : c.held == TargetItself ? static_cast<QObject *>(target)
                                                            : nullptr);
        QMimeData mime;
        QDragEnterEvent enter(QPoint(1, 1), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        // Starts from a known state, so that isAccepted() below shows only what handle() did.
        enter.ignore();
        EXPECT_EQ(dd.handle(target, &enter), c.consumed) << c.takeHeld << c.held;
        EXPECT_EQ(enter.isAccepted(), c.consumed) << c.takeHeld << c.held;
        QDropEvent drop(QPointF(1, 1), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        EXPECT_EQ(dd.handle(target, &drop), c.consumed) << c.takeHeld << c.held;
        EXPECT_EQ(overs, c.consumed ? target : nullptr) << c.takeHeld << c.held;
        EXPECT_EQ(dropped, c.consumed ? dragged : nullptr) << c.takeHeld << c.held;
    }
}

TEST_F(ControlDragDropTest, HoldingAWindowIsPassedOverAndKeepsTheHeldControl) {
    ControlDragDrop::holdDragged(dragged, false);
    EXPECT_EQ(kxGlobals::GetDragDropCtrl().value<QObject *>(), dragged);
    // A window is no control: the holder refuses it, which must not escape an event handler.
    EXPECT_NO_THROW(ControlDragDrop::holdDragged(other.get()));
    EXPECT_EQ(kxGlobals::GetDragDropCtrl().value<QObject *>(), dragged);
}
