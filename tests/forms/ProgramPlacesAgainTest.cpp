// What the program does to a window it shows again is done: a window it
// places again before or right after it shows it (CenterChild, the About box)
// goes there, also when the window manager frames it late or the user had
// moved it; a form the program makes larger than the screen while it is shown
// (a panel that takes its layout's size) is capped and kept on the screen; a
// window hidden before its first frame came is placed by that frame once it
// is shown again; a window deleted right after its show leaves nothing behind.
#include "kxFakeWindowManager.h"
#include "kxTestFixture.h"

#include "kxControls.h"
#include "kxScreen.h"

#include <QApplication>
#include <QWidget>
#include <QWindow>
#include <functional>
#include <memory>

namespace {

const QRect kArea(0, 0, 800, 600);

void settle() {
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// What a window system sends after a move or resize, or at a redraw.
void windowSystemEvents(QWidget *w) {
    for (QEvent::Type t : {QEvent::Move, QEvent::Resize, QEvent::Expose})
        kx::test::FakeWindowManager::tell(w, t);
    settle();
}

class ProgramPlacesAgain : public ::testing::Test {
protected:
    QRect testArea = kx::screenArea();
    void SetUp() override { kx::setScreenArea(kArea); }
    void TearDown() override { kx::setScreenArea(testArea); }
};

} // namespace

// Shown, moved by the user, hidden, and shown again by the program, which
// places it again before or right after the show: the frame ends at the
// program's place, the first time by the frame the window manager draws after
// the show, the next time by the frame it drew already.
TEST_F(ProgramPlacesAgain, AWindowPlacedAgainGoesThereAfterTheUserMovedIt) {
    const QPoint first(40, 40), second(220, 120);
    for (bool form : {true, false}) {
        for (bool placeAfterShow : {false, true}) {
            SCOPED_TRACE(testing::Message() << (form ? "form" : "window")
                                            << (placeAfterShow ? ", placed after the show" : ", placed before the show"));
            kx::test::FakeWindowManager wm;
            QWidget w(nullptr, Qt::Window);
            if (form)
                kx::markForm(&w, QStringLiteral("frmPlacedAgain"));
            w.resize(300, 200);
            auto showPlaced = [&](QPoint at) {
                if (!placeAfterShow)
                    kx::placeFrame(&w, at, kArea);
                w.show();
                if (placeAfterShow)
                    kx::placeFrame(&w, at, kArea);
                settle();
                wm.frames(&w);
                windowSystemEvents(&w);
            };
            showPlaced(first);
            EXPECT_EQ(wm.frameOf(&w).topLeft(), first) << "first show";

            w.windowHandle()->setPosition(QPoint(400, 300));
            settle();
            windowSystemEvents(&w);
            ASSERT_EQ(w.geometry().topLeft(), QPoint(400, 300));
            w.hide();
            settle();
            showPlaced(second);
            EXPECT_EQ(wm.frameOf(&w).topLeft(), second) << "shown again";
            EXPECT_EQ(w.size(), QSize(300, 200));
        }
    }
}

// A form already shown and framed that the program makes larger than the
// screen and fits (as a panel takes its layout's size) is capped to the screen
// and lies on it with its title bar, also after the window system's events.
TEST_F(ProgramPlacesAgain, AFormGrownByTheProgramWhileShownIsCappedAndOnTheScreen) {
    kx::test::FakeWindowManager wm;
    QWidget w(nullptr, Qt::Window);
    kx::markForm(&w, QStringLiteral("frmGrown"));
    w.resize(300, 200);
    kx::placeFrame(&w, QPoint(300, 200), kArea);
    w.show();
    settle();
    wm.frames(&w);
    windowSystemEvents(&w);
    ASSERT_EQ(wm.frameOf(&w).topLeft(), QPoint(300, 200));

    w.resize(1000, 700);
    kx::fitToScreen(&w);
    settle();
    windowSystemEvents(&w);
    EXPECT_TRUE(kArea.contains(wm.frameOf(&w))) << wm.frameOf(&w).x() << "," << wm.frameOf(&w).y() << " "
                                                << wm.frameOf(&w).width() << "x" << wm.frameOf(&w).height();
    EXPECT_EQ(wm.frameOf(&w).size(), kArea.size());
}

// Hidden again before the window manager framed it, framed while hidden, and
// shown again: the program's place is taken by the real frame.
TEST_F(ProgramPlacesAgain, AWindowHiddenBeforeItsFirstFrameTakesItsPlaceWhenShownAgain) {
    for (bool form : {true, false}) {
        SCOPED_TRACE(form ? "form" : "window");
        kx::test::FakeWindowManager wm;
        QWidget w(nullptr, Qt::Window);
        if (form)
            kx::markForm(&w, QStringLiteral("frmHiddenEarly"));
        w.resize(300, 200);
        kx::placeFrame(&w, QPoint(120, 80), kArea);
        w.show();
        w.hide();
        settle();
        wm.frames(&w);
        windowSystemEvents(&w);
        w.show();
        settle();
        windowSystemEvents(&w);
        EXPECT_EQ(wm.frameOf(&w).topLeft(), QPoint(120, 80));
    }
}

// Deleted in the same pass as its show, before the window system answered,
// or after a first exposure: nothing of it is looked at afterwards (the
// sanitizer build watches this), and a new window is placed as asked.
TEST_F(ProgramPlacesAgain, AWindowDeletedRightAfterItsShowLeavesNothingBehind) {
    kx::test::FakeWindowManager wm;
    for (int i = 0; i < 4; ++i) {
        auto w = std::make_unique<QWidget>(nullptr, Qt::Window);
        if (i % 2)
            kx::markForm(w.get(), QStringLiteral("frmShortLived%1").arg(i));
        w->resize(200, 100);
        kx::placeFrame(w.get(), QPoint(20 * i, 20 * i), kArea);
        wm.frames(w.get());
        w->show();
        if (i >= 2)
            kx::test::FakeWindowManager::tell(w.get(), QEvent::Expose);
        w.reset();
    }
    settle();
    QWidget again(nullptr, Qt::Window);
    again.resize(200, 100);
    kx::placeFrame(&again, QPoint(100, 100), kArea);
    again.show();
    settle();
    wm.frames(&again);
    windowSystemEvents(&again);
    EXPECT_EQ(wm.frameOf(&again).topLeft(), QPoint(100, 100));
}
