/*
 * Checks that the utility class opens the right windows: Display gives each object a viewer of its
 * own, Edit works in the shared viewer, and the about and log calls reach the shared about box and
 * log console. Those shared windows outlast a test, so it hides or empties what it uses.
 */
#include "kxTestFixture.h"

#include "clskxUtiLib.h"
#include "core/windows/frmAbout.h"
#include "core/windows/frmDisplay.h"
#include "core/windows/frmWinQuillCC.h"
#include "kxLineListModel.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTimer>

using namespace kx;

class UtiLibWindowsTest : public test::KxTest {};

TEST_F(UtiLibWindowsTest, EachObjectDisplaysInItsOwnViewer) {
    auto a = std::make_unique<clskxUtiLib>();
    auto b = std::make_unique<clskxUtiLib>();
    a->Display("alpha beta", "beta");
    b->Display("gamma", "");
    QList<frmDisplay *> shown;
    // The viewers are looked for among the application's windows. Hidden ones left by other tests
    // are skipped, so exactly two must remain.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *v = qobject_cast<frmDisplay *>(w); v && v->isVisible())
            shown << v;
    ASSERT_EQ(shown.size(), 2);
    // The order of topLevelWidgets() is not fixed, so the viewer is told by its text.
    frmDisplay *va = shown[0]->Content() == "alpha beta" ? shown[0] : shown[1];
    EXPECT_EQ(va->txtMessage()->textCursor().selectedText(), "beta");
    QPointer<frmDisplay> guard(va);
    a.reset();
    EXPECT_TRUE(guard.isNull()) << "releasing the object releases its viewer";
}

TEST_F(UtiLibWindowsTest, EditReturnsTheTextAsTheUserLeftIt) {
    clskxUtiLib util;
    // Edit does not return until the viewer is closed, so the user's part is queued beforehand and
    // runs while Edit waits. The plain line feed set there comes back as CR LF.
    QTimer::singleShot(0, [] {
        frmDisplay &v = sharedViewer();
        EXPECT_EQ(v.txtMessage()->textCursor().selectedText(), "two");
        v.txtMessage()->setPlainText("one\nchanged");
        v.close();
    });
    EXPECT_EQ(util.Edit("one\r\ntwo", "two"), "one\r\nchanged");
}

TEST_F(UtiLibWindowsTest, AboutAndLogEntry) {
    clskxUtiLib util;
    EXPECT_EQ(util.GetAbout(about_I2C), "kxLib " KXLIB3_VERSION_TEXT);
    util.ShowAbout(about_Sweeper);
    ASSERT_NE(sharedAboutBox(), nullptr);
    EXPECT_EQ(sharedAboutBox()->tbsAbout()->currentIndex(), 5);
    sharedAboutBox()->hide();

    logConsole().setLogEnabled(true);
    // Lines from earlier tests may still be in the shared list and would spoil the exact
    // comparison.
    logConsole().window(true)->lines().clear();
    util.logentry("from the utility class");
    EXPECT_EQ(logConsole().window()->lines().lines(), QStringList{"from the utility class"});
    logConsole().setLogEnabled(false);
    util.logentry("dropped");
    EXPECT_EQ(logConsole().window()->lines().count(), 1);
}
