// What the user does with a window the program fitted or placed is kept: a
// window he moved or resized stays where he left it when the window system
// moves, resizes or exposes it again, when it is hidden and shown again, and
// when the window manager's frame changes later, also when he left it partly
// off the screen; a maximised form stays maximised. Windows deleted while the
// program follows them leave nothing behind (the sanitizer build watches this).
//
// A window shown again without a place is kept on the screen, and where the
// user puts it then is his, also where he had it before.
//
// What the program does to a window it shows again is done too: a window it
// places again before or right after it shows it (CenterChild, the About box)
// goes there, also after the user moved it; a form the program makes larger
// than the screen while it is shown is capped and kept on the screen; a
// window hidden before its first frame came is placed by that frame once it
// is shown again; a frame that grows while the window is still where the
// program put it keeps its title bar on the screen.
#include "kxFakeWindowManager.h"
#include "kxTestFixture.h"

#include "kxControls.h"
#include "kxScreen.h"

#include <QApplication>
#include <QExposeEvent>
#include <QMoveEvent>
#include <QResizeEvent>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <functional>
#include <memory>
#include <vector>

namespace {

const QRect kArea(0, 0, 800, 600);

void settle() {
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// What a window system sends after the user's move or resize, or at a redraw.
void windowSystemEvents(QWidget *w) {
    QWindow *handle = w->windowHandle();
    if (!handle)
        return;
    QMoveEvent m(handle->position(), handle->position());
    QCoreApplication::sendEvent(handle, &m);
    QResizeEvent r(handle->size(), handle->size());
    QCoreApplication::sendEvent(handle, &r);
    QExposeEvent e(QRegion(QRect(QPoint(), handle->size())));
    QCoreApplication::sendEvent(handle, &e);
    settle();
}

// The user drags or resizes the window: the window system changes its platform window.
void userMoves(QWidget *w, QPoint clientAt) {
    w->windowHandle()->setPosition(clientAt);
    settle();
    windowSystemEvents(w);
}

void userResizes(QWidget *w, QSize size) {
    w->windowHandle()->resize(size);
    settle();
    windowSystemEvents(w);
}

// The program places a window of 300x200 at 40,40 and shows it; a form is
// fitted to the screen when shown too.
void showPlaced(QWidget &w, bool form) {
    if (form)
        kx::markForm(&w, QStringLiteral("frmArranged"));
    w.resize(300, 200);
    kx::placeFrame(&w, QPoint(40, 40), kArea);
    w.show();
    settle();
}

class WindowsTheUserArranges : public ::testing::Test {
protected:
    QRect testArea = kx::screenArea();
    void SetUp() override { kx::setScreenArea(kArea); }
    void TearDown() override { kx::setScreenArea(testArea); }
};

} // namespace

TEST_F(WindowsTheUserArranges, AMovedOrResizedWindowStaysWhereTheUserLeftIt) {
    for (bool form : {true, false}) {
        SCOPED_TRACE(form ? "a form, fitted when shown" : "a window the program placed");
        QWidget w(nullptr, Qt::Window);
        showPlaced(w, form);
        windowSystemEvents(&w);

        userMoves(&w, QPoint(260, 230));
        const QRect moved = w.geometry();
        EXPECT_EQ(moved.topLeft(), QPoint(260, 230));
        windowSystemEvents(&w);
        EXPECT_EQ(w.geometry(), moved);

        userResizes(&w, QSize(250, 150));
        const QRect resized = w.geometry();
        EXPECT_EQ(resized.size(), QSize(250, 150));
        windowSystemEvents(&w);
        EXPECT_EQ(w.geometry(), resized);

        w.hide();
        settle();
        w.show();
        settle();
        windowSystemEvents(&w);
        EXPECT_EQ(w.geometry(), resized);
    }
}

// The window manager frames the window after the program placed it, the user
// moves it, and the frame changes afterwards (another theme): the window stays.
TEST_F(WindowsTheUserArranges, AFrameThatChangesAfterTheUserMovedTheWindowLeavesItThere) {
    const struct {
        const char *name;
        bool form, placed;
    } kinds[] = {{"placed window", false, true}, {"placed form", true, true}, {"form", true, false}};
    for (const auto &k : kinds) {
        SCOPED_TRACE(k.name);
        kx::test::FakeWindowManager wm;
        QWidget w(nullptr, Qt::Window);
        if (k.form)
            kx::markForm(&w, QStringLiteral("frmArranged"));
        w.resize(300, 200);
        if (k.placed)
            kx::placeFrame(&w, QPoint(40, 40), kArea);
        w.show();
        settle();
        wm.tell(&w, QEvent::Move);
        wm.frames(&w);
        wm.tell(&w, QEvent::Expose);
        settle();
        if (k.placed) {
            EXPECT_EQ(wm.frameOf(&w).topLeft(), QPoint(40, 40));
        }

        w.windowHandle()->setPosition(QPoint(300, 250));
        settle();
        wm.tell(&w, QEvent::Move);
        settle();
        const QRect userAt = w.geometry();
        EXPECT_EQ(userAt.topLeft(), QPoint(300, 250));
        wm.frame.setTop(30);
        wm.tell(&w, QEvent::Expose);
        settle();
        EXPECT_EQ(w.geometry(), userAt);

        w.hide();
        settle();
        w.show();
        settle();
        wm.tell(&w, QEvent::Expose);
        settle();
        EXPECT_EQ(w.geometry(), userAt);

        w.windowHandle()->resize(QSize(250, 150));
        settle();
        wm.tell(&w, QEvent::Resize);
        settle();
        wm.frame.setTop(20);
        wm.tell(&w, QEvent::Expose);
        settle();
        EXPECT_EQ(w.geometry(), QRect(userAt.topLeft(), QSize(250, 150)));
    }
}

// The user leaves a window partly off the screen: it stays there when the
// window manager changes its frame, when it is minimised and restored, and
// when it is maximised and restored; only the program's own show puts it
// back on the screen.
TEST_F(WindowsTheUserArranges, AWindowLeftPartlyOffTheScreenStaysThere) {
    for (bool form : {true, false}) {
        SCOPED_TRACE(form ? "a form, fitted when shown" : "a window the program placed");
        kx::test::FakeWindowManager wm;
        QWidget w(nullptr, Qt::Window);
        showPlaced(w, form);
        wm.frames(&w);
        wm.tell(&w, QEvent::Expose);
        settle();
        ASSERT_EQ(wm.frameOf(&w).topLeft(), QPoint(40, 40));

        userMoves(&w, QPoint(650, 480));
        const QRect userAt = w.geometry();
        ASSERT_EQ(userAt.topLeft(), QPoint(650, 480));
        ASSERT_FALSE(kArea.contains(wm.frameOf(&w)));

        wm.frame = QMargins(2, 26, 2, 2);  // another decoration
        wm.tell(&w, QEvent::Expose);
        settle();
        EXPECT_EQ(w.geometry(), userAt) << "after a new frame";

        w.showMinimized();
        settle();
        w.showNormal();
        settle();
        windowSystemEvents(&w);
        EXPECT_EQ(w.geometry(), userAt) << "after minimised";

        w.showMaximized();
        settle();
        wm.frame = QMargins(0, 19, 0, 0);  // maximised without borders
        windowSystemEvents(&w);
        w.showNormal();
        settle();
        wm.frame = QMargins(2, 26, 2, 2);
        windowSystemEvents(&w);
        EXPECT_EQ(w.geometry(), userAt) << "after maximised";

        w.hide();
        settle();
        w.show();
        settle();
        windowSystemEvents(&w);
        EXPECT_TRUE(kArea.contains(wm.frameOf(&w))) << "shown again by the program";
    }
}

TEST_F(WindowsTheUserArranges, AMaximisedFormStaysMaximised) {
    QWidget w(nullptr, Qt::Window);
    kx::markForm(&w, QStringLiteral("frmArranged"));
    w.resize(300, 200);
    w.showMaximized();
    settle();
    windowSystemEvents(&w);
    const QRect maximised = w.geometry();
    EXPECT_TRUE(w.isMaximized());
    windowSystemEvents(&w);
    EXPECT_TRUE(w.isMaximized());
    EXPECT_EQ(w.geometry(), maximised);
    w.showNormal();
    settle();
    windowSystemEvents(&w);
    EXPECT_FALSE(w.isMaximized());
    EXPECT_EQ(w.size(), QSize(300, 200));
}

// Windows deleted while followed: never shown, deleted at once after their
// first exposure, deleted later with events of the window system between.
TEST_F(WindowsTheUserArranges, WindowsDeletedWhileFollowedLeaveNothingBehind) {
    std::vector<std::unique_ptr<QWidget>> kept;
    for (int i = 0; i < 12; ++i) {
        auto w = std::make_unique<QWidget>(nullptr, Qt::Window);
        if (i % 2)
            kx::markForm(w.get(), QStringLiteral("frmFollowed%1").arg(i));
        w->resize(200 + i, 100 + i);
        kx::placeFrame(w.get(), QPoint(10 * i, 10 * i), kArea);
        if (i % 3 == 0) {
            w.reset();
            continue;
        }
        w->show();
        if (i % 3 == 1) {
            QExposeEvent e(QRegion(QRect(0, 0, 10, 10)));
            QCoreApplication::sendEvent(w->windowHandle(), &e);
            w.release()->deleteLater();
        } else {
            kept.push_back(std::move(w));
        }
    }
    settle();
    for (auto &w : kept)
        windowSystemEvents(w.get());
    kept.clear();
    settle();
    // Deleted right after the program showed it, before the frame it had is
    // looked at again.
    for (bool form : {true, false}) {
        auto w = std::make_unique<QWidget>(nullptr, Qt::Window);
        showPlaced(*w, form);
        w->hide();
        w->show();
        w.reset();
        settle();
    }
    // A new window, perhaps where one of them was, is placed as asked.
    QWidget again(nullptr, Qt::Window);
    again.resize(200, 100);
    kx::placeFrame(&again, QPoint(100, 100), kArea);
    again.show();
    settle();
    windowSystemEvents(&again);
    EXPECT_TRUE(kArea.contains(again.geometry()));
}

// Shown, moved by the user, hidden, and shown again by the program, which
// places it again before or right after the show: the frame ends at the
// program's place, the first time by the frame the window manager draws after
// the show, the next time by the frame it drew already.
TEST_F(WindowsTheUserArranges, AWindowPlacedAgainGoesThereAfterTheUserMovedIt) {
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
            auto placeAndShow = [&](QPoint at) {
                if (!placeAfterShow)
                    kx::placeFrame(&w, at, kArea);
                w.show();
                if (placeAfterShow)
                    kx::placeFrame(&w, at, kArea);
                settle();
                wm.frames(&w);
                windowSystemEvents(&w);
            };
            placeAndShow(first);
            EXPECT_EQ(wm.frameOf(&w).topLeft(), first) << "first show";

            w.windowHandle()->setPosition(QPoint(400, 300));
            settle();
            windowSystemEvents(&w);
            ASSERT_EQ(w.geometry().topLeft(), QPoint(400, 300));
            w.hide();
            settle();
            placeAndShow(second);
            EXPECT_EQ(wm.frameOf(&w).topLeft(), second) << "shown again";
            EXPECT_EQ(w.size(), QSize(300, 200));
        }
    }
}

