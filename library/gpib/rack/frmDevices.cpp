#include "frmDevices.h"

#include "core/services/kxGlobals.h"
#include "core/services/kxSizesAsked.h"
#include "core/services/kxWindowsSettling.h"
#include "kxControls.h"
#include "kxError.h"
#include "kxImageList.h"
#include "kxMdiPanel.h"
#include "kxPrompter.h"
#include "kxScreen.h"
#include "kxTwips.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QResizeEvent>
#include <QScrollBar>
#include <QShowEvent>
#include <QStyle>
#include <QVBoxLayout>
#include <utility>

namespace da = kx::devicearrangement;

namespace {
// The window manager sizes a maximised, full-screen or minimised window.
constexpr Qt::WindowStates kHeldStates = Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen;
} // namespace

frmDevices::frmDevices(QWidget *parent) : DevicesWindow(parent) {
    kx::markForm(this, QStringLiteral("frmDevices"));
    setWindowTitle(QStringLiteral("Devices"));
    setWindowIcon(kxGlobals::GetIconImageList().icon(QStringLiteral("devices")));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_menuBar = new QMenuBar(this);
    layout->setMenuBar(m_menuBar);
    mnuDevices = m_menuBar->addMenu(QStringLiteral("Devices"));
    mnuDevices->setObjectName(QStringLiteral("mnuDevices"));
    auto item = [this](QAction *&action, const char *name, const QString &caption, const QKeySequence &key) {
        action = mnuDevices->addAction(caption);
        action->setObjectName(QLatin1String(name));
        action->setShortcut(key);
    };
    item(mnuDevices_Description, "mnuDevices_Description", QStringLiteral("&Description"), QKeySequence(QStringLiteral("Ctrl+D")));
    item(mnuDevices_Add, "mnuDevices_Add", QStringLiteral("&Add"), QKeySequence(QStringLiteral("Ctrl+A")));
    item(mnuDevices_Remove, "mnuDevices_Remove", QStringLiteral("&Remove"), QKeySequence(QStringLiteral("Ctrl+R")));
    item(mnuDevices_Load, "mnuDevices_Load", QStringLiteral("&Load"), QKeySequence(QStringLiteral("Ctrl+L")));
    item(mnuDevices_Save, "mnuDevices_Save", QStringLiteral("&Save"), QKeySequence(QStringLiteral("Ctrl+S")));
    item(mnuDevices_Arrange, "mnuDevices_Arrange", QStringLiteral("Line-up"), QKeySequence());
    keepMenuReachable();

    m_area = new QWidget(this);
    layout->addWidget(m_area, 1);
    VScrollPos = new QScrollBar(Qt::Vertical, m_area);
    VScrollPos->setObjectName(QStringLiteral("VScrollPos"));
    VScrollPos->setRange(0, 0);
    VScrollPos->hide();

    connect(mnuDevices_Description, &QAction::triggered, this, &frmDevices::askDescription);
    connect(mnuDevices_Add, &QAction::triggered, this, &frmDevices::AddDeviceManually);
    connect(mnuDevices_Remove, &QAction::triggered, this, &frmDevices::RemoveDeviceManually);
    connect(mnuDevices_Load, &QAction::triggered, this, [this] { chooseFile(false); });
    connect(mnuDevices_Save, &QAction::triggered, this, [this] { chooseFile(true); });
    connect(mnuDevices_Arrange, &QAction::triggered, this, [this] { emit ScrollDevices(0); });
    connect(VScrollPos, &QScrollBar::valueChanged, this, [this](int value) { emit ScrollDevices(value); });
    constexpr int kQuietMs = 250;
    m_resizeStopped.setSingleShot(true);
    m_resizeStopped.setInterval(kQuietMs);
    kx::settlesWindows(&m_resizeStopped);
    // A late report of an earlier size of the program's is no resize of the
    // user's: the screen guard gives the window its last one back.
    connect(&m_resizeStopped, &QTimer::timeout, this, [this] {
        if (isWindow() && isVisible() && !(windowState() & kHeldStates) && !kx::sizeOverLateReport(this))
            emit DevicesResizeEnded();
    });
    kx::registerLibraryForm(this);
}

