// The log interpreter window: controls, layout, the paged list with its
// current line, the scroll bar, the line-number box, the console and the
// device callbacks.
#include "w2tap/frmLogInterpret.h"
#include "kxTextFile.h"

#include "RunHaltCtrl.h"
#include "clsSaveLoadSettings.h"
#include "clsXTimer.h"
#include "core/runtime/UtiLib.h"
#include "core/windows/frmDisplay.h"
#include "kxCtrlProps.h"
#include "core/services/kxGlobals.h"
#include "kxLineListModel.h"
#include "core/runtime/kxVariant.h"
#include "kxClock.h"
#include "kxControls.h"
#include "kxError.h"
#include "kxMdiPanel.h"
#include "kxPrompter.h"
#include "kxTwips.h"
#include "w2tap/LogScript.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QStyledItemDelegate>

namespace {

using kx::kCrLf;
// Used twice: RowDelegate draws rows at this height and arrange() divides the list height by it.
// Both uses have to share one value, or m_visibleLines no longer matches the rows on the screen.
constexpr int kRowTwips = 219;
constexpr int kMinWidth = 5760;
constexpr int kMinHeight = 3120;
constexpr int kConsoleEntries = 16;
constexpr double kPaintIntervalMs = 16;

// Rows of the list at the height the layout counts with.
class RowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The height ignores the font, so the rows keep the height from which the layout works out the
    // visible lines; the width still comes from the text.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        s.setHeight(kx::twipsToPixels(kRowTwips));
        return s;
    }
};

// Qt::TabFocus lets the Tab key reach the button while a mouse click leaves the focus where it
// was, so the list goes on receiving its keys after a click. The index tells apart buttons that
// share a name, such as the two "cmdUpDown".
QPushButton *button(QWidget *parent, const char *name, const QString &caption, const QString &tip, int index = -1) {
    auto *b = kx::named(new QPushButton(caption, parent), name, index);
    b->setToolTip(tip);
    b->setFocusPolicy(Qt::TabFocus);
    return b;
}

// The status line: a text longer than the line is cut, not a reason to widen the window.
class StatusLine : public QLabel {
public:
    using QLabel::QLabel;
    // layoutNeeds() reads this height for the status line, so only the width is given up.
    QSize minimumSizeHint() const override { return QSize(0, QLabel::minimumSizeHint().height()); }
};

// The frames hold their controls as closely as the design did.
void compact(QLayout *layout) {
    layout->setSpacing(kx::twipsToPixels(30));
    layout->setContentsMargins(kx::twipsToPixels(60), kx::twipsToPixels(15), kx::twipsToPixels(60), kx::twipsToPixels(45));
}

QString nameOf(const QObject *ctl) { return ctl ? ctl->objectName() : QString(); }

// A null pointer has the empty name and so matches none of the control names the device callbacks
// compare with.
bool isNamed(const QObject *ctl, const char *name) {
    return nameOf(ctl).compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

} // namespace

// ---- Layout -------------------------------------------------------------------------

LogWindowLayout LogWindowLayout::arrange(int W, int H, const Needs &needs) {
    // Works in twips. The command frame hangs from the top, the status line, file frame and
    // console are stacked upwards from the bottom, and the list takes what is left between them.
    // Sizes below the minimum are raised, so the result can be larger than W and H.
    LogWindowLayout l;
    // 95 is the gap above the list and 25 the gap below it, together the 120 taken off in
    // listHeight. At exactly this height the list gets needs.listHeight and is never squeezed to
    // nothing.
    const int fixedHeight = needs.cmdsHeight + 95 + needs.listHeight + 25 + needs.consoleHeight + needs.filesHeight +
                            needs.statusHeight + 400;
    l.width = W = qMax(qMax(W, kMinWidth), needs.width);
    l.height = H = qMax(qMax(H, kMinHeight), fixedHeight);
    l.fraCmds = QRect(60, 0, W - 60 - 180, needs.cmdsHeight);
    l.lblStatus = QRect(90, H - needs.statusHeight - 400, W - 60 - 180, needs.statusHeight);
    l.fraFiles = QRect(60, l.lblStatus.top() - needs.filesHeight, W - 60 - 180, needs.filesHeight);
    // Starts at 240 to leave room for the prompt, which fills 60 to 240, yet ends at W - 180 like
    // the frames: 240 + (W - 240 - 180).
    l.cmbConsole = QRect(240, l.fraFiles.top() - needs.consoleHeight, W - 240 - 180, needs.consoleHeight);
    l.lblConsolePrompt = QRect(60, l.cmbConsole.top() + 60, 180, 240);
    const int listTop = l.fraCmds.top() + l.fraCmds.height() + 95;
    const int listHeight = l.cmbConsole.top() - l.fraCmds.top() - l.fraCmds.height() - 120;
    l.lstLog = QRect(60, listTop, W - 60 - 180, listHeight);
    // Counts whole rows only: a list 5000 twips high gives 5000 / 219 = 22. rows() adds one for
    // the row cut off at the bottom.
    l.visibleLines = listHeight / kRowTwips;
    // The bar lies over the right 195 twips of the list instead of beside it, which is why
    // applyLayout() raises it. The edge is left + width because QRect::right() is one less.
    l.scrlLog = QRect(l.lstLog.left() + l.lstLog.width() - 195, listTop, 195, listHeight);
    return l;
}

// Takes the default member values of Needs, the same ones layoutNeeds() starts from as lower
// limits.
LogWindowLayout LogWindowLayout::arrange(int W, int H) { return arrange(W, H, Needs()); }

LogWindowLayout::Needs frmLogInterpret::layoutNeeds() const {
    // What the font in force asks of the fixed parts, never less than the design.
    auto height = [](const QWidget *w) { return kx::pixelsToTwips(w->minimumSizeHint().height()); };
    auto width = [](const QWidget *w) { return kx::pixelsToTwips(w->minimumSizeHint().width()); };
    LogWindowLayout::Needs n;
    n.cmdsHeight = qMax(n.cmdsHeight, height(m_fraCmds));
    n.consoleHeight = qMax(n.consoleHeight, height(m_cmbConsole));
    n.filesHeight = qMax(n.filesHeight, height(m_fraFiles));
    n.statusHeight = qMax(n.statusHeight, height(m_lblStatus));
    // One row at the fixed height or the font's height, whichever is larger, plus the list's frame
    // above and below, so that at least one line can be read at the smallest window size.
    const int row = qMax(kx::twipsToPixels(kRowTwips), m_lstLog->fontMetrics().height());
    n.listHeight = kx::pixelsToTwips(row + 2 * m_lstLog->frameWidth());
    // The combo box starts 180 twips further right than the frames, hence its extra 180. The final
    // 60 + 180 are the window's left and right margins. The status line is left out because its
    // text may be cut.
    n.width = qMax(qMax(width(m_fraCmds), width(m_fraFiles)), width(m_cmbConsole) + 180) + 60 + 180;
    return n;
}

