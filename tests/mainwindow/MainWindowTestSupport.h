#pragma once
// Starts the program in-process on a temporary application folder, with stub
// commanders and a recording desktop, and drives it through its real toolbar
// buttons and menu items.
#include "StubCommander.h"
#include "frmOptions.h"
#include "kxDesktop.h"
#include "kxMainMDI.h"
#include "kxStartUp.h"
#include "kxTestFixture.h"
#include "kxUtiLib.h"
#include "clskxUtiLib.h"

#include <QAction>
#include <QCheckBox>
#include <QMenu>
#include <QRadioButton>
#include <QTest>
#include <QToolBar>
#include <QUrl>
#include <functional>

namespace kx::test {

class RecordingDesktop final : public kxgui::Desktop {
public:
    RecordingDesktop() { kxgui::setDesktop(this); }
    ~RecordingDesktop() override { kxgui::setDesktop(nullptr); }
    bool openUrl(const QUrl &url) override {
        opened << url;
        return opens;
    }
    bool startProgram(const QString &program) override {
        started << program;
        return starts;
    }
    QList<QUrl> opened;
    QStringList started;
    bool opens = true;
    bool starts = true;
};

class MainWindowTest : public KxTest {
protected:
    QStringList journal;
    RecordingDesktop desktop;
    std::unique_ptr<kxgui::kxMainMDI> main;

    void TearDown() override {
        main.reset();
        flushDeletes();
    }

    static void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    kxgui::StartUpOptions options() {
        kxgui::StartUpOptions o;
        o.lockFolder = tempDir.path();
        o.setup.appFolder = tempDir.path();
        o.setup.documentFolder = tempDir.filePath(QStringLiteral("docs"));
        o.setup.splashPause = false;
        o.setup.commanders.i2c = [this] { return new StubCommander(QStringLiteral("frmStubI2C"), &journal); };
        o.setup.commanders.lin = [this] { return new StubCommander(QStringLiteral("frmStubLIN"), &journal); };
        return o;
    }

    // Saves options as the dialog keeps them, for the next start.
    void saveOptions(const std::function<void(kxgui::frmOptions &)> &set) {
        kxgui::utiLib().SetAppPath(tempDir.path());
        kxgui::frmOptions dialog;
        dialog.Init();
        set(dialog);
        dialog.Unload();
    }

    // The options most tests start with: the standard toolbar, no question
    // about the loggings at the end, no start-up tip.
    void savePlainOptions() {
        saveOptions([](kxgui::frmOptions &o) {
            o.optToolbar[1]->setChecked(true);
            o.chkWarnLoggings[0]->setChecked(false);
            o.chkStartUpTip->setChecked(false);
        });
    }

    void start(bool show = true) {
        main = kxgui::startUp(options());
        ASSERT_TRUE(main);
        if (show) {
            main->show();
            QCoreApplication::processEvents();
        }
    }

    StubCommander *cmdI2C() const { return static_cast<StubCommander *>(main->CmdI2C()); }
    StubCommander *cmdLIN() const { return static_cast<StubCommander *>(main->CmdLiN()); }
    QAction *item(const char *name) const { return main->findChild<QAction *>(QLatin1String(name)); }
    QMenu *menu(const char *name) const { return main->findChild<QMenu *>(QLatin1String(name)); }
    QToolBar *toolbar() const { return main->findChild<QToolBar *>(QStringLiteral("tbTools")); }

    // Clicks a toolbar button as the user does; a button that cannot be
    // clicked (hidden or disabled) is a test failure.
    void click(const char *key) {
        QAction *a = main->Button(QLatin1String(key));
        ASSERT_TRUE(a) << key;
        // The toolbar lays out buttons that were just shown on its next pass.
        QCoreApplication::processEvents();
        QWidget *w = toolbar()->widgetForAction(a);
        ASSERT_TRUE(w && w->isVisible() && w->isEnabled()) << key << " cannot be clicked";
        QTest::mouseClick(w, Qt::LeftButton);
    }
    void choose(const char *itemName) {
        QAction *a = item(itemName);
        ASSERT_TRUE(a) << itemName;
        ASSERT_TRUE(a->isEnabled()) << itemName << " is disabled";
        a->trigger();
    }
};

} // namespace kx::test