// ---- Menu --------------------------------------------------------------------------------

void frmDevices::askDescription() {
    // Cancel gives the empty text, which is raised too.
    const QString text = kx::prompter().inputBox(
        QStringLiteral("Device collection description:\r\n(saved with devices)"), QString(), QString());
    emit DescriptionChanged(text);
}

void frmDevices::chooseFile(bool save) {
    try {
        if (LastFileSpec.isEmpty())
            LastFileSpec = QDir::cleanPath(kxGlobals::GetAppPath()) + QStringLiteral("/*.kxD");
        kx::FileDialogRequest request;
        request.save = save;
        request.title = save ? QStringLiteral("Save Devices to file") : QStringLiteral("Load Devices from file");
        request.initialDir = QFileInfo(LastFileSpec).path();
        request.fileName = QFileInfo(LastFileSpec).fileName();
        request.filter = QStringLiteral("kxLib Devices (*.kxD)|*.kxD|Text Files & (*.txt)|*.txt|All Files (*.*)|*.*");
        // The rack asks before it overwrites and says when a file is missing.
        request.overwritePrompt = false;
        request.fileMustExist = false;
        const QString chosen = kx::prompter().fileDialog(request);
        if (chosen.isEmpty())
            return;
        LastFileSpec = chosen;
        if (save)
            emit SaveDevices(chosen);
        else
            emit LoadDevices(chosen);
    } catch (const kx::Error &e) {
        kx::prompter().msgBox(e.text() + QStringLiteral("\r\n") + e.source(), kx::vbOKOnly);
    }
}

// ---- Geometry ----------------------------------------------------------------------------

int frmDevices::scrollValue() const { return VScrollPos->value(); }

int frmDevices::scrollBarWidthTwips() const {
    return kx::pixelsToTwips(VScrollPos->sizeHint().width());
}

// The twips last asked for while the panel area still has their pixels: a
// pixel holds more than one twip.
static int areaTwips(int asked, int pixels) {
    return asked >= 0 && kx::twipsToPixels(asked) == pixels ? asked : kx::pixelsToTwips(pixels);
}

// The panel area's size as the window's size gives it: inside a resize of the
// window the area itself may not be laid out yet. A window held within less
// room than a panel (docked into a small MDI area) scrolls its contents: the
// area is as large as the scroll area lays it out.
QSize frmDevices::areaSize() const {
    if (kx::scrolledContents(this))
        return m_area->size();
    return QSize(width(), qMax(0, height() - menuHeight(width())));
}

int frmDevices::widthTwips() const { return areaTwips(m_askedArea.width(), areaSize().width()) + da::kBorderTwips; }

int frmDevices::heightTwips() const {
    return areaTwips(m_askedArea.height(), areaSize().height()) + da::kHeadTwips;
}

// The window's own size (its menu bar above the panel area) for a panel area of w x h pixels.
QSize frmDevices::sizeForPanelArea(int w, int h) const { return QSize(w, h + menuHeight(w)); }

// The menu bar's height in a window of that width: its items may wrap.
int frmDevices::menuHeight(int width) const {
    const QSize hint = m_menuBar->sizeHint();
    return qMax(hint.height(), m_menuBar->heightForWidth(qMax(width, hint.width())));
}

void frmDevices::sizePanelArea(int w, int h) {
    const QSize before = size();
    setSizeIncrement(0, 0);
    kx::resizePanelTo(this, sizeForPanelArea(qMax(0, w), qMax(0, h)));
    publishSteps();
    if (layout())
        layout()->activate();
    keepMenuReachable();
    // A window manager that is still framing the window may give it an
    // earlier size of the program's again afterwards (fluxbox does): the
    // screen guard gives it the last one back once its reports stop.
    if (isWindow() && isVisible() && size() != before)
        kx::sizeAsked(this);
}