// ---- Construction ---------------------------------------------------------------------

frmLogInterpret::frmLogInterpret(QWidget *parent)
    : QWidget(parent),
      m_dragDrop([this](QWidget *target) {
                     if (target == m_txtIP)
                         target->setFocus();
                 },
                 [](QWidget *target, QObject *) {
                     // The cast gives null for the line-number box, which then only takes the
                     // focus; a combo box also opens its list.
                     target->setFocus();
                     if (auto *combo = qobject_cast<QComboBox *>(target))
                         combo->showPopup();
                 }) {
    kx::markForm(this, QStringLiteral("frmLogInterpret"));
    kx::registerLibraryForm(this);
    setWindowTitle(QStringLiteral("Log Viewer & Interpreter"));
    // Has to exist before build(), which hands the engine's model to the list view. As a child of
    // the window it is deleted with it.
    m_engine = new LogInterpreter(this);
    m_engine->setPanel(this);
    build();
    connectControls();
    // Initialize: 25 rows until the first layout.
    m_visibleLines = 25;
    m_scrlLog->setPageStep(25);
    // Load: the empty log.
    model().setLines({QString()});
    // With the pointer at -1, the Refresh(0) below computes a row of -1 and clears the selection,
    // so the empty log starts without a current line.
    m_engine->setIP(-1);
    const LogWindowLayout l = LogWindowLayout::arrange(kMinWidth, 9085, layoutNeeds());
    applyLayout(l);
    // Recorded before resize(), so that a resize event finds the twips asked for and
    // twipsGeometry() need not convert back from pixels.
    m_windowTwips = QRect(0, 0, l.width, l.height);
    resize(kx::twipsToPixels(l.width), kx::twipsToPixels(l.height));
    Refresh(0);
    UpdateScrollRange();
}

frmLogInterpret::~frmLogInterpret() = default;

void frmLogInterpret::place(QWidget *w, const QRect &twips) {
    kx::setGeometryTwips(w, twips.left(), twips.top(), twips.width(), twips.height());
}

