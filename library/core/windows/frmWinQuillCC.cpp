/*
 * Shows log lines in a window that LogConsole creates when it is first needed. A text passes from
 * logentry through addText, which splits and trims it and appends the lines to m_model, the model
 * shown by m_list. Menu items and buttons act on the window or call back into the owning console,
 * for instance to switch logging. A close by the user only hides the window, whereas unloadWindow
 * lets go of it and has it destroyed. The window holds a reference to its console, so the console
 * must outlive it.
 */
#include "frmWinQuillCC.h"

#include "core/runtime/UtiLib.h"
#include "kxGPIBResetter.h"
#include "core/services/kxGlobals.h"
#include "kxLineListModel.h"
#include "kxControls.h"
#include "kxImageList.h"
#include "kxPrompter.h"
#include "kxScreen.h"
#include "kxTwips.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>

namespace kx {

frmWinQuillCC::frmWinQuillCC(LogConsole &owner) : m_owner(owner) {
    markForm(this, QStringLiteral("frmWinQuillCC"));
    registerLibraryForm(this);
    setWindowTitle(QStringLiteral("WinQuill ControlCenter"));

    auto *client = new QWidget(this);
    setCentralWidget(client);

    m_devices = new QComboBox(client);
    m_devices->setObjectName(QStringLiteral("ccDevicelist"));
    m_devices->setGeometry(QRect(QPoint(0, 0), QSize(twipsToPixels(4455), m_devices->sizeHint().height())));

    auto *clear = new QPushButton(QStringLiteral("&Clear"), client);
    clear->setObjectName(QStringLiteral("ccClear"));
    setGeometryTwips(clear, 5640, 0, 1095, 255);
    // m_model is still null here and is assigned a few lines below; the lambda reads it through
    // this, only at the click.
    connect(clear, &QPushButton::clicked, this, [this] { m_model->clear(); });

    auto *hide = new QPushButton(QStringLiteral("&Hide"), client);
    hide->setObjectName(QStringLiteral("Command1"));
    setGeometryTwips(hide, 6840, 0, 975, 255);
    connect(hide, &QPushButton::clicked, this, &QWidget::showMinimized);

    m_model = new LineListModel(this);
    m_list = new LineListView(client);
    m_list->setObjectName(QStringLiteral("ccConsole"));
    m_list->setLineModel(m_model);
    m_list->setFollowNewest(true);
    setGeometryTwips(m_list, 0, 420, 7935, 4155);

    m_commandline = new QLineEdit(QStringLiteral("Text1"), client);
    m_commandline->setObjectName(QStringLiteral("Commandline"));
    setGeometryTwips(m_commandline, 0, 4620, 7935, 225);

    buildMenus();
    // Fixed start position and client size of the design, which is also the
    // least size: the buttons keep their design places.
    const int menuH = menuBar()->sizeHint().height();
    // Takes the larger of the design size and what the controls need, in each direction. The menu
    // bar is measured after buildMenus has filled it, and its height is added because a main
    // window's geometry includes it.
    const QSize clientSize = twipsSize(7965, 4860).expandedTo(growToChildren(client));
    setGeometry(QRect(twipsRect(3720, 4080, 0, 0).topLeft(), clientSize + QSize(0, menuH)));
    setMinimumSize(size());
    setWindowIcon(kxGlobals::GetIconImageList().icon(QStringLiteral("pencil_yellow")));
    applyResizeRule();
}

frmWinQuillCC::~frmWinQuillCC() = default;

void frmWinQuillCC::buildMenus() {
    auto add = [this](QMenu *menu, const char *name, const QString &caption) {
        QAction *a = menu->addAction(caption);
        a->setObjectName(QLatin1String(name));
        a->setParent(this);  // so formControls sees it beside the other controls
        return a;
    };
    QMenu *file = menuBar()->addMenu(QStringLiteral("File"));
    file->menuAction()->setObjectName(QStringLiteral("CCfilemenu"));
    QAction *save = add(file, "CCsavefile", QStringLiteral("Save"));
    file->addSeparator();
    add(file, "CCprint", QStringLiteral("Print"));
    file->addSeparator();
    QAction *hide = add(file, "Cchide", QStringLiteral("Hide"));

    QMenu *edit = menuBar()->addMenu(QStringLiteral("Edit"));
    edit->menuAction()->setObjectName(QStringLiteral("cceditmenu"));
    QAction *editable = add(edit, "ccmakeeditable", QStringLiteral("Make Editable"));
    edit->addSeparator();
    add(edit, "cccut", QStringLiteral("Cut"));
    add(edit, "cccopy", QStringLiteral("Copy"));
    add(edit, "ccpaste", QStringLiteral("Paste"));

    QMenu *options = menuBar()->addMenu(QStringLiteral("Options"));
    options->menuAction()->setObjectName(QStringLiteral("ccdirectaction"));
    QAction *kill = add(options, "cckillbus", QStringLiteral("Reset Bus"));
    options->addSeparator();
    QAction *defer = add(options, "ccdefercalls", QStringLiteral("Defer Calls"));
    options->addSeparator();
    QAction *logOn = add(options, "mnuLogEnabled", QStringLiteral("Log Enabled"));

    QMenu *help = menuBar()->addMenu(QStringLiteral("Help"));
    help->menuAction()->setObjectName(QStringLiteral("cchelp"));
    QAction *contents = add(help, "cccontents", QStringLiteral("Contents"));
    help->addSeparator();
    QAction *about = add(help, "ccabout", QStringLiteral("About"));

    connect(save, &QAction::triggered, this, [] {
        prompter().msgBox(QStringLiteral("Koekoek"), vbYesNo | vbInformation, QStringLiteral("Blah"));
    });
    connect(hide, &QAction::triggered, this, &QWidget::showMinimized);
    connect(editable, &QAction::triggered, this, &frmWinQuillCC::toggleEditable);
    connect(kill, &QAction::triggered, this, &frmWinQuillCC::resetBus);
    // The check marks toggle by hand: a checkable action would also tick itself
    // on triggers made by code, and the items start without marks.
    connect(defer, &QAction::triggered, this, [defer] {
        defer->setCheckable(true);
        // kxMarked holds the real state, and unset counts as off. Once the action is checkable, Qt
        // flips its check mark before it emits triggered, so isChecked cannot tell the state
        // before the click. The first trigger gives on, the second off.
        defer->setChecked(!defer->property("kxMarked").toBool());
        defer->setProperty("kxMarked", defer->isChecked());
    });
    connect(logOn, &QAction::triggered, this, [this, logOn] {
        const bool on = !logOn->property("kxMarked").toBool();
        logOn->setCheckable(true);
        logOn->setChecked(on);
        logOn->setProperty("kxMarked", on);
        m_owner.setLogEnabled(on);
    });
    connect(contents, &QAction::triggered, this,
            [this] { m_owner.logentry(QStringLiteral("Sorry, help not availabe.")); });
    connect(about, &QAction::triggered, this, [this] {
        m_owner.logentry(QStringLiteral("GPIB support: kxLib GPIB core over NI-488.2, VISA or the GPIB device file"));
    });
}

// Finds a menu item by its exact object name, null when there is none. Searching direct children
// is enough because buildMenus makes the window the parent of the items it adds.
QAction *frmWinQuillCC::action(const char *name) const {
    return findChild<QAction *>(QLatin1String(name), Qt::FindDirectChildrenOnly);
}

// Switches the mark and the caption and makes the window higher or lower by the height of the
// command line. Switching on also empties that line; switching off keeps its text. The minimum
// size still limits the shrinking.
void frmWinQuillCC::toggleEditable() {
    QAction *a = action("ccmakeeditable");
    const bool on = !a->property("kxMarked").toBool();
    a->setCheckable(true);
    a->setChecked(on);
    a->setProperty("kxMarked", on);
    a->setText(on ? QStringLiteral("Editable") : QStringLiteral("Make Editable"));
    const int dh = m_commandline->height();
    if (on)
        m_commandline->clear();
    resize(width(), height() + (on ? dh : -dh));
    applyResizeRule();
}

void frmWinQuillCC::resetBus() {
    GPIBResetter *core = m_owner.gpibCore();
    if (!core) {
        // The GUI program never initialises the GPIB core: there is no bus to reset.
        prompter().msgBox(QStringLiteral("No GPIB bus has been initialised: nothing to reset."), vbOKOnly,
                          QStringLiteral("WARNING !"));
        return;
    }
    // Cancel, the second button, is the default, so a hasty Enter leaves the instruments alone;
    // only an explicit OK reaches GPIBReset.
    const int answer = prompter().msgBox(QStringLiteral("WARNING : This command will close all instruments "),
                                         vbOKCancel | vbExclamation | vbDefaultButton2, QStringLiteral("WARNING !"));
    if (answer == vbOK)
        core->GPIBReset();
}

QSize frmWinQuillCC::listSizeFor(const QSize &outerTwips) {
    return QSize(outerTwips.width() - 50, outerTwips.height() - 100);
}

void frmWinQuillCC::applyResizeRule() {
    if (!m_list || isMinimized())
        return;
    // The area below the menu bar stands for the outer window; the list keeps its
    // top and reaches to 100 twips above the bottom.
    const QWidget *client = centralWidget();
    // The list's top is taken off first because it stays where it is. For a client area of 7965 by
    // 4860 twips and a list at 420 this gives 7965 - 50 = 7915 by 4440 - 100 = 4340, so the list
    // ends at 4760.
    const QSize s = listSizeFor(QSize(pixelsToTwips(client->width()), pixelsToTwips(client->height() - m_list->y())));
    if (s.width() > 0 && s.height() > 0)
        m_list->resize(twipsSize(s.width(), s.height()));
    // The command line stays at 4620 twips, where the list can now reach over it, so it has to be
    // on top to remain visible.
    m_commandline->raise();
}

void frmWinQuillCC::resizeEvent(QResizeEvent *e) {
    QMainWindow::resizeEvent(e);
    applyResizeRule();
}

void frmWinQuillCC::closeEvent(QCloseEvent *e) {
    if (m_unloading) {
        hide();
        e->accept();
        deleteLater();
        return;
    }
    // The user's close only hides: the lines stay and the next line shows the window.
    e->ignore();
    hide();
}

void frmWinQuillCC::unload() {
    // Set before close, which runs closeEvent at once; without the flag that handler would refuse
    // the close and merely hide the window.
    m_unloading = true;
    close();
}

void frmWinQuillCC::addText(const QString &text) {
    // At most one line goes per text, not one per line added: starting from 5001 lines, a text of
    // one line leaves 5001 again, while one of three lines leaves 5003.
    if (m_model->count() > kKeepLines)
        m_model->removeFirst(1);
    // Only a carriage return with a line feed separates fields, and the first blank field ends the
    // text: of "a", blank, "b" only "a" is kept.
    const QStringList fields = text.split(QStringLiteral("\r\n"));
    for (const QString &raw : fields) {
        const QString field = UtiLib::TrimBlanks(raw);
        if (field.isEmpty())
            break;
        if (m_model->count() >= kMaxLines) {
            // Full: mark the loss once at the top and drop the rest of this text,
            // so the caller is never held up.
            if (m_model->line(0) != QLatin1String(kPurgedMarker))
                m_model->setLine(0, QLatin1String(kPurgedMarker));
            break;
        }
        m_model->append(field);
    }
}

void LogConsole::logentry(const QString &text) {
    // With logging off the text is dropped, and no window is created for it.
    if (!m_enabled)
        return;
    frmWinQuillCC *w = window(true);
    w->addText(text);
    // A window the user closed comes back with the next entry. A minimised one counts as visible
    // in Qt and stays minimised.
    if (!w->isVisible())
        w->show();
}

void LogConsole::Init(GPIBResetter *core) {
    m_core = core;
    window(true)->show();
}

void LogConsole::showCentred() {
    frmWinQuillCC *w = window(true);
    w->showNormal();
    if (QScreen *screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen()) {
        const QRect s = screen->geometry();
        const QSize outer = frameRect(w).size();
        placeFrame(w, QPoint(s.left() + s.width() / 2 - outer.width() / 2, s.top() + s.height() / 2 - outer.height() / 2),
                   screenArea(w));
    }
}

void LogConsole::unloadWindow() {
    if (!m_window)
        return;
    // The window goes at the next event-loop pass; a line logged before then
    // gets a fresh window.
    frmWinQuillCC *w = m_window;
    m_window = nullptr;
    w->unload();
}

// With create false this only looks, and the result may be null; with create true a missing window
// is built first.
frmWinQuillCC *LogConsole::window(bool create) {
    if (!m_window && create)
        m_window = new frmWinQuillCC(*this);
    return m_window;
}

LogConsole &logConsole() {
    static LogConsole console;  // lives until the library is unloaded
    return console;
}

} // namespace kx