void frmDevices::setSizeTwips(int width, int height) {
    m_askedArea = QSize(qMax(0, width - da::kBorderTwips), qMax(0, height - da::kHeadTwips));
    sizePanelArea(kx::twipsToPixels(m_askedArea.width()), kx::twipsToPixels(m_askedArea.height()));
}

QSize frmDevices::sizeTwipsFor(int width, int height) {
    const QSize area(kx::twipsToPixels(qMax(0, width - da::kBorderTwips)),
                     kx::twipsToPixels(qMax(0, height - da::kHeadTwips)));
    const QSize asked = sizeForPanelArea(area.width(), area.height());
    const QSize got = kx::panelSizeWithin(this, asked);
    if (got == asked)
        return QSize(width, height);
    const int areaHeight = qMax(0, got.height() - menuHeight(got.width()));
    return QSize(got.width() == asked.width() ? width : kx::pixelsToTwips(got.width()) + da::kBorderTwips,
                 areaHeight == area.height() ? height : kx::pixelsToTwips(areaHeight) + da::kHeadTwips);
}

void frmDevices::setWidthTwips(int width) {
    if (layout())
        layout()->activate();
    m_askedArea.setWidth(qMax(0, width - da::kBorderTwips));
    const int pixels = kx::twipsToPixels(m_askedArea.width());
    if (!isWindow() || !isVisible() || (windowState() & kHeldStates)) {
        sizePanelArea(pixels, areaSize().height());
        return;
    }
    // A shown window of its own keeps the height the user gave it, also one
    // the window manager let reach beyond the work area.
    const QSize before = size();
    setSizeIncrement(0, 0);
    resize(QLayout::closestAcceptableSize(this, QSize(sizeForPanelArea(pixels, 0).width(), height())));
    publishSteps();
    keepMenuReachable();
    if (size() != before)
        kx::sizeAsked(this);
}

void frmDevices::setLeastPanelArea(int width, int height) {
    m_leastArea = QSize(qMax(0, kx::twipsToPixels(width)), qMax(0, kx::twipsToPixels(height)));
    keepMenuReachable();
}

void frmDevices::setScrollMax(int max) {
    // Setting the range clamps the value; that is no scroll of the user's.
    const QSignalBlocker quiet(VScrollPos);
    VScrollPos->setRange(0, max);
}

void frmDevices::setScrollValue(int value) {
    const QSignalBlocker quiet(VScrollPos);
    VScrollPos->setValue(value);
}

void frmDevices::placeScrollBar(int heightTwips, int leftTwips, bool visible) {
    const int width = VScrollPos->sizeHint().width();
    const QSize area = areaSize();
    const int left = qBound(0, kx::twipsToPixels(leftTwips), qMax(0, area.width() - width));
    VScrollPos->setGeometry(left, 0, width, qMin(kx::twipsToPixels(heightTwips), area.height()));
    VScrollPos->setVisible(visible);
    VScrollPos->raise();
}

void frmDevices::placeScrollBarAtEdge(bool visible) {
    if (layout())
        layout()->activate();
    const int width = VScrollPos->sizeHint().width();
    const QSize area = areaSize();
    VScrollPos->setGeometry(qMax(0, area.width() - width), 0, width, area.height());
    VScrollPos->setVisible(visible);
    VScrollPos->raise();
}

void frmDevices::setPanelSteps(int panelWidth, bool scrollBar) {
    const int step = panelWidth > 0 ? kx::twipsToPixels(panelWidth) : 0;
    // The window as the arrangement sizes it for one panel is the first step.
    const int base = step > 0 && scrollBar ? kx::twipsToPixels(panelWidth + scrollBarWidthTwips()) - step : 0;
    const bool changed = step != m_stepWidth || base != m_stepBase;
    m_stepWidth = step;
    m_stepBase = base;
    publishSteps();
    if (changed)
        keepMenuReachable();
}