// A window the user moved, shown again by the program without a place: the
// program keeps it on the screen (a form fitted, a placed window finished by
// its frame), and nothing but what it asks for in that show is its place.
// The user puts it back where he had it before (partly off the screen, where
// the program has just brought it back from), or moves it away and back to
// where it came back, and it stays, also once the reports have stopped; a
// window he left on the screen comes back there. So it does where the program
// capped the window and brought it onto the screen from where he had it.
TEST_F(WindowsTheUserArranges, AWindowShownAgainIsTheUsersWhereverTheProgramDidNotPutItInThatShow) {
    for (bool form : {true, false}) {
        for (bool frameKnown : {false, true}) {
            SCOPED_TRACE(testing::Message() << (form ? "a form" : "a window the program placed")
                                            << (frameKnown ? ", placed by its known frame" : ", placed on a guessed frame"));
            kx::test::FakeWindowManager wm;
            QWidget w(nullptr, Qt::Window);
            if (frameKnown) {
                w.winId();
                wm.frames(&w);
            }
            showPlaced(w, form);
            wm.frames(&w);
            windowSystemEvents(&w);
            ASSERT_EQ(wm.frameOf(&w).topLeft(), QPoint(40, 40));
            auto showAgain = [&] {
                w.hide();
                settle();
                w.show();
                settle();
                windowSystemEvents(&w);
            };
            auto expectItStays = [&](const QRect &userAt, const char *when) {
                windowSystemEvents(&w);
                EXPECT_EQ(w.geometry(), userAt) << when;
                QTest::qWait(400);  // the reports stop
                windowSystemEvents(&w);
                EXPECT_EQ(w.geometry(), userAt) << when << ", once the reports stopped";
            };

            // 10 pixels off the screen's right edge, and back there after the
            // program brought it onto the screen again.
            const QPoint offRight(kArea.right() + 1 + 10 - w.width() - wm.frame.right(), 120);
            userMoves(&w, offRight);
            const QRect off = w.geometry();
            ASSERT_EQ(off.topLeft(), offRight);
            showAgain();
            EXPECT_TRUE(kArea.contains(wm.frameOf(&w))) << "shown again by the program";
            userMoves(&w, offRight);
            expectItStays(off, "moved back where it stood");

            // Left on the screen: it comes back there, and a move away and
            // back there stays.
            const QPoint onScreen(250, 150);
            userMoves(&w, onScreen);
            const QRect userAt = w.geometry();
            showAgain();
            EXPECT_EQ(w.geometry(), userAt) << "shown again";
            userMoves(&w, onScreen + QPoint(10, 0));
            userMoves(&w, onScreen);
            expectItStays(userAt, "moved away and back");

            // The program gives it another size where it stands.
            kx::resizeOnScreen(&w, QSize(320, 210));
            settle();
            windowSystemEvents(&w);
            EXPECT_EQ(w.geometry(), QRect(onScreen, QSize(320, 210))) << "resized by the program";

            // The program makes it larger than the screen: capped, and brought
            // onto the screen from where it stood, and the user puts it back.
            kx::resizeOnScreen(&w, kArea.size() + QSize(50, 50));
            settle();
            windowSystemEvents(&w);
            const QRect capped = w.geometry();
            ASSERT_TRUE(kArea.contains(wm.frameOf(&w))) << "capped by the program";
            userMoves(&w, onScreen);
            expectItStays(QRect(onScreen, capped.size()), "capped, then moved back where it stood");
        }
    }
}

