/*
 * Checks how clsDragDrop keeps a dragged control together with its parent: the control lapses with
 * time, the parent does not. Ages come from the fixture's virtual clock, set before a store and
 * moved before a read, so each limit is hit to the millisecond. Most tests use the fixture's own
 * holder; the library-wide one is reached through kxGlobals.
 */
#include "kxTestFixture.h"

#include "clsDragDrop.h"
#include "core/runtime/kxDragDropShared.h"
#include "kxControls.h"
#include "kxError.h"

#include <QLineEdit>
#include <QWidget>

using namespace kx;

class DragDropTest : public test::KxTest {
protected:
    void SetUp() override {
        useVirtualClock();
        form = std::make_unique<QWidget>();
        markForm(form.get(), "frmHost");
        field = new QLineEdit(form.get());
        field->setObjectName("txtField");
    }
    std::unique_ptr<QWidget> form;
    QLineEdit *field = nullptr;
    clsDragDrop holder;
};

TEST_F(DragDropTest, ControlExpiresStrictlyAfterTimeout) {
    vclock->setMs(1000);
    holder.setDragDropCtrl(field);
    EXPECT_EQ(holder.DragDropCtrlParent(), form.get());
    // atMs is the age of the control, counted from the store at 1000. No timeout is set, so the
    // limit is the default: at 6000 the age is 5000 and the control is held, at 6001 it is gone.
    struct Case { double atMs; bool held; } cases[] = {{4999, true}, {5000, true}, {5001, false}, {4000, false}};
    for (const Case &c : cases) {
        // The last case goes back in time: once dropped, the control stays gone.
        vclock->setMs(1000 + c.atMs);
        EXPECT_EQ(holder.DragDropCtrl() == field, c.held) << c.atMs;
        EXPECT_EQ(holder.DragDropGet().value<QObject *>() == field, c.held) << c.atMs;
    }
    EXPECT_EQ(holder.DragDropCtrlParent(), form.get()) << "the parent never expires";
}

TEST_F(DragDropTest, StoringTheParentProlongsTheControl) {
    holder.setDragDropCtrl(field);
    vclock->setMs(4000);
    holder.setDragDropCtrlParent(form.get());
    // The read comes 4000 ms after the parent was stored, inside the 5000 ms limit, because that
    // store restarted the count for the control too.
    vclock->setMs(8000);
    EXPECT_EQ(holder.DragDropCtrl(), field);
}

TEST_F(DragDropTest, ClearEmptyAndNegativeTimeout) {
    holder.DragDropSet(field);
    holder.DragDropClear();
    EXPECT_FALSE(holder.DragDropGet().isValid());
    EXPECT_FALSE(holder.DragDropGetParent().isValid());

    holder.DragDropSet(field);
    holder.DragDropSet(nullptr);  // empties the control, keeps the parent
    EXPECT_EQ(holder.DragDropCtrl(), nullptr);
    EXPECT_EQ(holder.DragDropCtrlParent(), form.get());

    holder.DragDropSet(field);
    // Even an age of 0 is above -1, so the control lapses without the clock moving.
    holder.setDragDropTimeout(-1);
    EXPECT_EQ(holder.DragDropCtrl(), nullptr);
}

TEST_F(DragDropTest, AWindowIsNoControlAndADestroyedControlIsGone) {
    holder.DragDropSet(field);
    ASSERT_EQ(test::errorOf([&] { holder.DragDropSet(form.get()); }), 13);
    EXPECT_EQ(holder.DragDropCtrl(), field) << "a refused store leaves the holder unchanged";
    // Deleting the field also takes it off its form, so the form does not delete it again later.
    delete field;
    EXPECT_EQ(holder.DragDropCtrl(), nullptr);
}

TEST_F(DragDropTest, TickWrapBetweenStoreAndRead) {
    vclock->setMs(4294967295.0 - 100);  // just below the 32-bit wrap of the tick
    holder.DragDropSet(field);
    // The tick passes 4294967295 and goes on at 99. The age must still come out as 200, and as
    // 5200 after the next step, which is over the limit.
    vclock->advanceMs(200);
    EXPECT_EQ(holder.DragDropCtrl(), field);
    vclock->advanceMs(5000);
    EXPECT_EQ(holder.DragDropCtrl(), nullptr);
}

TEST_F(DragDropTest, LibraryWideHolder) {
    kxGlobals::SetDragDropCtrl(field);
    EXPECT_EQ(kxGlobals::GetDragDropCtrl().value<QObject *>(), field);
    vclock->advanceMs(5001);
    EXPECT_FALSE(kxGlobals::GetDragDropCtrl().isValid());
}