// The window system steps the width the user drags through whole panels (an
// X11 window manager does), so a drag ends on whole panels without the
// program asking for a size of its own while the window manager drags. A
// window manager keeps a window on its steps whenever they change, cutting
// its width down to the step below: the steps are the window system's only
// while the window's width is one of them (a window one panel wide without
// the scroll bar would otherwise be cut to the bar's width once the bar
// needs to show), and a size the program asks goes out without them.
void frmDevices::publishSteps() {
    const bool onSteps =
        m_stepWidth > 0 && width() >= m_stepBase + m_stepWidth && (width() - m_stepBase) % m_stepWidth == 0;
    const QSize increment = onSteps ? QSize(m_stepWidth, 1) : QSize(0, 0);
    const QSize base = onSteps ? QSize(m_stepBase, menuHeight(width())) : QSize(0, 0);
    if (increment == sizeIncrement() && base == baseSize())
        return;
    // In the order that never has the window manager keep the window on a
    // mix of the old steps and the new.
    if (onSteps) {
        setBaseSize(base);
        setSizeIncrement(increment);
    } else {
        setSizeIncrement(increment);
        setBaseSize(base);
    }
}

// ---- Window events -----------------------------------------------------------------------

void frmDevices::closeEvent(QCloseEvent *event) {
    event->ignore();
    hide();
    emit UnloadRequest();
}

void frmDevices::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        keepMenuReachable();
}

// The menu whole, and the panel area as large as the rack asks: no narrower
// than the first of the resize steps, which a window manager would
// otherwise take below it.
void frmDevices::keepMenuReachable() {
    int width = m_leastArea.width();
    // A window of its own no wider than it is, though: a larger least width
    // would have the window resized on its own, a request of the program's
    // between those the window manager answers. The program's sizes raise
    // it. A sub-window of an MDI area is sized at once: its panel area holds
    // a whole panel and the scroll bar beside it.
    if (m_stepWidth > 0)
        width = qMax(width, isWindow() ? qMin(m_stepBase + m_stepWidth, this->width()) : m_stepBase + m_stepWidth);
    if (kx::scrolledContents(this)) {
        // Held within less room than that, the window scrolls its contents:
        // the panel area keeps its least size in there, and the window the
        // room it was given.
        m_area->setMinimumSize(width, m_leastArea.height());
        return;
    }
    width = qMax(width, m_menuBar->sizeHint().width());
    setMinimumSize(width, menuHeight(width) + m_leastArea.height());
}

// The window system maps the window at the size it has when it shows.
void frmDevices::showEvent(QShowEvent *event) {
    DevicesWindow::showEvent(event);
    if (isWindow() && !event->spontaneous())
        kx::sizeAsked(this);
}

// Whatever size the window gets, the user's, the window manager's or the
// one the program asked for, the rack lays its panels out for it; it asks
// for no size in answer, only for whole panels' width once the user's
// resize has ended.
void frmDevices::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    publishSteps();
    // A window manager drags a window by a place of its own, which a
    // request of the program's in between would move; nor does it tell when
    // the drag ends: once its reports stop.
    if (isWindow() && isVisible() && !(windowState() & kHeldStates))
        m_resizeStopped.start();
    QWidget *frame = kx::panelWindow(this);
    if (frame != this && frame != m_subWindow) {
        if (m_subWindow)
            m_subWindow->removeEventFilter(this);
        m_subWindow = frame;
        frame->installEventFilter(this);
    }
    emit DevicesResized();
}

// An MDI area lets the user drag a sub-window's edge to any width: the
// rack steps it to whole panels once the user lets go.
bool frmDevices::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_subWindow) {
        if (event->type() == QEvent::MouseButtonPress) {
            m_pressedSize = size();
        } else if (event->type() == QEvent::MouseButtonRelease && m_pressedSize.isValid()) {
            const bool resized = size() != std::exchange(m_pressedSize, QSize());
            if (resized)
                emit DevicesResizeEnded();
        }
    }
    return DevicesWindow::eventFilter(watched, event);
}

DevicesWindow *newDevicesWindow() { return new frmDevices(); }