// A form already shown and framed that the program makes larger than the
// screen and fits (as a panel takes its layout's size) is capped to the screen
// and lies on it with its title bar, also after the window system's events.
TEST_F(WindowsTheUserArranges, AFormGrownByTheProgramWhileShownIsCappedAndOnTheScreen) {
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
TEST_F(WindowsTheUserArranges, AWindowHiddenBeforeItsFirstFrameTakesItsPlaceWhenShownAgain) {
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

// The program shows a window with its frame at the top of the screen, the
// window manager frames it, and its frame grows later (a provisional frame,
// then its own). While the window is still where the program put it, the
// frame is moved down onto the screen, its title bar with it: also after the
// window system reported an earlier place of the program's late, and after a
// frame change at which the window manager kept the frame's corner. From a
// move, a resize, a maximise or a minimise that the program did not make, the
// window is the user's: it stays where it is when the frame grows, also when
// he gave it back the program's place and size.
TEST_F(WindowsTheUserArranges, AFrameThatGrowsKeepsTheTitleBarOnTheScreenUntilSomeoneElseArrangesTheWindow) {
    const QPoint programs(40, 0);
    const struct Case {
        const char *name;
        bool stillPrograms;
        bool backAtTheProgramsPlace;  // client area and frame as the program put them
        std::function<void(QWidget &, kx::test::FakeWindowManager &)> between;
    } cases[] = {
        {"nothing between", true, true, [](QWidget &, kx::test::FakeWindowManager &) {}},
        {"an earlier place reported after a later one", true, true,
         [&](QWidget &w, kx::test::FakeWindowManager &wm) {
             kx::placeFrame(&w, programs + QPoint(60, 0), kArea);
             settle();
             wm.tell(&w, QEvent::Move);
             const QPoint earlier = w.windowHandle()->position();
             kx::placeFrame(&w, programs, kArea);
             const QPoint later = w.windowHandle()->position();
             // As the window system reports them: the earlier one late.
             userMoves(&w, earlier);
             userMoves(&w, later);
         }},
        {"a frame change at which the window manager kept the frame's corner", true, false,
         [](QWidget &w, kx::test::FakeWindowManager &wm) {
             wm.frame.setTop(wm.frame.top() + 4);
             userMoves(&w, w.windowHandle()->position() + QPoint(0, 4));
         }},
        {"the user moved it", false, false,
         [](QWidget &w, kx::test::FakeWindowManager &wm) { userMoves(&w, QPoint(200, wm.frame.top())); }},
        {"the user resized it", false, false, [](QWidget &w, kx::test::FakeWindowManager &) { userResizes(&w, {260, 160}); }},
        {"the user moved it and put it back", false, true,
         [](QWidget &w, kx::test::FakeWindowManager &) {
             const QPoint at = w.windowHandle()->position();
             userMoves(&w, at + QPoint(100, 100));
             userMoves(&w, at);
         }},
        {"the user maximised and restored it", false, true,
         [](QWidget &w, kx::test::FakeWindowManager &wm) {
             const QMargins normal = wm.frame;
             const QRect client = w.windowHandle()->geometry();
             w.windowHandle()->showMaximized();
             settle();
             wm.frame = QMargins(0, 19, 0, 0);  // maximised without borders
             windowSystemEvents(&w);
             // Restored, the window manager gives its place and size back.
             w.windowHandle()->showNormal();
             wm.frame = normal;
             w.windowHandle()->setGeometry(client);
             settle();
             windowSystemEvents(&w);
         }},
        {"the user minimised and restored it", false, true,
         [](QWidget &w, kx::test::FakeWindowManager &) {
             w.windowHandle()->showMinimized();
             settle();
             w.windowHandle()->showNormal();
             settle();
             windowSystemEvents(&w);
         }},
    };
    for (const Case &c : cases) {
        for (bool form : {true, false}) {
            SCOPED_TRACE(testing::Message() << c.name << (form ? ", a form" : ", a window"));
            kx::test::FakeWindowManager wm;
            QWidget w(nullptr, Qt::Window);
            if (form)
                kx::markForm(&w, QStringLiteral("frmAtTheTop"));
            w.resize(300, 200);
            kx::placeFrame(&w, programs, kArea);
            w.show();
            settle();
            wm.frames(&w);
            windowSystemEvents(&w);
            ASSERT_EQ(wm.frameOf(&w).topLeft(), programs);
            const QRect placed = w.geometry();

            c.between(w, wm);
            settle();
            if (c.stillPrograms || c.backAtTheProgramsPlace) {
                EXPECT_EQ(wm.frameOf(&w).topLeft(), programs) << "before the frame grew";
            }
            if (c.backAtTheProgramsPlace) {
                EXPECT_EQ(w.geometry(), placed) << "before the frame grew";
            }
            EXPECT_FALSE(w.isMaximized() || w.isMinimized());
            const QRect before = w.geometry();

            wm.frame.setTop(wm.frame.top() + 20);
            wm.tell(&w, QEvent::Expose);
            settle();
            windowSystemEvents(&w);
            if (c.stillPrograms) {
                EXPECT_EQ(wm.frameOf(&w).topLeft(), programs);
                EXPECT_TRUE(kArea.contains(wm.frameOf(&w)));
            } else {
                EXPECT_EQ(w.geometry(), before) << "left as the user had it";
            }
        }
    }
}

// A report of an earlier place can leave a window a pixel above the screen
// until reports stop for a moment: the frame grows by a pixel, the program
// moves each window down by it, and the window system tells the place each
// had before late. Meanwhile the program deletes one such window at once and
// one later, hides one, and the user maximises another: only the one left as
// it was is put back on the screen, and the others stay as they were left.
TEST_F(WindowsTheUserArranges, WindowsGoneOrChangedBeforeReportsStopAreLeftAlone) {
    kx::test::FakeWindowManager wm;
    enum Fate { Kept, Deleted, DeletedLater, Hidden, Maximised };
    const Fate fates[] = {Kept, Deleted, DeletedLater, Hidden, Maximised};
    std::vector<std::unique_ptr<QWidget>> windows;
    for (const Fate fate : fates) {
        auto w = std::make_unique<QWidget>(nullptr, Qt::Window);
        w->resize(300, 200);
        w->show();
        settle();
        kx::placeFrame(w.get(), QPoint(100 * int(fate), 0), kArea);
        wm.frames(w.get());
        windowSystemEvents(w.get());
        ASSERT_EQ(wm.frameOf(w.get()).top(), 0);
        windows.push_back(std::move(w));
    }
    wm.frame.setTop(wm.frame.top() + 1);
    for (const Fate fate : fates) {
        std::unique_ptr<QWidget> &w = windows[fate];
        const QRect earlier = w->geometry();
        wm.tell(w.get(), QEvent::Move);
        settle();
        ASSERT_EQ(wm.frameOf(w.get()).top(), 0) << "moved down by the new frame";
        wm.tellPlace(w.get(), earlier);
        settle();
        ASSERT_EQ(wm.frameOf(w.get()).top(), -1) << "put back before reports stopped";
        switch (fate) {
        case Kept:
            break;
        case Deleted:
            w.reset();
            break;
        case DeletedLater:
            w.release()->deleteLater();
            break;
        case Hidden:
            w->hide();
            break;
        case Maximised:
            w->showMaximized();
            break;
        }
    }
    QTest::qWait(600);
    EXPECT_TRUE(kArea.contains(wm.frameOf(windows[Kept].get())));
    EXPECT_EQ(wm.frameOf(windows[Kept].get()).topLeft(), QPoint(0, 0));
    EXPECT_FALSE(windows[Hidden]->isVisible());
    EXPECT_EQ(wm.frameOf(windows[Hidden].get()).top(), -1);
    EXPECT_TRUE(windows[Maximised]->isMaximized());
}

// The user moves a window the program showed by a few pixels, each way: by
// the window manager or a tool (one report), or by dragging its title bar
// (a report every few pixels). Right after the window appeared, even before
// the window manager told the place the program asked for last, or long
// after it settled, whether the move leaves it on the screen or partly off
// it, the window is the user's from that first move: it stays where he put
// it once the reports stop, and when the window manager's frame changes
// afterwards.
// The windows: a form capped to the screen (the frame window, at the top
// left), a form placed at the top (a commander) and a dialog placed before it
// was shown (the About box). Panels at the screen's left and top edges leave
// room to move a window partly off the work area there.
TEST_F(WindowsTheUserArranges, ASmallMoveOfTheUsersIsKept) {
    const QRect area = kArea.translated(40, 30);
    kx::setScreenArea(area);
    enum Kind { CappedForm, FormAtTheTop, PlacedDialog };
    const char *const kindNames[] = {"a form capped to the screen", "a form placed at the top",
                                     "a dialog placed before it was shown"};
    enum When { BeforeItsPlaceWasTold, Soon, Settled };
    const char *const whenNames[] = {", before the program's place was told", ", soon after it appeared",
                                     ", settled"};
    const QPoint moves[] = {{-5, 0}, {25, 0}, {0, -8}, {0, 15}, {-20, -12}, {10, 5}};
    struct Case {
        Kind kind;
        When when;
        bool dragged;
        QPoint by;
        std::unique_ptr<QWidget> w;
        QRect userAt;
    };
    kx::test::FakeWindowManager wm;
    std::vector<Case> cases;
    for (const Kind kind : {CappedForm, FormAtTheTop, PlacedDialog})
        for (const When when : {BeforeItsPlaceWasTold, Soon, Settled})
            for (const bool dragged : {false, true})
                for (const QPoint by : moves)
                    cases.push_back({kind, when, dragged, by, std::make_unique<QWidget>(nullptr, Qt::Window), {}});
    for (Case &c : cases) {
        QWidget &w = *c.w;
        switch (c.kind) {
        case CappedForm:
            kx::markForm(&w, QStringLiteral("frmCapped"));
            w.resize(area.size() + QSize(100, 100));
            w.show();
            break;
        case FormAtTheTop:
            kx::markForm(&w, QStringLiteral("frmAtTheTop"));
            w.resize(300, 200);
            w.show();
            settle();
            kx::placeFrame(&w, area.topLeft() + QPoint(120, 0), area);
            break;
        case PlacedDialog:
            w.resize(300, 200);
            kx::placeFrame(&w, area.topLeft() + QPoint(250, 200), area);
            w.show();
            break;
        }
        settle();
        if (c.when == BeforeItsPlaceWasTold)
            wm.answersLate(&w);
        wm.frames(&w);
        windowSystemEvents(&w);
    }
    const auto move = [&area](Case &c) {
        SCOPED_TRACE(c.dragged ? "dragged" : "moved");
        QWidget &w = *c.w;
        const QPoint from = w.windowHandle()->position();
        ASSERT_TRUE(area.contains(w.geometry()));
        if (c.dragged) {
            const int steps = std::max(std::abs(c.by.x()), std::abs(c.by.y())) / 3 + 1;
            for (int i = 1; i < steps; ++i)
                userMoves(&w, from + c.by * i / steps);
        }
        userMoves(&w, from + c.by);
        c.userAt = w.geometry();
        ASSERT_EQ(c.userAt.topLeft(), from + c.by);
    };
    for (Case &c : cases) {
        if (c.when != Settled)
            move(c);
    }
    QTest::qWait(400);
    for (Case &c : cases) {
        if (c.when == Settled)
            move(c);
    }
    // The reports stop.
    QTest::qWait(400);
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << kindNames[c.kind] << whenNames[c.when]
                                        << (c.dragged ? ", dragged by " : ", moved by ") << c.by.x() << ","
                                        << c.by.y());
        EXPECT_EQ(c.w->geometry(), c.userAt) << "once the reports stopped";
    }
    wm.frame = QMargins(2, 24, 2, 6);  // another decoration
    for (Case &c : cases)
        windowSystemEvents(c.w.get());
    QTest::qWait(400);
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << kindNames[c.kind] << whenNames[c.when]
                                        << (c.dragged ? ", dragged by " : ", moved by ") << c.by.x() << ","
                                        << c.by.y());
        EXPECT_EQ(c.w->geometry(), c.userAt) << "after the frame changed";
    }
}