// The event filters are installed in a loop at the end, because findChildren() finds only widgets
// that exist by then. A control created after that loop would get past the window's key handling.
void frmLogInterpret::build() {
    // Inside the frames Qt layouts keep every control at least as large as
    // its text needs; the frames themselves are placed by the window's rules.
    auto *fraCmds = kx::named(new QGroupBox(QStringLiteral("Edit && Run Tools"), this), "fraCmds");
    m_fraCmds = fraCmds;
    auto *cmds = new QGridLayout(fraCmds);
    compact(cmds);
    m_cmdCtrlRun = kx::named(new RunHaltCtrl(fraCmds), "cmdCtrlRun");
    m_cmdCtrlRun->setToolTip(QStringLiteral("Run [F5], Step [F8], Pause [SPACE], Stop [ESC](GoTo 0)"));
    m_cmdCtrlRun->setMinimumSize(kx::twipsSize(765, 345).expandedTo(m_cmdCtrlRun->minimumSizeHint()));
    m_cmbSteps = kx::named(new QComboBox(fraCmds), "cmbSteps");
    kx::makeEditable(m_cmbSteps);
    // Each item carries its step count as data: entry 0 is -1 for an unlimited run, and from entry
    // 1 on the index equals the count. F5 and F8 in onListKey() select entries 0 and 1 by
    // position, so the order matters.
    m_cmbSteps->addItem(QStringLiteral("Run"), -1);
    m_cmbSteps->addItem(QStringLiteral("Single step"), 1);
    for (int n = 2; n <= 9; ++n)
        m_cmbSteps->addItem(QString::number(n), n);
    // No item is selected, only the text "1" is shown, so GetStepsToDo() reads the text and gives
    // one step until something is chosen.
    m_cmbSteps->setCurrentIndex(-1);
    m_cmbSteps->setEditText(QStringLiteral("1"));
    m_txtIP = kx::named(new QLineEdit(fraCmds), "txtIP");
    m_cmdUpDown[0] = button(fraCmds, "cmdUpDown", QStringLiteral("Up"), QStringLiteral("Move current line 1 line up"), 0);
    m_cmdUpDown[1] = button(fraCmds, "cmdUpDown", QStringLiteral("Dn"), QStringLiteral("Move current line 1 line down"), 1);
    m_cmdDelLine = button(fraCmds, "cmdDelLine", QStringLiteral("Delete"), QStringLiteral("Delete current line (DELETE)"));
    m_cmdDelLine->setIcon(style()->standardIcon(QStyle::SP_TrashIcon));
    m_cmdInsert = button(fraCmds, "cmdInsert", QStringLiteral("Ins"), QStringLiteral("Insert new line (INSERT)"));
    m_cmdEdit = button(fraCmds, "cmdEdit", QStringLiteral("Edit"), QStringLiteral("Edit current line (ENTER)"));
    m_cmdClear = button(fraCmds, "cmdClear", QStringLiteral("Clear"), QStringLiteral("Clear All"));
    m_cmdAdd = button(fraCmds, "cmdAdd", QStringLiteral("Add"), QStringLiteral("Append new line to the end (+)"));
    cmds->addWidget(m_cmdCtrlRun, 0, 0);
    cmds->addWidget(m_cmbSteps, 1, 0);
    cmds->addWidget(m_txtIP, 2, 0);
    cmds->addWidget(m_cmdUpDown[0], 0, 1);
    cmds->addWidget(m_cmdUpDown[1], 1, 1);
    cmds->addWidget(m_cmdDelLine, 2, 1, 1, 2);
    cmds->addWidget(m_cmdInsert, 0, 2);
    cmds->addWidget(m_cmdAdd, 0, 3);
    cmds->addWidget(m_cmdEdit, 1, 2, 1, 2);
    cmds->addWidget(m_cmdClear, 2, 3);

    auto *fraInsert = kx::named(new QGroupBox(QStringLiteral("Insert"), fraCmds), "fraInsert");
    m_fraInsert = fraInsert;
    auto *insert = new QGridLayout(fraInsert);
    compact(insert);
    m_cmdBreakpoint = button(fraInsert, "cmdBreakpoint", QStringLiteral("Break"), QStringLiteral("Inserts/removes breakpoint (F9)"));
    m_cmdWait = button(fraInsert, "cmdWait", QStringLiteral("Wait"), QStringLiteral("Insert the Wait command (F5)"));
    m_txtWaitms = kx::named(new QLineEdit(QStringLiteral("100"), fraInsert), "txtWaitms");
    m_txtWaitms->setToolTip(QStringLiteral("Wait interval in ms, entered by Wait button"));
    m_lblms = kx::named(new QLabel(QStringLiteral("ms"), fraInsert), "lblms");
    m_cmdRepeat[0] = button(fraInsert, "cmdRepeat", QStringLiteral("Repeat"), QStringLiteral("Insert the Repeat clause (F3)"), 0);
    m_cmdRepeat[1] = button(fraInsert, "cmdRepeat", QStringLiteral("EndRepeat"), QStringLiteral("Insert the End Repeat clause (F4)"), 1);
    m_txtRepeat = kx::named(new QLineEdit(QStringLiteral("10"), fraInsert), "txtRepeat");
    m_txtRepeat->setToolTip(QStringLiteral("Count down constant for Repeat-End Repeat cycle (0=forever)"));
    for (QLineEdit *box : {m_txtWaitms, m_txtRepeat})
        box->setMinimumWidth(kx::twipsToPixels(525));
    insert->addWidget(m_cmdBreakpoint, 0, 0);
    insert->addWidget(m_cmdWait, 0, 1);
    insert->addWidget(m_txtWaitms, 0, 2);
    insert->addWidget(m_lblms, 0, 3);
    insert->addWidget(m_cmdRepeat[0], 1, 0);
    insert->addWidget(m_txtRepeat, 1, 1);
    insert->addWidget(m_cmdRepeat[1], 1, 2, 1, 2);
    cmds->addWidget(fraInsert, 0, 4, 3, 1);
    // Column 5 holds no control. It takes the spare width, which keeps the buttons together on the
    // left when the window grows.
    cmds->setColumnStretch(5, 1);

    m_lstLog = kx::named(new kx::LineListView(this), "lstLog");
    m_lstLog->setLineModel(&m_engine->model());
    m_lstLog->setFollowNewest(false);
    m_lstLog->setAutoScroll(false);
    // The view's own bar is hidden but still does the scrolling: showRows() sets its value, while
    // the user works with m_scrlLog.
    m_lstLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // With scrolling by item the value of the view's bar is a row number, so showRows() can assign
    // m_topLine to it directly. Scrolling by pixel would make the same number mean pixels.
    m_lstLog->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    // The view does not take ownership of a delegate; the parent passed here sees to its deletion.
    m_lstLog->setItemDelegate(new RowDelegate(m_lstLog));
    QFont mono(QStringLiteral("Courier New"));
    mono.setStyleHint(QFont::Monospace);
    mono.setPointSizeF(font().pointSizeF());
    m_lstLog->setFont(mono);
    m_scrlLog = kx::named(new QScrollBar(Qt::Vertical, this), "scrlLog");
    m_scrlLog->setSingleStep(1);

    m_lblConsolePrompt = kx::named(new QLabel(QStringLiteral(">"), this), "lblConsolePrompt");
    m_cmbConsole = kx::named(new QComboBox(this), "cmbConsole");
    kx::makeEditable(m_cmbConsole);
    m_cmbConsole->setEditText(QStringLiteral("Command console"));

    auto *fraFiles = kx::named(new QGroupBox(QStringLiteral("File Save and Load"), this), "fraFiles");
    m_fraFiles = fraFiles;
    m_cmbFileSpec = kx::named(new QComboBox(fraFiles), "cmbFileSpec");
    kx::makeEditable(m_cmbFileSpec);
    m_cmbFileSpec->setToolTip(QStringLiteral("Reloads one of recently handled files"));
    m_lblFileChanged = kx::named(new QLabel(QStringLiteral("!"), fraFiles), "lblFileChanged");
    m_lblFileChanged->setToolTip(QStringLiteral("File Changed"));
    QPalette red = m_lblFileChanged->palette();
    red.setColor(QPalette::WindowText, QColor(255, 0, 0));
    m_lblFileChanged->setPalette(red);
    m_lblFileChanged->hide();
    m_cmdLoadFile = button(fraFiles, "cmdLoadFile", QStringLiteral("Load"), QString());
    m_cmdSaveAs = button(fraFiles, "cmdSaveAs", QStringLiteral("Save As"), QString());
    m_cmdSaveFile = button(fraFiles, "cmdSaveFile", QStringLiteral("Save"), QString());
    auto *files = new QHBoxLayout(fraFiles);
    compact(files);
    files->addWidget(m_cmbFileSpec, 1);
    files->addWidget(m_lblFileChanged);
    files->addWidget(m_cmdLoadFile);
    files->addWidget(m_cmdSaveAs);
    files->addWidget(m_cmdSaveFile);
    // The changed mark keeps its place while it is hidden.
    QSizePolicy keep = m_lblFileChanged->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    m_lblFileChanged->setSizePolicy(keep);

    m_lblStatus = kx::named(new StatusLine(this), "lblStatus");
    // A label does not fill its background by default, so without this the grey set below would
    // not show.
    m_lblStatus->setAutoFillBackground(true);
    QPalette grey = m_lblStatus->palette();
    grey.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
    m_lblStatus->setPalette(grey);

    // The window sees the keys of all its controls first.
    for (QWidget *w : findChildren<QWidget *>())
        w->installEventFilter(this);
    // The edit line inside a combo box receives drag and mouse events itself; eventFilter() passes
    // them on under the combo box's name.
    for (QComboBox *c : {m_cmbConsole, m_cmbFileSpec})
        c->lineEdit()->installEventFilter(this);
    // Mouse and wheel events of an item view arrive at its viewport, not at the view, and
    // eventFilter() tests for exactly this object.
    m_lstLog->viewport()->installEventFilter(this);
    for (QWidget *w : {static_cast<QWidget *>(m_cmbConsole), static_cast<QWidget *>(m_cmbFileSpec),
                       static_cast<QWidget *>(m_txtIP)})
        w->setAcceptDrops(true);
}

