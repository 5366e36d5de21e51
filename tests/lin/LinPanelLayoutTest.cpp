// The LIN master panel takes the room of its GUI mode: switched between Easy
// and Pro inside the program's frame or as a window of its own, every control
// of "Frame operation" gets the room it asks for.
#include "LinTestSupport.h"

#include "buses/lin/frmLIN.h"
#include "clsLIN.h"
#include "kxMdiPanel.h"
#include "kxScreen.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>

namespace {

class LinPanelLayoutTest : public LinMasterTest {
protected:
    const QRect testArea = kx::screenArea();
    // Room for either mode.
    void SetUp() override { kx::setScreenArea(QRect(0, 0, 1600, 1200)); }
    void TearDown() override {
        LinMasterTest::TearDown();
        kx::setScreenArea(testArea);
    }
    // Lets every posted layout request run, nested ones included.
    static void settle() {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
    // The visible controls of "Frame operation" lower or narrower than they need.
    static QStringList squeezed(frmLIN &p) {
        QStringList out;
        for (QWidget *w : p.frTransfer->findChildren<QWidget *>()) {
            // A combo box's own line edit is the combo box's business.
            if (!w->isVisible() || w->isWindow() || w->parentWidget()->inherits("QComboBox"))
                continue;
            const QSize least = w->minimumSizeHint().expandedTo(w->minimumSize());
            if (w->height() < w->sizeHint().height() || w->width() < least.width())
                out << QStringLiteral("%1 '%2' %3x%4, hint %5x%6")
                           .arg(w->metaObject()->className(), w->objectName())
                           .arg(w->width())
                           .arg(w->height())
                           .arg(w->sizeHint().width())
                           .arg(w->sizeHint().height());
        }
        return out;
    }
};

TEST_F(LinPanelLayoutTest, SwitchedToProEveryFrameOperationControlHasItsRoom) {
    QMdiArea area;
    area.resize(1400, 1000);
    area.show();
    for (QWidget *parent : {static_cast<QWidget *>(&area), static_cast<QWidget *>(nullptr)}) {
        SCOPED_TRACE(parent ? "framed" : "alone");
        kxGlobals::SetAppPath(tempDir.path());
        lin = std::make_unique<clsLIN>();
        lin->Init(parent, false);
        lin->Show();
        settle();
        frmLIN &p = panel();
        ASSERT_FALSE(p.isProMode());
        EXPECT_EQ(squeezed(p), QStringList());
        for (bool pro : {true, false, true}) {
            SCOPED_TRACE(pro ? "Pro" : "Easy");
            (pro ? p.mnuMode_Pro : p.mnuMode_Easy)->trigger();
            settle();
            EXPECT_EQ(p.txtPatternReceived->isVisible(), pro);
            EXPECT_EQ(squeezed(p), QStringList());
            // As large as its layout asks, no more: Easy gives the room back.
            EXPECT_EQ(p.size(), kx::wholeSizeHint(&p));
        }
        lin.reset();
        settle();
    }
}

// Left in Pro with File > Exit (the program hides the master on its request)
// and started again from its settings file, the panel shows the whole Pro
// layout: the sequencer's run control and "ms" label too, so the command list
// can be replayed without choosing Pro again.
TEST_F(LinPanelLayoutTest, ProRestartShowsTheWholeRunControlRow) {
    startMaster();
    QObject::connect(lin.get(), &clsLIN::UnloadRequest, lin.get(), [this] { lin->Hide(); });
    panel().mnuMode_Pro->trigger();
    lin->Show();
    settle();
    panel().findChild<QAction *>(QStringLiteral("mnuLiN_Exit"))->trigger();
    ASSERT_FALSE(panel().isVisible());
    lin.reset();
    settle();

    startMaster(true);
    lin->Show();
    settle();
    frmLIN &p = panel();
    ASSERT_TRUE(p.isProMode());
    EXPECT_EQ(p.windowTitle(), QStringLiteral("LIN master (Pro)"));
    const QList<QWidget *> row{p.cmdCtrlRun, p.chkSingleStep, p.cmdBreakpoint, p.cmdLogWait, p.txtWaitms, p.lblMs};
    for (QWidget *w : row)
        EXPECT_TRUE(w->isVisible()) << row.indexOf(w);
    EXPECT_TRUE(p.cmdLIN->isVisible());
    EXPECT_EQ(squeezed(p), QStringList());
    EXPECT_EQ(p.size(), kx::wholeSizeHint(&p));
}

// A panel maximised in the frame keeps filling it through a mode switch, and
// restored it takes the size of the mode it shows then, not the size it had
// in the other mode.
TEST_F(LinPanelLayoutTest, RestoredAfterASwitchWhileMaximisedTakesTheModesSize) {
    QMdiArea area;
    area.resize(1400, 1000);
    area.show();
    for (bool pro : {true, false}) {
        SCOPED_TRACE(pro ? "to Pro" : "to Easy");
        kxGlobals::SetAppPath(tempDir.path());
        lin = std::make_unique<clsLIN>();
        lin->Init(&area, false);
        frmLIN &p = panel();
        (pro ? p.mnuMode_Easy : p.mnuMode_Pro)->trigger();
        lin->Show();
        settle();
        auto *sub = qobject_cast<QMdiSubWindow *>(kx::panelWindow(&p));
        ASSERT_TRUE(sub);
        sub->showMaximized();
        settle();
        const QSize maximised = sub->size();
        (pro ? p.mnuMode_Pro : p.mnuMode_Easy)->trigger();
        settle();
        EXPECT_TRUE(sub->isMaximized());
        EXPECT_EQ(sub->size(), maximised);
        sub->showNormal();
        settle();
        EXPECT_EQ(p.txtPatternReceived->isVisible(), pro);
        EXPECT_EQ(squeezed(p), QStringList());
        EXPECT_EQ(p.size(), kx::wholeSizeHint(&p));
        lin.reset();
        settle();
    }
}

} // namespace
