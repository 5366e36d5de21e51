#include "frmDevices.h"

#include "core/services/kxGlobals.h"
#include "kxControls.h"
#include "kxError.h"
#include "kxImageList.h"
#include "kxMdiPanel.h"
#include "kxPrompter.h"
#include "kxTwips.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

namespace da = kx::devicearrangement;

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

int frmDevices::widthTwips() const { return kx::pixelsToTwips(m_area->width()) + da::kBorderTwips; }

int frmDevices::heightTwips() const { return kx::pixelsToTwips(m_area->height()) + da::kHeadTwips; }

void frmDevices::resizeWindowBy(int dw, int dh) {
    if (dw == 0 && dh == 0)
        return;
    QWidget *window = kx::panelWindow(this);
    window->resize(window->width() + dw, window->height() + dh);
    if (window != this)
        resize(width() + dw, height() + dh);
    if (layout())
        layout()->activate();
}

void frmDevices::setSizeTwips(int width, int height) {
    if (layout())
        layout()->activate();
    const int w = qMax(0, kx::twipsToPixels(width - da::kBorderTwips));
    const int h = qMax(0, kx::twipsToPixels(height - da::kHeadTwips));
    resizeWindowBy(w - m_area->width(), h - m_area->height());
}

void frmDevices::setWidthTwips(int width) {
    if (layout())
        layout()->activate();
    resizeWindowBy(qMax(0, kx::twipsToPixels(width - da::kBorderTwips)) - m_area->width(), 0);
}

void frmDevices::setLeastPanelArea(int width, int height) {
    m_area->setMinimumSize(qMax(0, kx::twipsToPixels(width)), qMax(0, kx::twipsToPixels(height)));
}

void frmDevices::setScrollMax(int max) {
    // Setting the range clamps the value; that is no scroll of the user's.
    const QSignalBlocker quiet(VScrollPos);
    VScrollPos->setRange(0, max);
}

void frmDevices::placeScrollBar(int heightTwips, int leftTwips, bool visible) {
    const int width = VScrollPos->sizeHint().width();
    const int left = qBound(0, kx::twipsToPixels(leftTwips), qMax(0, m_area->width() - width));
    VScrollPos->setGeometry(left, 0, width,
                            qMin(kx::twipsToPixels(heightTwips), m_area->height()));
    VScrollPos->setVisible(visible);
    VScrollPos->raise();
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

void frmDevices::keepMenuReachable() { setMinimumSize(m_menuBar->sizeHint()); }

void frmDevices::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    emit DevicesResized();
}

DevicesWindow *newDevicesWindow() { return new frmDevices(); }