void frmLogInterpret::applyLayout(const LogWindowLayout &l) {
    place(m_fraCmds, l.fraCmds);
    place(m_lstLog, l.lstLog);
    place(m_scrlLog, l.scrlLog);
    place(m_lblStatus, l.lblStatus);
    place(m_fraFiles, l.fraFiles);
    place(m_cmbConsole, l.cmbConsole);
    place(m_lblConsolePrompt, l.lblConsolePrompt);
    // List and scroll bar are siblings that overlap, so the bar has to be on top to be seen and
    // clicked.
    m_scrlLog->raise();
}

void frmLogInterpret::connectControls() {
    connect(m_cmdAdd, &QPushButton::clicked, this, [this] { onAdd(); });
    connect(m_cmdInsert, &QPushButton::clicked, this, [this] { onInsert(); });
    connect(m_cmdEdit, &QPushButton::clicked, this, [this] { onEdit(); });
    connect(m_cmdDelLine, &QPushButton::clicked, this, [this] { onDelLine(); });
    connect(m_cmdClear, &QPushButton::clicked, this, [this] { ClearLog(); });
    for (int i = 0; i < 2; ++i) {
        connect(m_cmdUpDown[i], &QPushButton::clicked, this, [this, i] { onUpDown(i); });
        connect(m_cmdRepeat[i], &QPushButton::clicked, this, [this, i] { onRepeat(i); });
    }
    connect(m_cmdBreakpoint, &QPushButton::clicked, this, [this] { onBreakpoint(); });
    connect(m_cmdWait, &QPushButton::clicked, this, [this] { onWait(); });
    connect(m_cmdCtrlRun, &RunHaltCtrl::Run, this, [this] { onRunEvent(); });
    connect(m_cmdCtrlRun, &RunHaltCtrl::PauseResume, this, [this] { onPauseEvent(); });
    connect(m_cmdCtrlRun, &RunHaltCtrl::Stop, this, [this] { onStopEvent(); });
    connect(m_cmdCtrlRun, &RunHaltCtrl::Click, this, [this](int x, int y) { RunControlClick(x, y); });

    // Connected after build() has set the model, because Qt gives a view a new selection model
    // together with a new model. The signal also fires when code moves the selection;
    // onListClicked() tells the two apart by m_refilling.
    connect(m_lstLog->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) { onListClicked(current.isValid() ? current.row() : -1); });
    // The first click of the pair has already made the row current through onListClicked(), so
    // ip() is the line that was double-clicked.
    connect(m_lstLog, &QAbstractItemView::doubleClicked, this, [this] { EditLine(ip()); });
    // sliderMoved comes only from dragging the thumb, valueChanged also from the arrows, the wheel
    // and code. onScroll() needs the difference because during a run only a drag counts.
    connect(m_scrlLog, &QScrollBar::sliderMoved, this, [this](int v) { onScroll(v, true); });
    connect(m_scrlLog, &QScrollBar::valueChanged, this, [this](int v) { onScroll(v, false); });
    // textChanged also fires for setText(), so when ShowCurrentLine() writes the new number, the
    // mark for an unconfirmed entry is brought up to date as well.
    connect(m_txtIP, &QLineEdit::textChanged, this, [this] { onTxtIPEdited(); });
    // textEdited comes from typing only, not from choosing an item or from setText(), so
    // onStepsEdited() cannot set itself off again.
    connect(m_cmbSteps->lineEdit(), &QLineEdit::textEdited, this, [this] { onStepsEdited(); });

    connect(m_cmdLoadFile, &QPushButton::clicked, this, [this] { onLoadFile(); });
    connect(m_cmdSaveFile, &QPushButton::clicked, this, [this] { onSaveFile(); });
    connect(m_cmdSaveAs, &QPushButton::clicked, this, [this] { onSaveAs(); });
    // activated is emitted for a choice by the user, even of the entry already shown, so setting
    // the index in code does not load a file by this way.
    connect(m_cmbFileSpec, &QComboBox::activated, this, [this](int index) {
        onReload(m_cmbFileSpec->itemText(index));
    });
}

// ---- The paged list ---------------------------------------------------------------------

qint32 frmLogInterpret::rows() const {
    return qBound(0, lastIndex() - m_topLine + 1, m_visibleLines + 1);
}

QString frmLogInterpret::status() const { return m_lblStatus->text(); }

void frmLogInterpret::showRows() {
    // A scroll bar cuts a value down to its current range, so added lines have to be flushed into
    // the view before the top line is set.
    model().flush();
    m_lstLog->verticalScrollBar()->setValue(m_topLine);
}

void frmLogInterpret::ShowCurrentLine() {
    const qint32 r = qMax(rows(), 1);
    if (ip() < m_topLine)
        Refresh(ip());
    else if (ip() > m_topLine + r - 1)
        Refresh(qMin(lastIndex(), ip()) - r + 1);
    {
        // While the flag is set, onListClicked() ignores the selection change; otherwise it would
        // take it for a click and call Jump() again. The rollback restores the earlier value, also
        // when an exception leaves the block.
        const QScopedValueRollback refilling(m_refilling, true);
        m_lstLog->selectionModel()->setCurrentIndex(model().index(ip()), QItemSelectionModel::ClearAndSelect);
    }
    m_txtIP->setText(QString::number(ip()));
    const QScopedValueRollback settingScroll(m_settingScroll, true);
    m_scrlLog->setValue(ip() / m_scrollScale);
}

void frmLogInterpret::Refresh(qint32 TopLine) {
    const QScopedValueRollback refilling(m_refilling, true);
    m_topLine = qMax(TopLine, 0);
    showRows();
    const qint32 row = qMin(rows() - 1, ip() - m_topLine);
    if (row >= 0)
        m_lstLog->selectionModel()->setCurrentIndex(model().index(m_topLine + row),
                                                     QItemSelectionModel::ClearAndSelect);
    else
        m_lstLog->selectionModel()->clear();
}

// Handles events before it returns, so keys, clicks and timers can run in the middle of the
// caller. Code that calls this in a loop must expect the log or the run state to have changed.
void frmLogInterpret::SetStatus(const QString &Text) {
    m_lblStatus->setText(Text);
    processEvents();
}

