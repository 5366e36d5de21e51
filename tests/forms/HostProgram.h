#pragma once
// A host program of the library's own, as the tests of the windows it shows
// make one (offscreen and on a real desktop): where it docks a library window
// (on its own, into a small or a large main window of its own, or into that
// window's MDI area), its main window, and the library's windows it docks
// there: a rack of devices, W2TAP and the log interpreter.
#include "FormTable.h"

#include "clsDevice.h"
#include "clsGPIBCore.h"
#include "clsLPT.h"
#include "clsLogInterpret.h"
#include "clsW2TAP.h"
#include "colGPIBDevices.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QScrollBar>
#include <gtest/gtest.h>
#include <memory>

namespace kx::test {

// Where the host puts the library's window.
struct Dock {
    const char *name;
    QSize host;  // none: on its own
    bool mdi;
};

inline const Dock kDocks[] = {
    {"on its own", {}, false},
    {"in a small host window", {640, 420}, false},
    {"in a large host window", {1200, 740}, false},
    {"in a small host's MDI area", {640, 420}, true},
    {"in a large host's MDI area", {1200, 740}, true},
};

// A host program's main window, of the dock's size, not shown yet: a menu
// bar over its client area, or over an MDI area that scrolls to its
// sub-windows. None for a library window on its own.
struct HostWindow {
    std::unique_ptr<QMainWindow> window;
    QMdiArea *area = nullptr;

    explicit HostWindow(const Dock &dock) {
        if (dock.host.isEmpty())
            return;
        window = std::make_unique<QMainWindow>();
        window->setWindowTitle(QStringLiteral("Host program"));
        window->menuBar()->addMenu(QStringLiteral("&File"));
        window->menuBar()->addMenu(QStringLiteral("&Help"));
        if (dock.mdi) {
            area = new QMdiArea;
            area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
            area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
            window->setCentralWidget(area);
        } else {
            window->setCentralWidget(new QWidget);
        }
        window->resize(dock.host);
    }
    // What the host hands to the library's Init.
    QWidget *parent() const { return area ? static_cast<QWidget *>(area) : window.get(); }
};

// The window the user moves and sizes for a library window: its sub-window in
// an MDI area, else the window itself.
inline QWidget *frameOf(QWidget *w) {
    auto *sub = qobject_cast<QMdiSubWindow *>(w->parentWidget());
    return sub ? sub : w;
}

// The shown library window of that form, the one with that caption when given.
inline QWidget *shownForm(const char *name, const QString &caption = QString()) {
    for (QWidget *w : QApplication::allWidgets())
        if (w->objectName() == QLatin1String(name) && w->isVisible() &&
            (caption.isEmpty() || w->windowTitle() == caption))
            return w;
    return nullptr;
}

// A rack of generic devices on the simulated bus, docked where the host says.
struct Rack {
    clsGPIBCore core;
    colGPIBDevices rack;

    explicit Rack(QWidget *parent) {
        core.GPIBInit();
        rack.Init(&core, parent);
    }
    void add(int n) {
        for (int i = int(rack.Count()) + 1; i <= n; ++i)
            rack.Add(&core, mod_Voltmeter, QStringLiteral("D%1").arg(i), 5, acc_Slow, QString(), dev_Generic, units_DC);
    }
    QWidget *container() const { return rack.Container(); }
    QScrollBar *scrollBar() const { return container()->findChild<QScrollBar *>(QStringLiteral("VScrollPos")); }
    QWidget *panelArea() const { return rack.Item(1)->Form()->parentWidget(); }
    void trigger(const char *item) const {
        QAction *a = container()->findChild<QAction *>(QLatin1String(item));
        ASSERT_TRUE(a) << item;
        a->trigger();
        kx::forms::showSettled(container()->window());
    }
};

// W2TAP on the first parallel port, docked where the host says and shown.
struct ShownW2TAP {
    clsLPT lpt;
    clsW2TAP tap;

    explicit ShownW2TAP(QWidget *parent) {
        lpt.Init(port2_LPT1);
        tap.Init(&lpt, parent);
        tap.Show();
    }
};

// The log interpreter with a bench script of 40 commands, docked where the
// host says and shown.
struct ShownLogInterpreter {
    clsLogInterpret log;

    explicit ShownLogInterpreter(QWidget *parent) {
        log.Init(false, caption(), parent);
        for (int i = 0; i < 40; ++i)
            log.Entry(QStringLiteral("command %1").arg(i));
        log.Show();
    }
    static QString caption() { return QStringLiteral("Bench script"); }
};

} // namespace kx::test
