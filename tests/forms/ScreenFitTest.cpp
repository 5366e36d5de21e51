// Every form of the table on a 1280x800 screen, at the default font and at a
// 12-point one: the window opens no larger than the screen's work area, no
// control is clipped, and each edge of every control it shows can be
// scrolled into view. The commanders shrink far below the screen, and the
// wheel over a scrolled form scrolls it.
#include "FormTable.h"
#include "kxFakeWindowManager.h"
#include "kxTestFixture.h"
#include "kxWheel.h"

#include "CommanderWindow.h"
#include "core/services/kxGlobals.h"
#include "kxControls.h"
#include "kxScreen.h"

#include <QApplication>
#include <QComboBox>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <vector>

namespace {

using namespace kx::forms;
using kx::test::turnWheel;

const QRect kWorkArea(0, 0, 1280, 800);

struct FitCase {
    const char *name;
    int pointSize;  // 0: the default font
};

class ScreenFit : public kx::test::KxTest, public ::testing::WithParamInterface<FitCase> {
protected:
    QFont defaultFont = QApplication::font();
    QRect testArea = kx::screenArea();

    void SetUp() override {
        kxGlobals::SetAppPath(tempDir.path());
        kx::setScreenArea(kWorkArea);
        if (GetParam().pointSize > 0) {
            QFont f = defaultFont;
            f.setPointSize(GetParam().pointSize);
            QApplication::setFont(f);
        }
    }
    void TearDown() override {
        QApplication::setFont(defaultFont);
        kx::setScreenArea(testArea);
        processEvents();
    }
};

TEST_P(ScreenFit, EveryFormFitsTheScreenAndScrollsToEveryControl) {
    QStringList faults;
    for (const FormRow &row : formTable()) {
        for (const QString &mode : modesOf(row)) {
            OpenedForm form = row.open(mode);
            showSettled(form.window);
            const QString name = caseName(row, mode);
            const QSize frame = form.window->frameGeometry().size();
            if (frame.width() > kWorkArea.width() || frame.height() > kWorkArea.height())
                faults << QStringLiteral("%1: %2x%3 with its frame").arg(name).arg(frame.width()).arg(frame.height());
            for (const QString &c : clippedControls(form.window))
                faults << name + QStringLiteral(": ") + c;
            for (const QString &c : unreachableControls(form.window))
                faults << name + QStringLiteral(": ") + c;
            form.keep.reset();
            processEvents();
        }
    }
    EXPECT_TRUE(faults.isEmpty()) << faults.size() << " faults:\n" << faults.join(QLatin1Char('\n')).toStdString();
}

// Drags a scroll bar's handle by dx pixels with the mouse.
void dragHandle(QScrollBar *bar, int dx) {
    QStyleOptionSlider opt;
    opt.initFrom(bar);
    opt.orientation = bar->orientation();
    opt.minimum = bar->minimum();
    opt.maximum = bar->maximum();
    opt.sliderPosition = bar->sliderPosition();
    opt.sliderValue = bar->value();
    opt.singleStep = bar->singleStep();
    opt.pageStep = bar->pageStep();
    opt.upsideDown = bar->invertedAppearance();
    const QPoint from = bar->style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarSlider, bar).center();
    const QPoint to = from + QPoint(dx, 0);
    QTest::mousePress(bar, Qt::LeftButton, {}, from);
    QMouseEvent move(QEvent::MouseMove, QPointF(to), bar->mapToGlobal(QPointF(to)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(bar, &move);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, to);
}

// The commanders open with their whole panel in view beside the log, so no
// sideways bar with a handle filling nearly all of it; they shrink to what
// their parts need with their scroll bars, at most half the screen, where
// nothing is clipped, every control can be scrolled into view, and the
// sideways bar starts at the panel's left edge and moves it the way it is dragged.
TEST_P(ScreenFit, CommandersShrinkFarBelowTheScreenAndScrollTheirPanel) {
    int commanders = 0;
    for (const FormRow &row : formTable()) {
        for (const QString &mode : modesOf(row)) {
            OpenedForm form = row.open(mode);
            auto *window = qobject_cast<kxgui::CommanderWindow *>(form.window);
            if (!window)
                break;
            ++commanders;
            SCOPED_TRACE(caseName(row, mode).toStdString());
            showSettled(window);
            QWidget *panel = window->commandPanel();
            auto *view = qobject_cast<QScrollArea *>(panel->parentWidget()->parentWidget());
            ASSERT_TRUE(view);
            QScrollBar *sideways = view->horizontalScrollBar();
            EXPECT_FALSE(sideways->isVisible()) << sideways->maximum() << " of " << panel->width();
            EXPECT_GE(view->width(), panel->width());

            const QSize least = window->minimumSize();
            EXPECT_LE(least.width(), kWorkArea.width() / 2);
            EXPECT_LE(least.height(), kWorkArea.height() / 2);
            window->resize(least / 2);
            showSettled(window);
            EXPECT_EQ(window->size(), least);
            EXPECT_EQ(clippedControls(window), QStringList());
            EXPECT_EQ(unreachableControls(window), QStringList());
            EXPECT_TRUE(window->scrollBar()->isVisible());
            EXPECT_GT(window->scrollBar()->maximum(), 0);

            ASSERT_TRUE(sideways->isVisible());
            EXPECT_EQ(sideways->minimum(), 0);
            EXPECT_EQ(sideways->value(), 0);
            EXPECT_EQ(panel->x(), 0);
            sideways->setValue(sideways->maximum() / 2);
            EXPECT_EQ(panel->x(), -sideways->value());
            sideways->setValue(0);
            dragHandle(sideways, 10);
            EXPECT_GT(sideways->value(), 0);
            EXPECT_EQ(panel->x(), -sideways->value());
            form.keep.reset();
            processEvents();
        }
    }
    EXPECT_EQ(commanders, 5);
}

// The wheel over a form that scrolls its contents scrolls them, also over a
// list or a number box of the form unless it has the focus; a list that
// scrolls itself keeps the wheel.
TEST(ScreenFitRules, WheelScrollsAScrolledFormUnlessABoxHasTheFocus) {
    const QRect testArea = kx::screenArea();
    kx::setScreenArea(kWorkArea);
    const auto restore = qScopeGuard([testArea] { kx::setScreenArea(testArea); });
    QWidget form(nullptr, Qt::Window | Qt::FramelessWindowHint);
    auto *rows = new QVBoxLayout(&form);
    auto *list = new QComboBox(&form);
    list->addItems({QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")});
    list->setCurrentIndex(1);
    auto *number = new QSpinBox(&form);
    number->setValue(5);
    auto *log = new QListWidget(&form);
    for (int i = 0; i < 200; ++i)
        log->addItem(QString::number(i));
    auto *tall = new QLabel(QStringLiteral("tall"), &form);
    tall->setMinimumSize(600, 1200);
    for (QWidget *w : {static_cast<QWidget *>(list), static_cast<QWidget *>(number), static_cast<QWidget *>(log),
                       static_cast<QWidget *>(tall)})
        rows->addWidget(w);
    form.show();
    kx::fitToScreen(&form);
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    QCoreApplication::processEvents();
    auto *area = form.findChild<QScrollArea *>(QStringLiteral("kxScrolledContents"));
    ASSERT_TRUE(area);
    QScrollBar *down = area->verticalScrollBar();
    ASSERT_GT(down->maximum(), 0);

    for (QWidget *box : {static_cast<QWidget *>(list), static_cast<QWidget *>(number)}) {
        SCOPED_TRACE(box->metaObject()->className());
        down->setValue(0);
        log->setFocus();
        turnWheel(box, 1);
        EXPECT_GT(down->value(), 0);
        EXPECT_EQ(list->currentIndex(), 1);
        EXPECT_EQ(number->value(), 5);
        EXPECT_FALSE(box->hasFocus());
    }
    down->setValue(0);
    list->setFocus();
    turnWheel(list, 1);
    EXPECT_EQ(list->currentIndex(), 2);
    number->setFocus();
    turnWheel(number, -1);
    EXPECT_EQ(number->value(), 6);
    EXPECT_EQ(down->value(), 0);

    turnWheel(log->verticalScrollBar(), 1);
    EXPECT_GT(log->verticalScrollBar()->value(), 0);
    EXPECT_EQ(down->value(), 0);
}

// The screen caps windows and keeps the ones the program placed on it; a
// window that fits and that nobody placed is the window system's to place.
TEST(ScreenFitRules, WindowsAreCappedAndKeptOnTheWorkArea) {
    const QRect testArea = kx::screenArea();
    kx::setScreenArea(QRect(0, 0, 1280, 800));
    struct Case {
        const char *name;
        QSize size;
        bool placed;
        QPoint at;
        QSize sizeAfter;
        QPoint atAfter;  // checked where placed or capped
    };
    const Case cases[] = {
        {"fits", {400, 300}, false, {}, {400, 300}, {}},
        {"too large", {1600, 1000}, false, {}, {1280, 800}, {0, 0}},
        {"too wide", {1600, 500}, false, {}, {1280, 500}, {0, 150}},
        {"placed off", {400, 300}, true, {1100, 700}, {400, 300}, {880, 500}},
        {"placed above", {400, 300}, true, {-50, -20}, {400, 300}, {0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QWidget w(nullptr, Qt::Window | Qt::FramelessWindowHint);
        w.resize(c.size);
        if (c.placed)
            w.move(c.at);
        kx::fitToScreen(&w);
        EXPECT_EQ(w.size(), c.sizeAfter);
        if (c.placed || c.size != c.sizeAfter)
            EXPECT_EQ(w.pos(), c.atAfter);
        else
            EXPECT_FALSE(w.testAttribute(Qt::WA_Moved));
        EXPECT_FALSE(w.findChild<QScrollArea *>()) << "a window that may shrink keeps its contents";
    }

    // A form that cannot shrink to the screen scrolls its contents: by
    // position, by layout (its menu bar staying above), or a main window's
    // central widget; one that scrolls them itself is only capped.
    QWidget placedForm(nullptr, Qt::Window | Qt::FramelessWindowHint);
    auto *far = new QLabel(QStringLiteral("far"), &placedForm);
    far->move(1400, 850);
    placedForm.setFixedSize(1500, 900);

    QWidget laidOutForm(nullptr, Qt::Window | Qt::FramelessWindowHint);
    auto *rows = new QVBoxLayout(&laidOutForm);
    auto *bar = new QMenuBar(&laidOutForm);
    bar->addMenu(QStringLiteral("File"));
    rows->setMenuBar(bar);
    auto *tall = new QLabel(QStringLiteral("tall"), &laidOutForm);
    tall->setMinimumSize(600, 1200);
    rows->addWidget(tall);

    QMainWindow mainForm(nullptr, Qt::Window | Qt::FramelessWindowHint);
    auto *central = new QLabel(QStringLiteral("wide"));
    central->setMinimumSize(1600, 300);
    mainForm.setCentralWidget(central);

    QWidget ownScrolling(nullptr, Qt::Window | Qt::FramelessWindowHint);
    ownScrolling.setMinimumSize(1500, 900);
    kx::setScrollsOwnContents(&ownScrolling);

    for (QWidget *form : {&placedForm, &laidOutForm, static_cast<QWidget *>(&mainForm), &ownScrolling}) {
        form->show();
        kx::fitToScreen(form);
        QCoreApplication::processEvents();
        EXPECT_LE(form->width(), 1280);
        EXPECT_LE(form->height(), 800);
        EXPECT_LE(form->minimumWidth(), 1280);
        EXPECT_LE(form->minimumHeight(), 800);
    }
    EXPECT_EQ(kx::forms::unreachableControls(&placedForm), QStringList());
    ASSERT_TRUE(far->parentWidget() && qobject_cast<QScrollArea *>(far->parentWidget()->parentWidget()->parentWidget()));
    EXPECT_EQ(kx::forms::unreachableControls(&laidOutForm), QStringList());
    EXPECT_EQ(bar->parentWidget(), &laidOutForm);
    EXPECT_TRUE(qobject_cast<QScrollArea *>(mainForm.centralWidget()));
    EXPECT_EQ(kx::forms::unreachableControls(&mainForm), QStringList());
    EXPECT_FALSE(ownScrolling.findChild<QScrollArea *>());

    // A form is fitted when it is shown.
    QWidget form(nullptr, Qt::Window | Qt::FramelessWindowHint);
    kx::markForm(&form, QStringLiteral("frmLarge"));
    form.resize(2000, 1500);
    form.show();
    EXPECT_EQ(form.size(), QSize(1280, 800));
    kx::setScreenArea(testArea);
}

// Whatever the order in which the window manager frames a window, the frame
// of every window the program fits or places ends where the program put it,
// on the screen's work area with its title bar: a form capped to the screen
// and centred, a form placed before it is shown, and a window placed after
// it is shown. That holds when the frame grows later too (a window manager
// that reports a provisional frame first and its own later), while nobody
// has moved the window: whether the window manager leaves the client area
// where it was or moves it to keep the frame's corner.
TEST(ScreenFitRules, TitleBarsStayOnTheScreenWhateverOrderTheFrameComesIn) {
    const QRect testArea = kx::screenArea();
    const auto restoreArea = qScopeGuard([&] { kx::setScreenArea(testArea); });
    enum Step { Show, Place, Frame, Move, Resize, Expose, Grow, GrowKeepingTheCorner };
    const struct Order {
        const char *name;
        std::vector<Step> steps;
    } orders[] = {
        {"framed before it is shown", {Frame, Show, Place, Move, Resize, Expose}},
        {"framed at its first exposure, after a move and a resize", {Show, Place, Move, Resize, Frame, Expose}},
        {"framed after its first exposure", {Show, Place, Move, Resize, Expose, Frame, Move}},
        {"framed, then the frame grows", {Show, Place, Frame, Expose, Grow, Move}},
        {"framed, then the frame grows before the first exposure", {Show, Place, Frame, Move, Grow, Expose}},
        {"framed, then the frame grows twice", {Show, Place, Frame, Expose, Grow, Move, Grow, Expose}},
        {"framed, then the frame grows and the window manager keeps its corner",
         {Show, Place, Frame, Expose, GrowKeepingTheCorner, Move, Expose}},
    };
    enum class Kind { CappedForm, FormPlacedBeforeShown, WindowPlacedAfterShown };
    for (const QRect area : {QRect(0, 0, 1024, 768), QRect(0, 0, 1280, 800)}) {
        kx::setScreenArea(area);
        for (const Order &order : orders) {
            for (const Kind kind : {Kind::CappedForm, Kind::FormPlacedBeforeShown, Kind::WindowPlacedAfterShown}) {
                SCOPED_TRACE(testing::Message() << area.width() << "x" << area.height() << ", " << order.name
                                                << ", kind " << int(kind));
                kx::test::FakeWindowManager wm;
                QWidget w(nullptr, Qt::Window);
                QPoint asked = area.topLeft() + QPoint(100, 0);
                if (kind == Kind::CappedForm) {
                    kx::markForm(&w, QStringLiteral("frmCapped"));
                    w.resize(area.size() + QSize(100, 100));
                    asked = area.topLeft();  // centred, the frame as large as the area
                } else {
                    if (kind == Kind::FormPlacedBeforeShown)
                        kx::markForm(&w, QStringLiteral("frmPlaced"));
                    w.resize(400, 300);
                }
                if (kind == Kind::FormPlacedBeforeShown)
                    kx::placeFrame(&w, asked, area);
                bool grown = false;
                for (const Step step : order.steps) {
                    switch (step) {
                    case Show:
                        w.show();
                        QCoreApplication::processEvents();
                        break;
                    case Place:
                        if (kind == Kind::WindowPlacedAfterShown)
                            kx::placeFrame(&w, asked, area);
                        break;
                    case Frame:
                        wm.frames(&w);
                        break;
                    case Grow:
                    case GrowKeepingTheCorner:
                        QCoreApplication::processEvents();
                        if (!grown) {
                            EXPECT_EQ(wm.frameOf(&w).topLeft(), asked) << "before the frame grew";
                        }
                        grown = true;
                        wm.frame.setTop(wm.frame.top() + 20);
                        if (step == GrowKeepingTheCorner)
                            w.windowHandle()->setPosition(w.windowHandle()->position() + QPoint(0, 20));
                        break;
                    case Move:
                        wm.tell(&w, QEvent::Move);
                        break;
                    case Resize:
                        wm.tell(&w, QEvent::Resize);
                        break;
                    case Expose:
                        wm.tell(&w, QEvent::Expose);
                        break;
                    }
                }
                QCoreApplication::processEvents();
                const QRect frame = wm.frameOf(&w);
                EXPECT_TRUE(area.contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width() << "x"
                                                  << frame.height();
                EXPECT_EQ(frame.topLeft(), asked);
            }
        }
    }
}

// An X11 window system tells where a window went in the order the moves were
// made, and may tell an earlier one after the program asked for a later one:
// the window manager answers the program's request late, and tells what it
// did before first. Here the window manager frames the window, the program
// puts the frame at the top of the screen, and the window manager changes its
// frame (its title bar a pixel higher and its lower edge a pixel lower, or
// the whole frame taller) while the reports of earlier moves are still
// coming: the program's move on the guessed frame (or the same told by a
// move alone, with the size told before), or the window manager's own first
// place, where it drew the frame it draws last at the program's corner. They
// come each in its turn or all at the end: once the last one has come, the
// whole frame is on the screen, where the program put it when each came in
// its turn.
TEST(ScreenFitRules, AMoveToldLateLeavesTheFrameOnTheScreen) {
    const QRect testArea = kx::screenArea();
    const auto restoreArea = qScopeGuard([&] { kx::setScreenArea(testArea); });
    const QRect area(0, 0, 1024, 768);
    kx::setScreenArea(area);
    enum Late { ProgramsGuess, ProgramsGuessByAMove, WindowManagersFirst };
    for (const bool capped : {false, true}) {
        for (const QMargins later : {QMargins(3, 41, 3, 11), QMargins(3, 42, 3, 16)}) {
            for (const Late late : {ProgramsGuess, ProgramsGuessByAMove, WindowManagersFirst}) {
                for (const bool eachInItsTurn : {true, false}) {
                    SCOPED_TRACE(testing::Message()
                                 << (capped ? "a form capped to the screen" : "a window placed at the top")
                                 << ", the frame's top and bottom then " << later.top() << " and " << later.bottom()
                                 << (late == ProgramsGuess          ? ", the guessed place told late"
                                     : late == ProgramsGuessByAMove ? ", the guessed place told late by a move"
                                                                    : ", the window manager's first place told late")
                                 << (eachInItsTurn ? ", each report in its turn" : ", all at the end"));
                    kx::test::FakeWindowManager wm;
                    // Taller than the frame the program guesses first.
                    wm.frame = QMargins(3, 40, 3, 12);
                    QWidget w(nullptr, Qt::Window);
                    const QPoint asked = capped ? area.topLeft() : QPoint(100, 0);
                    if (capped) {
                        kx::markForm(&w, QStringLiteral("frmCapped"));
                        w.resize(area.size() + QSize(100, 100));
                    } else {
                        w.resize(400, 300);
                    }
                    w.show();
                    QCoreApplication::processEvents();
                    if (!capped)
                        kx::placeFrame(&w, asked, area);
                    QRect told = w.windowHandle()->geometry();
                    wm.answersLate(&w);
                    wm.frames(&w);
                    wm.tell(&w, QEvent::Expose);
                    const QRect first = w.windowHandle()->geometry();
                    ASSERT_EQ(wm.frameOf(&w).topLeft(), asked);
                    QCoreApplication::processEvents();
                    if (late == WindowManagersFirst)
                        told = QRect(asked + QPoint(later.left(), later.top()), first.size());
                    const auto inItsTurn = [&] {
                        if (eachInItsTurn)
                            QCoreApplication::processEvents();
                    };
                    if (late == ProgramsGuessByAMove)
                        wm.tellPlaceByAMove(&w, told);
                    else
                        wm.tellPlace(&w, told);
                    inItsTurn();
                    // X11 tells a new frame by more than one property, and
                    // the window is exposed anew.
                    wm.frame = later;
                    wm.tell(&w, QEvent::Move);
                    for (int i = 0; i < 5; ++i)
                        wm.tell(&w, QEvent::Expose);
                    inItsTurn();
                    if (late == ProgramsGuessByAMove)
                        wm.tellPlaceByAMove(&w, first);
                    else
                        wm.tellPlace(&w, first);
                    // Which report was the last shows once they stop coming.
                    const auto whereItBelongs = [&] {
                        const QRect frame = wm.frameOf(&w);
                        return area.contains(frame) && (!eachInItsTurn || frame.topLeft() == asked);
                    };
                    (void)QTest::qWaitFor(whereItBelongs, 2000);
                    const QRect frame = wm.frameOf(&w);
                    EXPECT_TRUE(area.contains(frame))
                        << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
                    if (eachInItsTurn) {
                        EXPECT_EQ(frame.topLeft(), asked);
                    }
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Fonts, ScreenFit, ::testing::Values(FitCase{"Default", 0}, FitCase{"Point12", 12}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