void frmLogInterpret::processEvents() {
    kx::Clock &clock = kx::currentClock();
    const double now = clock.nowMs();
    // Example of a run with a status every 5 ms: after a drawing at 0 the calls at 5, 10 and 15
    // skip it, and the one at 20 draws again. A window that is not running or not visible takes
    // this branch every time.
    if (!isRunning() || !isVisible() || now - m_lastPaintMs >= kPaintIntervalMs) {
        m_lastPaintMs = now;
        clock.waitForEvents(0);
        return;
    }
    // During a run the window is drawn about every 16 ms rather than after
    // every line: a run of short lines would otherwise spend its time drawing.
    setUpdatesEnabled(false);
    // Input is still handled here, so a stop key works between two drawings; only the painting is
    // held back.
    clock.waitForEvents(0);
    // Enabling updates again makes Qt schedule a repaint, so what was skipped is caught up later
    // and not lost.
    setUpdatesEnabled(true);
}

// Takes the last index, not a count, and keeps at least one line even for a negative index. The
// pointer and the top line are not adjusted here. A caller that passes NoScrollUpdate has to call
// UpdateScrollRange() itself.
void frmLogInterpret::SetListSize(qint32 NewLastIndex, bool NoScrollUpdate) {
    const qint32 want = qMax(NewLastIndex, 0) + 1;
    const qint32 have = model().count();
    if (want > have) {
        QStringList blank;
        for (qint32 i = have; i < want; ++i)
            blank << QString();
        model().appendLines(blank);
        model().flush();
    } else if (want < have) {
        // More than 1000 surplus lines are dropped by setting the shortened list at once instead
        // of removing them singly.
        if (have - want > 1000) {
            model().setLines(model().lines().mid(0, want));
        } else {
            // Goes from the end so that the indexes still to be removed stay valid: shrinking from
            // 10 lines to 7 removes 9, 8 and 7.
            for (qint32 i = have - 1; i >= want; --i)
                model().removeAt(i);
        }
    }
    if (!NoScrollUpdate)
        UpdateScrollRange();
}

void frmLogInterpret::UpdateScrollRange() {
    const qint32 last = lastIndex();
    // Keeps the bar's maximum within 32767 by letting one step stand for several lines. A last
    // index of 100000 gives 100000 / 32767 + 1 = 4 and a maximum of 25000. onScroll() multiplies
    // by the same scale.
    m_scrollScale = last <= 32767 ? 1 : last / 32767 + 1;
    // Lowering the maximum can change the value and so emit valueChanged, which must not be taken
    // for scrolling by the user.
    const QScopedValueRollback settingScroll(m_settingScroll, true);
    m_scrlLog->setMaximum(last / m_scrollScale);
    m_scrlLog->setValue(ip() / m_scrollScale);
}

qint32 frmLogInterpret::GetStepsToDo() {
    try {
        // Index -1 means that the number was typed, which onStepsEdited() makes sure of. Otherwise
        // the item's data counts, because texts such as "Run" are not numbers.
        if (m_cmbSteps->currentIndex() < 0)
            return kx::logscript::wholeNumber(double(UtiLib::XValEng(m_cmbSteps->currentText())));
        return m_cmbSteps->currentData().toInt();
    } catch (const kx::Error &) {
        // A typed count beyond the integers is no choice: 0, and a run then does its one step.
        return 0;
    }
}

void frmLogInterpret::onStepsEdited() {
    // A typed number stands for itself, not for the item selected before.
    if (m_cmbSteps->currentIndex() < 0)
        return;
    QLineEdit *edit = m_cmbSteps->lineEdit();
    // Setting the index to -1 clears the edit line, so text and cursor are saved first and put
    // back afterwards. Without the change of index, typing 12 over "Single step" would still run
    // one step.
    const QString text = edit->text();
    const int cursor = edit->cursorPosition();
    const QSignalBlocker block(m_cmbSteps);
    m_cmbSteps->setCurrentIndex(-1);
    edit->setText(text);
    edit->setCursorPosition(cursor);
}

// Appends to Text without clearing it. Every 1000 lines, starting with the first, it updates the
// status, which handles events, and then looks for a cancel request. After a cancel Text holds the
// lines gathered so far.
void frmLogInterpret::ListingText(const QStringList &Lines, QString &Text) {
    const qint32 last = qint32(Lines.size()) - 1;
    for (qint32 i = 0; i <= last; ++i) {
        if (i % 1000 == 0) {
            SetStatus(QStringLiteral("Listing... %1 of %2 lines processed.").arg(i).arg(last));
            if (cancelRequest())
                break;
        }
        Text += Lines.at(i) + kCrLf;
    }
}

// ---- Window layout --------------------------------------------------------------------

QRect frmLogInterpret::twipsGeometry() const {
    // The twips last asked for, as long as the window still stands there: a
    // pixel holds more than one twip. Docked into an MDI area, the window
    // stands where its sub-window does.
    const QRect &t = m_windowTwips;
    const QPoint at = kx::panelWindow(const_cast<frmLogInterpret *>(this))->pos();
    // Each resize event feeds this rectangle back into ArrangeWindow(). If it were always
    // converted from pixels, the position and size could drift a few twips at a time: at 15 twips
    // to a pixel, 100 and 104 can fall on the same one.
    const int left = kx::twipsToPixels(t.left()) == at.x() ? t.left() : kx::pixelsToTwips(at.x());
    const int top = kx::twipsToPixels(t.top()) == at.y() ? t.top() : kx::pixelsToTwips(at.y());
    const int w = kx::twipsToPixels(t.width()) == width() ? t.width() : kx::pixelsToTwips(width());
    const int h = kx::twipsToPixels(t.height()) == height() ? t.height() : kx::pixelsToTwips(height());
    return QRect(left, top, w, h);
}