// The user maximises a window and restores it: wherever the window manager
// gives it back (where it was, a title bar's height higher, or somewhere else
// entirely), it is left there; so it is when the window manager tells the
// maximised size before the maximised state, or gives back the place before
// the size. A window manager reads the program's shown windows by their
// frame, as it reads a host's window placed so, and gives them back where
// they were (the desktop tests show it): a window it gives back elsewhere is
// where it or the user wants it.
TEST_F(WindowsTheUserArranges, AWindowRestoredFromMaximisedIsLeftWhereTheWindowManagerGivesItBack) {
    enum Back { Exactly, TitleBarHigher, Elsewhere };
    const struct Case {
        const char *name;
        Back back;
        bool sizeBeforeState;  // the maximised size is told before the maximised state
        bool placeBeforeSize;   // given back its place first, then its size
        bool placeBeforeState;  // its place told while it is still maximised
        bool form;
    } cases[] = {
        {"given back where it was", Exactly, false, false, false, false},
        {"given back a title bar higher", TitleBarHigher, false, false, false, false},
        {"given back a title bar higher, a form", TitleBarHigher, false, false, false, true},
        {"given back a title bar higher, the size told before the state", TitleBarHigher, true, false, false, false},
        {"given back a title bar higher, its place before its size", TitleBarHigher, false, true, false, false},
        {"given back a title bar higher, its place before the state", TitleBarHigher, false, false, true, false},
        {"given back where it was, its place before the state", Exactly, false, false, true, false},
        {"given back elsewhere", Elsewhere, false, false, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        kx::test::FakeWindowManager wm;
        QWidget w(nullptr, Qt::Window);
        if (c.form)
            kx::markForm(&w, QStringLiteral("frmRestored"));
        showPlaced(w, c.form);
        wm.frames(&w);
        windowSystemEvents(&w);
        userMoves(&w, QPoint(205, 148));
        const QRect userAt = w.geometry();
        const QMargins normal = wm.frame;

        if (c.sizeBeforeState) {
            w.windowHandle()->setGeometry(QRect(userAt.topLeft() - QPoint(1, 1), QSize(800, 581)));
            settle();
        }
        w.windowHandle()->showMaximized();
        wm.frame = QMargins(0, 19, 0, 0);
        w.windowHandle()->setGeometry(QRect(0, 19, 800, 581));
        settle();
        windowSystemEvents(&w);
        ASSERT_TRUE(w.isMaximized());

        QRect back = userAt;
        if (c.back == TitleBarHigher)
            back.translate(-normal.left(), -normal.top());
        else if (c.back == Elsewhere)
            back.moveTopLeft(QPoint(60, 70));
        if (c.placeBeforeState) {
            wm.frame = normal;
            wm.tellPlaceByAMove(&w, back);
            settle();
        }
        w.windowHandle()->showNormal();
        wm.frame = normal;
        if (c.placeBeforeSize) {
            w.windowHandle()->setGeometry(QRect(back.topLeft(), QSize(800, 581)));
            settle();
            windowSystemEvents(&w);
        }
        w.windowHandle()->setGeometry(back);
        settle();
        windowSystemEvents(&w);
        QTest::qWait(400);
        windowSystemEvents(&w);
        EXPECT_FALSE(w.isMaximized());
        EXPECT_EQ(w.geometry(), back);
    }
}