void frmLogInterpret::ArrangeWindow(qint32 Lefts, qint32 Tops, qint32 Widths, qint32 Heights) {
    // resize() and move() below can raise a resize event, which calls this method again;
    // m_inArrange ends that inner call at once.
    if (isMinimized() || isMaximized() || m_inArrange)
        return;
    const QScopedValueRollback inArrange(m_inArrange, true);
    const LogWindowLayout::Needs needs = layoutNeeds();
    // Asking for 0 by 0 returns the smallest size that arrange() allows for the present font.
    const LogWindowLayout least = LogWindowLayout::arrange(0, 0, needs);
    // The least size is that of what holds the controls: the window, or the
    // contents it scrolls where its room is smaller (an MDI area that does
    // not scroll).
    m_fraCmds->parentWidget()->setMinimumSize(kx::twipsToPixels(least.width), kx::twipsToPixels(least.height));
    LogWindowLayout l = LogWindowLayout::arrange(Widths, Heights, needs);
    // Stores the arranged size, not the requested one, so a request below the minimum is
    // remembered as the size really used.
    m_windowTwips = QRect(Lefts, Tops, l.width, l.height);
    // A move to where it stands would count as the program's placing.
    QWidget *frame = kx::panelWindow(this);
    const QPoint at(kx::twipsToPixels(Lefts), kx::twipsToPixels(Tops));
    if (frame->pos() != at)
        frame->move(at);
    const QSize size(kx::twipsToPixels(l.width), kx::twipsToPixels(l.height));
    if (frame == this) {
        resize(size);
    } else {
        // Within the view of the MDI area it stands in.
        kx::resizePanelTo(this, size);
        // The MDI area may grant less than was asked for. The layout is then worked out again from
        // the size actually obtained, so that the controls match the window.
        if (this->size() != size) {
            l = LogWindowLayout::arrange(kx::pixelsToTwips(width()), kx::pixelsToTwips(height()), needs);
            m_windowTwips.setSize(QSize(l.width, l.height));
        }
    }
    applyLayout(l);
    m_visibleLines = l.visibleLines;
    // In a very low list less than one row fits and m_visibleLines can be 0; a page step of at
    // least 1 keeps the bar usable.
    m_scrlLog->setPageStep(qMax(m_visibleLines, 1));
    // The page depends on the list's height only, so a move or a change of width leaves the top
    // line and the selection alone.
    if (l.lstLog.height() != m_listHeight)
        Refresh(m_topLine);
    m_listHeight = l.lstLog.height();
}

void frmLogInterpret::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    const QRect g = twipsGeometry();
    ArrangeWindow(g.left(), g.top(), g.width(), g.height());
}

// ---- Keys and mouse ----------------------------------------------------------------------

bool frmLogInterpret::eventFilter(QObject *watched, QEvent *event) {
    auto *w = qobject_cast<QWidget *>(watched);
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Taken from presses and releases alike, before the handlers run, because onWindowKey()
        // and onListKey() read this member instead of the event.
        m_ctrlDown = key->modifiers() & Qt::ControlModifier;
        // An editable combo box hands its keys on to its edit line: count them once.
        if (w && qobject_cast<QComboBox *>(w->parentWidget()) && w == static_cast<QComboBox *>(w->parentWidget())->lineEdit())
            return false;
        if (event->type() == QEvent::KeyRelease)
            return false;
        // Runs whichever control has the focus. Home in the line-number box, for example, moves
        // the current line, and the box still gets the key because false is returned.
        onWindowKey(key);
        if (watched == m_lstLog) {
            onListKey(key);
            // onListKey() leaves the event accepted for keys it has handled, which keeps them from
            // the view; the ignored ones go on to it.
            return key->isAccepted();
        }
        if (watched == m_txtIP) {
            onTxtIPKey(key);
        } else if (watched == m_cmbConsole && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            onConsoleEnter();
            return true;
        }
        return false;
    }
    if (watched == m_lstLog->viewport()) {
        if (event->type() == QEvent::MouseButtonPress &&
            static_cast<QMouseEvent *>(event)->button() == Qt::RightButton) {
            onListRightButton();
            return true;
        }
        if (event->type() == QEvent::Wheel) {
            // The wheel goes to the window's own bar, so the movement passes through onScroll()
            // and its scale. If the view scrolled itself, its first row would no longer agree with
            // m_topLine.
            QCoreApplication::sendEvent(m_scrlLog, event);
            return true;
        }
    }
    QWidget *dragTarget = w;
    // Drags over the edit line count as drags over its combo box, the target m_dragDrop is meant
    // to be given.
    if (watched == m_cmbConsole->lineEdit())
        dragTarget = m_cmbConsole;
    else if (watched == m_cmbFileSpec->lineEdit())
        dragTarget = m_cmbFileSpec;
    if (dragTarget == m_cmbConsole || dragTarget == m_cmbFileSpec || dragTarget == m_txtIP)
        return m_dragDrop.handle(dragTarget, event);
    return QWidget::eventFilter(watched, event);
}

void frmLogInterpret::onWindowKey(QKeyEvent *event) {
    const qint32 r = qMax(rows(), 1);
    qint32 target = ip();
    switch (event->key()) {
    case Qt::Key_PageUp:
        target = qMax(0, m_ctrlDown ? 0 : ip() - (r - 1));
        break;
    case Qt::Key_PageDown:
        target = qMin(lastIndex(), m_ctrlDown ? lastIndex() : ip() + (r - 1));
        break;
    case Qt::Key_Home:
        // Without Ctrl, Home and End go to the edges of the page shown; with Ctrl they go to the
        // ends of the log.
        target = qMax(0, m_ctrlDown ? 0 : m_topLine);
        break;
    case Qt::Key_End:
        target = qMin(lastIndex(), m_ctrlDown ? lastIndex() : m_topLine + (r - 1));
        break;
    case Qt::Key_Escape:
        StopInterpret(QStringLiteral("Escape"));
        m_engine->setStopReason(QStringLiteral("Canceled by pressing Escape"));
        // Returns past the Jump() below, so Escape leaves the current line where it is.
        return;
    default:
        return;
    }
    Jump(target);
}

void frmLogInterpret::onListKey(QKeyEvent *event) {
    const int key = event->key();
    const bool keypadPlus = key == Qt::Key_Plus && (event->modifiers() & Qt::KeypadModifier);
    // These keys edit, step or move the current line, so a run is asked to stop before the key is
    // acted upon.
    static const int stopKeys[] = {Qt::Key_Down, Qt::Key_Up,  Qt::Key_Delete, Qt::Key_Return, Qt::Key_Enter,
                                   Qt::Key_Insert, Qt::Key_F3, Qt::Key_F4, Qt::Key_F5, Qt::Key_F8,
                                   Qt::Key_F9, Qt::Key_Space, Qt::Key_Escape};
    if (keypadPlus || std::find(std::begin(stopKeys), std::end(stopKeys), key) != std::end(stopKeys)) {
        StopInterpret(QStringLiteral("Stopped"));
        m_engine->setStopReason(QStringLiteral("Execution stopped."));
    }
    // Accepted in advance; the default case takes it back. eventFilter() reads the result to
    // decide whether the view gets the key.
    event->accept();
    if (keypadPlus) {
        Entry(QString());
        return;
    }
    switch (key) {
    case Qt::Key_Down:
        if (m_ctrlDown)
            SwapLines(ip(), ip() + 1);
        Jump(ip() + 1);
        break;
    case Qt::Key_Up:
        if (m_ctrlDown)
            SwapLines(ip(), ip() - 1);
        Jump(ip() - 1);
        break;
    case Qt::Key_Delete:
        Delete(ip());
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        EditLine(ip());
        break;
    case Qt::Key_Insert:
        Insert(ip(), QString());
        break;
    case Qt::Key_F3:
    case Qt::Key_R:
        InsertRepeat(boxNumber(m_txtRepeat));
        break;
    case Qt::Key_F4:
    case Qt::Key_E:
        InsertEndRepeat();
        break;
    case Qt::Key_F5:
        kx::selectEntry(m_cmbSteps, 0);
        ExecuteLog(-1, -1);
        break;
    case Qt::Key_F8:
        // Entry 1 carries the count 1, so GetStepsToDo() answers with a single step, which starts
        // at the current line.
        kx::selectEntry(m_cmbSteps, 1);
        ExecuteLog(ip(), GetStepsToDo());
        break;
    case Qt::Key_F9:
        // Goes through the button, so the key does exactly what a mouse click does, and nothing if
        // the button is disabled.
        m_cmdBreakpoint->click();
        break;
    case Qt::Key_Space:
        // The pause key of a running script (the run control's tool tip) never
        // edits it: the current line is then mostly the wait line being waited
        // on, which the wait toggle would remove.
        if (!isRunning())
            m_cmdWait->click();
        StopInterpret(QString());
        break;
    case Qt::Key_Escape:
        StopInterpret(QStringLiteral("Escape"));
        m_engine->setStopReason(QStringLiteral("Canceled by pressing Escape"));
        break;
    case Qt::Key_C: {
        const QString line = model().line(qMax(ip(), 0));
        // Adds or removes the marker: with "#" as the marker, "x" becomes "#x" and the next press
        // gives "x" again. An empty marker has to be excluded because every string starts with the
        // empty one.
        if (!m_commentMarker.isEmpty() && line.startsWith(m_commentMarker))
            ReplaceLine(ip(), line.mid(m_commentMarker.size()));
        else
            ReplaceLine(ip(), m_commentMarker + line);
        break;
    }
    case Qt::Key_B:
        ToggleBreakpoint();
        break;
    case Qt::Key_W:
        InsertWait(boxNumber(m_txtWaitms));
        break;
    case Qt::Key_U:
        SwapLines(ip(), ip() - 1);
        Jump(ip() - 1);
        break;
    case Qt::Key_D:
        SwapLines(ip(), ip() + 1);
        Jump(ip() + 1);
        break;
    // The keys are still accepted, so the view does not move its selection a second time.
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
        // Done by the window's own key handling.
        break;
    default:
        event->ignore();
        break;
    }
}

void frmLogInterpret::onListClicked(int row) {
    // Ignores changes made by Refresh() and ShowCurrentLine(), and the -1 that stands for no
    // current row.
    if (m_refilling || row < 0)
        return;
    Jump(row);
    m_lstLog->setFocus();
}

void frmLogInterpret::onListRightButton() {
    QString text;
    ListingText(model().lines(), text);
    UtiLib::Display(text, model().line(qBound(0, ip(), lastIndex())));
}

void frmLogInterpret::onScroll(int value, bool byThumb) {
    // The bar was moved by ShowCurrentLine() or UpdateScrollRange(), not by the user.
    if (m_settingScroll)
        return;
    // During a run only a drag of the thumb counts: it requests a cancel and then jumps. Other
    // changes of the value are ignored.
    if (isRunning()) {
        if (!byThumb)
            return;
        m_engine->setCancelRequest(true);
        m_engine->setStopReason(QStringLiteral("Execution cancel requested because of scroll"));
    }
    Jump(qint32(qMin<qint64>(qint64(value) * m_scrollScale, lastIndex())));
    m_lstLog->setFocus();
}

void frmLogInterpret::onTxtIPEdited() {
    // Read as Enter reads it, in every locale ("1.000" is line 1).
    double typed = 0;
    // Text that cannot be read as a number leaves the mark as it was.
    if (!UtiLib::BoxNumberReading(m_txtIP->text(), &typed))
        return;
    // Compared as double, so even a number beyond the integers can be tested without a conversion
    // that would throw. With the pointer at 7, typing 12 sets the mark and going back to 7 clears
    // it.
    kx::showUnconfirmed(m_txtIP, typed != double(ip()));
}

void frmLogInterpret::onTxtIPKey(QKeyEvent *event) {
    // Keys without text, such as the arrows or Shift, neither stop a run nor jump. A key that
    // gives text requests the cancel at once, before Enter is pressed.
    if (event->text().isEmpty() && event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter)
        return;
    if (isRunning()) {
        m_engine->setCancelRequest(true);
        m_engine->setStopReason(QStringLiteral("Execution cancel requested because of jump"));
    }
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter)
        return;
    try {
        qint32 target = kx::logscript::wholeNumber(double(UtiLib::XValEng(m_txtIP->text())));
        Jump(target);
        // Jump() scrolls no further than needed; this puts the line reached at the top of the
        // page.
        Refresh(ip());
    } catch (const kx::Error &) {
        // A number the log cannot reach leaves the pointer where it is.
    }
    kx::showUnconfirmed(m_txtIP, false);
    m_lstLog->setFocus();
}

// ---- Console -------------------------------------------------------------------------------

void frmLogInterpret::onConsoleEnter() {
    // Read before entry 0 is selected below, so the command run is the one in the box when Enter
    // was pressed, whichever entry is shown afterwards.
    const QString text = m_cmbConsole->currentText();
    // MatchFixedString compares whole texts without regard to case, so "RUN" is not added when
    // "run" is in the list. An empty text is not added either.
    const bool listed = text.isEmpty() || m_cmbConsole->findText(text, Qt::MatchFixedString) >= 0;
    if (!listed) {
        m_cmbConsole->insertItem(0, text);
        while (m_cmbConsole->count() > kConsoleEntries)
            m_cmbConsole->removeItem(kConsoleEntries);
    }
    // The newest entry is selected, also where it was the current one already.
    kx::selectEntry(m_cmbConsole, 0);
    QString command = text;
    try {
        // The error is shown here because an exception must not travel out of an event handler
        // through Qt's event loop.
        m_engine->RaiseRunCommand(command);
    } catch (const kx::Error &e) {
        kx::prompter().msgBox(QStringLiteral("ERROR: %1").arg(qint32(e.number())) + kCrLf + e.description(),
                              kx::vbCritical, QStringLiteral("kxLib Log Interpreter Execution"));
    }
}

// ---- Device callbacks --------------------------------------------------------------------

QVariant frmLogInterpret::GenericMeterReadout(QObject *&sourceControl) {
    if (isNamed(sourceControl, "cmbConsole"))
        return m_cmbConsole->currentText();
    if (isNamed(sourceControl, "cmbFileSpec"))
        return m_cmbFileSpec->currentText();
    refuseCallbackControl(QStringLiteral("Control is not supported by callback-controleld meter:") + kCrLf +
                          objectName() + QLatin1Char('.') + nameOf(sourceControl));
    // An invalid value is the answer for a control that cannot be read.
    return QVariant();
}

void frmLogInterpret::refuseCallbackControl(const QString &text) {
    // Devices call on their own timers; the box runs events while it is open,
    // the next reading among them, which is not told in a second box over it.
    if (m_callbackBoxOpen)
        return;
    // While the box is open an Unload() can arrive. The busy count postpones it, so the window is
    // not deleted during this call. It is declared first and so released last, after the flag has
    // been reset.
    const LogInterpretBusy busy(*this);
    const QScopedValueRollback open(m_callbackBoxOpen, true);
    kx::prompter().msgBox(text, kx::vbOKOnly);
}

// A run handles events between its lines, so a device's timer can call in the middle of it. The
// error goes to the calling device; the run itself is not disturbed.
void frmLogInterpret::refuseBusyCallback() const {
    if (isRunning())
        throw kx::Error(1005, QStringLiteral("The log interpreter is running: the value cannot start another run."),
                        objectName());
}

void frmLogInterpret::SetGeneratedValue(QObject *&targetControl, const QVariant &value) {
    if (!targetControl)
        kx::Error::raise(kx::errObjectNotSet, objectName());
    // The run control holds no value of its own.
    if (targetControl != m_cmdCtrlRun)
        kx::setCtrlProperty(targetControl, kx::defaultCtrlProperty(targetControl), value);

    // Frames a run with two console commands. An error from any of the three steps ends the
    // sequence quietly, so after a failed run the closing command is not raised.
    auto sweep = [this](const std::function<void()> &run) {
        QString begin = QStringLiteral("@SWEEPER RUN");
        QString end = QStringLiteral("@SWEEPER DONE");
        try {
            m_engine->RaiseRunCommand(begin);
            run();
            m_engine->RaiseRunCommand(end);
        } catch (const kx::Error &) {
            // As in a sweep step of its own: the device goes on with its next value.
        }
    };

    if (isNamed(targetControl, "cmdCtrlRun")) {
        // Stands outside sweep(), which would swallow the error meant for the device.
        refuseBusyCallback();
        sweep([this] { ExecuteLog(ip(), GetStepsToDo()); });
    } else if (isNamed(targetControl, "cmbConsole")) {
        try {
            // The value is the position of an entry, not a command: 2 runs the third entry of the
            // list.
            const qint32 index = kx::toLong(value);
            // A value that names no entry executes nothing.
            if (index < 0 || index >= m_cmbConsole->count())
                return;
            kx::selectEntry(m_cmbConsole, index);
            onConsoleEnter();
        } catch (const kx::Error &) {
            // Nor does a value that is no number or beyond the integers.
        }
    } else if (isNamed(targetControl, "cmbFileSpec")) {
        refuseBusyCallback();
        // Checked before the value is looked at, so unsaved lines are protected whichever entry is
        // named.
        if (m_fileChanged)
            throw kx::Error(1006,
                            QStringLiteral("The log has unsaved changes: it is not replaced by another file."),
                            objectName());
        try {
            const int index = kx::toLong(value);
            if (index < 0 || index >= m_cmbFileSpec->count())
                return;
            kx::selectEntry(m_cmbFileSpec, index);
            onReload(m_cmbFileSpec->itemText(index));
            Jump(0);
        } catch (const kx::Error &) {
            // A value that is no number or beyond the integers names no file: nothing is run.
            return;
        }
        // Starts only after the file has been reloaded and the pointer set to 0; the two early
        // returns above keep an unusable value from running the log already loaded.
        sweep([this] { ExecuteLog(-1, -1); });
    } else if (isNamed(targetControl, "txtIP")) {
        refuseBusyCallback();
        ExecuteLog(kx::logscript::wholeNumber(double(UtiLib::XValEng(m_txtIP->text()))), GetStepsToDo());
    } else {
        refuseCallbackControl(QStringLiteral("Control is not supported by callback-controlled generator:") + kCrLf +
                              objectName() + QLatin1Char('.') + nameOf(targetControl));
    }
}

// ---- Closing -------------------------------------------------------------------------------

LogInterpretBusy::LogInterpretBusy(frmLogInterpret &w) : m_w(w) { ++m_w.m_busy; }

LogInterpretBusy::~LogInterpretBusy() {
    // Guards can be nested, for example a message box during a run, and only the last one to go
    // carries out a postponed Unload(). m_unloading is set before close() because closeEvent()
    // would otherwise refuse to close.
    if (--m_w.m_busy == 0 && m_w.m_unloadPending) {
        m_w.m_unloadPending = false;
        m_w.m_unloading = true;
        m_w.close();
        // Deletion waits for the event loop, so the functions still on the stack can finish with a
        // living window.
        m_w.deleteLater();
    }
}

void frmLogInterpret::Unload() {
    // A second call finds one of the two flags set and does nothing, so the settings are saved and
    // the deletion is ordered once.
    if (m_unloading || m_unloadPending)
        return;
    // The owner is let go first, so nothing that happens during the rest of the unloading can call
    // it through these members.
    m_owner = nullptr;
    m_ownerCalls = Owner();
    if (m_saveLoadSett) {
        m_saveLoadSett->DefaultSaveForm();
        m_saveLoadSett.reset();
    }
    if (m_busy > 0) {
        // Deleted when its run, load or save has unwound.
        m_unloadPending = true;
        // Asks the run to end so that the busy count can reach 0; until then the window is only
        // hidden, and the last LogInterpretBusy deletes it.
        StopInterpret(QString());
        hide();
        return;
    }
    m_unloading = true;
    close();
    deleteLater();
}

// Closing by the user only hides the window and reports it with HideRequest; the log and the
// engine stay alive. Only when Unload() has set m_unloading is the event left accepted and the
// window really closed.
void frmLogInterpret::closeEvent(QCloseEvent *event) {
    if (!m_unloading)
        event->ignore();
    hide();
    emit HideRequest();
}
