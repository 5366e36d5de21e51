/*
 * Builds the log half of a commander window inside one group box, sizes it, and turns its buttons,
 * menu items and list events into calls on the log model. The constructor makes only the model and
 * the player; build() makes the controls, and the size queries and tool handlers that read them
 * need it to have run. build() fixes the vertical places from the real font sizes and stores the
 * list's top, which leastSize() and place() use when the window is resized. Sizes cross the
 * interface in twips and are turned into pixels here. Number fields raise kx::Error on overflow,
 * which the insert handlers catch and show in a box.
 */
#include "CommandLogTools.h"

#include "RunHaltCtrl.h"
#include "clskxUtiLib.h"
#include "kxCtrlProps.h"
#include "kxError.h"
#include "kxGuiForms.h"
#include "kxImageList.h"
#include "kxMainMDI.h"
#include "kxPrompter.h"
#include "kxTwips.h"
#include "kxUtiLib.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPrinter>
#include <QPushButton>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <limits>

namespace kxgui {

namespace {

// Design places in twips.
constexpr int kToolsLeft = 120;
constexpr int kRow1Top = 300;
constexpr int kRow2Top = 720;
constexpr int kFileSpecTop = 1080;
constexpr int kListTop = 1440;
constexpr int kRowHeight = 375;
constexpr int kSmallButtonWidth = 375;
// Left edge to left edge, so the small buttons stand 5 twips apart at 375 wide. binWidth() and
// kGap can ask for more.
constexpr int kUpDownStep = 380;
constexpr int kGap = 30;

// A field's number rounded to the nearest whole one (halves to the even one).
qint32 wholeNumberIn(const QLineEdit *box) {
    // The default rounding mode sends 2.5 to 2 and 3.5 to 4. A change to std::round would alter
    // which count such a field inserts.
    const double v = std::nearbyint(double(utiLib().XVal(box->text())));
    // The test is negated as a whole so that a NaN, for which both comparisons are false, raises
    // the error too. It has to come before the cast: converting a double outside the qint32 range
    // is undefined.
    if (!(v >= double(std::numeric_limits<qint32>::min()) && v <= double(std::numeric_limits<qint32>::max())))
        kx::Error::raise(kx::errOverflow, QStringLiteral("CommandLog"));
    return qint32(v);
}

int px(int twips) { return kx::twipsToPixels(twips); }

} // namespace

// The model is made first because the player takes a reference to it. The object becomes a child
// of form, so Qt deletes it along with the window, and host has to stay valid for as long as the
// player uses it.
CommandLogTools::CommandLogTools(CommanderDialect dialect, QWidget *form, CommandLogPlayer::Host &host)
    : QObject(form), m_dialect(dialect), m_form(form) {
    m_model = new CommandLogModel(dialect, this);
    m_player = new CommandLogPlayer(*m_model, host, this);
}

CommandLogTools::~CommandLogTools() = default;

// ---- Building ----------------------------------------------------------------------------

void CommandLogTools::build(QGroupBox *frame) {
    m_frame = frame;

    // Three rows of tools on the left (Bin and Up/Dn stand at the right of the
    // first two), so the narrow log half of the smallest window holds them.
    auto row = [frame] {
        // Each row is a widget with its own layout, so its size hints give the room all its tools
        // need together; the geometry below and leastSize() measure rows, not single buttons.
        auto *w = new QWidget(frame);
        auto *l = new QHBoxLayout(w);
        l->setContentsMargins(0, 0, 0, 0);
        return std::pair{w, l};
    };
    auto [row1, r1] = row();
    cmdCtrlRun = named<RunHaltCtrl>(row1, "cmdCtrlRun");
    cmdCtrlRun->setToolTip(QStringLiteral("Run, pauze, stop"));
    chkSingleStep = named<QCheckBox>(row1, "chkSingleStep");
    chkSingleStep->setText(QStringLiteral("Step"));
    chkSingleStep->setToolTip(QStringLiteral("Enable or disable stepping"));
    cmdBreakPoint = named<QPushButton>(row1, "cmdBreakPoint");
    cmdBreakPoint->setText(QStringLiteral("Break"));
    cmdBreakPoint->setToolTip(QStringLiteral("Inserts/removes breakpoint @ current position"));
    r1->addWidget(cmdCtrlRun);
    r1->addWidget(chkSingleStep);
    r1->addWidget(cmdBreakPoint);

    auto [row2, r2] = row();
    cmdLogWait = named<QPushButton>(row2, "cmdLogWait");
    cmdLogWait->setText(QStringLiteral("Wait"));
    cmdLogWait->setToolTip(QStringLiteral("Insert wait [ms] into log protocol (for use as command file later)"));
    txtWaitms = named<QLineEdit>(row2, "txtWaitms");
    txtWaitms->setText(QStringLiteral("100"));
    txtWaitms->setToolTip(QStringLiteral("Wait interval in ms, entered by Wait button"));
    // Room for seven digits in the current font, plus 12 pixels for the box's own edges. This
    // limits the drawn width, not the length of the text that can be typed.
    txtWaitms->setMaximumWidth(txtWaitms->fontMetrics().horizontalAdvance(QStringLiteral("0000000")) + 12);
    auto *ms = named<QLabel>(row2, "lblWaitms");
    ms->setText(QStringLiteral("ms"));
    r2->addWidget(cmdLogWait);
    r2->addWidget(txtWaitms);
    r2->addWidget(ms);

    auto [row3, r3] = row();
    // Both repeat buttons share one object name and differ by index: 0 inserts the start of the
    // loop, 1 its end. cmdRepeat_Click() relies on the same numbering.
    cmdRepeat[0] = named<QPushButton>(row3, "cmdRepeat", 0);
    cmdRepeat[0]->setText(QStringLiteral("Repeat"));
    cmdRepeat[0]->setToolTip(QStringLiteral("Insert Repeat clause into log protocol (for use as command file later)"));
    txtRepeat = named<QLineEdit>(row3, "txtRepeat");
    txtRepeat->setText(QStringLiteral("10"));
    txtRepeat->setToolTip(QStringLiteral("Count down constant for Repeat-End Repeat cycle (0=forever)"));
    // Copied from the wait box, whose limit must therefore already be set.
    txtRepeat->setMaximumWidth(txtWaitms->maximumWidth());
    cmdRepeat[1] = named<QPushButton>(row3, "cmdRepeat", 1);
    cmdRepeat[1]->setText(QStringLiteral("EndRepeat"));
    cmdRepeat[1]->setToolTip(QStringLiteral("Insert End Repeat clause into log protocol (for use as command file later)"));
    r3->addWidget(cmdRepeat[0]);
    r3->addWidget(txtRepeat);
    r3->addWidget(cmdRepeat[1]);

    cmdBin = named<QToolButton>(frame, "cmdBin");
    cmdBin->setIcon(utiLib().ImageList().icon(QStringLiteral("trash")));
    cmdBin->setText(QStringLiteral("Bin"));
    cmdBin->setToolTip(QStringLiteral("Throw log in recycle bin"));
    const char *upDown[2][2] = {{"Up", "Moves current line 1 line up"}, {"Dn", "Moves current line 1 line down"}};
    for (int i = 0; i < 2; ++i) {
        cmdUpDown[i] = named<QToolButton>(frame, "cmdUpDown", i);
        cmdUpDown[i]->setText(QLatin1String(upDown[i][0]));
        cmdUpDown[i]->setToolTip(QLatin1String(upDown[i][1]));
    }

    cmbFileSpec = named<QComboBox>(frame, "cmbFileSpec");
    kx::makeEditable(cmbFileSpec);
    cmbFileSpec->setToolTip(QStringLiteral("Reloads one of recently handled files"));

    lstLog = named<CommandLogView>(frame, "lstLog");
    // The style hint lets Qt choose another fixed-width font where Courier New is not installed.
    // The same font is passed on when the log is printed.
    QFont mono(QStringLiteral("Courier New"));
    mono.setStyleHint(QFont::Monospace);
    lstLog->setFont(mono);
    lstLog->setLogModel(m_model);

    // The design places, moved down where a larger font needs the room.
    const int titleBottom = frame->contentsRect().top();
    // Bin stands in the first row without being part of its layout, so its height has to be
    // counted separately.
    const int h1 = std::max({px(kRowHeight), row1->minimumSizeHint().height(), cmdBin->minimumSizeHint().height()});
    // A tall frame title pushes the row down; otherwise the design place stands.
    const int top1 = std::max(px(kRow1Top), titleBottom);
    row1->setGeometry(px(kToolsLeft), top1, row1->sizeHint().width(), h1);
    const int h2 = std::max({px(kRowHeight), row2->minimumSizeHint().height(), cmdUpDown[0]->minimumSizeHint().height(),
                             cmdUpDown[1]->minimumSizeHint().height()});
    // At design heights the first row ends at 300 + 375 = 675, and 30 of gap gives 705, so 720
    // stands. If a large font makes that row 500 high, 300 + 500 + 30 = 830 wins and everything
    // below moves down with it.
    const int top2 = std::max(px(kRow2Top), top1 + h1 + px(kGap));
    row2->setGeometry(px(kToolsLeft), top2, row2->sizeHint().width(), h2);
    // Only the vertical place is settled here. The left edge and width are kept as they are until
    // place() sets them from the resize rules.
    cmdBin->setGeometry(cmdBin->x(), top1, cmdBin->width(), h1);
    for (QToolButton *b : cmdUpDown)
        b->setGeometry(b->x(), top2, b->width(), h2);
    const int h3 = std::max(px(kRowHeight), row3->minimumSizeHint().height());
    // The third row has no design top and simply follows the second: at design sizes 720 + 375 +
    // 30 = 1125 twips. The combo box then starts no higher than 1125 + 375 + 30 = 1530.
    const int top3 = top2 + h2 + px(kGap);
    row3->setGeometry(px(kToolsLeft), top3, row3->sizeHint().width(), h3);
    m_rows[0] = row1;
    m_rows[1] = row2;
    m_rows[2] = row3;
    const int comboHeight = cmbFileSpec->minimumSizeHint().height();
    const int comboTop = std::max(px(kFileSpecTop), top3 + h3 + px(kGap));
    cmbFileSpec->setGeometry(px(kToolsLeft), comboTop, cmbFileSpec->width(), comboHeight);
    // The one vertical place kept for later, turned back into twips because the window's layout
    // rules work in them. Before this line has run, listTop() still gives the default of 1440.
    m_listTop = std::max(kListTop, kx::pixelsToTwips(comboTop + comboHeight) + kGap);

    // The signals are connected after all controls exist, so no handler can meet a null control
    // while the frame is being built.
    connect(cmdLogWait, &QPushButton::clicked, this, &CommandLogTools::cmdLogWait_Click);
    connect(cmdRepeat[0], &QPushButton::clicked, this, [this] { cmdRepeat_Click(0); });
    connect(cmdRepeat[1], &QPushButton::clicked, this, [this] { cmdRepeat_Click(1); });
    connect(cmdBreakPoint, &QPushButton::clicked, this, &CommandLogTools::cmdBreakPoint_Click);
    connect(cmdUpDown[0], &QToolButton::clicked, this, [this] { cmdUpDown_Click(0); });
    connect(cmdUpDown[1], &QToolButton::clicked, this, [this] { cmdUpDown_Click(1); });
    connect(cmdBin, &QToolButton::clicked, this, &CommandLogTools::cmdBin_Click);
    connect(lstLog, &CommandLogView::editRequested, this, &CommandLogTools::editLine);
    // Qt sends activated when the user picks an entry, even the one already shown, but not when
    // code changes the list. Filling or clearing the list therefore loads no file.
    connect(cmbFileSpec, &QComboBox::activated, this, &CommandLogTools::cmbFileSpec_Click);
    m_player->bind(cmdCtrlRun, chkSingleStep);
}

// One width serves Bin, Up and Dn, in twips: the widest least size of the three, but no less than
// 375. The extra twip covers rounding on the way back to pixels. At 15 twips a pixel, a button
// that needs 30 pixels gives 30 * 15 + 1 = 451.
int CommandLogTools::binWidth() const {
    int w = cmdBin->minimumSizeHint().width();
    for (QToolButton *b : cmdUpDown)
        w = std::max(w, b->minimumSizeHint().width());
    return std::max(kSmallButtonWidth, kx::pixelsToTwips(w) + 1);
}

// The width is the largest demand among the three rows, the list and the combo box. For the second
// row, with small buttons of 375, that is the row's right edge with its gap, plus max(380, 375 +
// 30) = 405 from Up to Dn, plus 375 for Dn and 150 of margin. The terms must match the margins of
// the resize rules and the Up/Dn distance in place(), or controls overlap at the smallest size.
QSize CommandLogTools::leastSize() const {
    const int bin = binWidth();
    // QRect::right() is the last pixel inside the rectangle, so one is added to get the edge where
    // the next control may start.
    auto rightOf = [](const QWidget *w) { return kx::pixelsToTwips(w->geometry().right() + 1) + kGap; };
    // The margins the resize rules leave: Bin and Dn 150 from the frame's
    // right edge, Up its distance left of Dn, the list 250 narrower than the frame.
    const int width = std::max({rightOf(m_rows[0]) + bin + 150,
                                rightOf(m_rows[1]) + std::max(kUpDownStep, bin + kGap) + bin + 150,
                                rightOf(m_rows[2]) + 130,
                                kx::pixelsToTwips(lstLog->minimumSizeHint().width()) + 250,
                                kx::pixelsToTwips(cmbFileSpec->minimumSizeHint().width()) + 250});
    // The list reaches the frame's bottom edge, inside its border.
    const int border = m_frame->height() - m_frame->contentsRect().bottom() - 1;
    // The border is added in pixels before the conversion, and one more twip keeps rounding from
    // costing the list its last pixel row.
    const int height = m_listTop + kx::pixelsToTwips(lstLog->minimumSizeHint().height() + border) + 1;
    return {width, height};
}

void CommandLogTools::place(int listWidth, int listHeight, int binLeft, int upLeft, int dnLeft, int fileSpecWidth) {
    // The layout rules may run before build() has made the controls; then there is nothing to
    // place.
    if (!lstLog)
        return;
    const int w = binWidth();
    // Within the frame's border whatever the rounding.
    lstLog->setGeometry(kx::twipsRect(kToolsLeft, m_listTop, listWidth, listHeight) & m_frame->contentsRect());
    // Widths are the difference of two converted edges rather than a converted width, so the right
    // edge lands on the same pixel as any other edge at that twip position. Tops and heights stay
    // as build() set them.
    cmbFileSpec->setGeometry(px(kToolsLeft), cmbFileSpec->y(), px(kToolsLeft + fileSpecWidth) - px(kToolsLeft),
                             cmbFileSpec->height());
    cmdBin->setGeometry(px(binLeft), cmdBin->y(), px(binLeft + w) - px(binLeft), cmdBin->height());
    // Up keeps its design distance from Dn unless it is wider than that.
    upLeft = std::min(upLeft, dnLeft - std::max(kUpDownStep, w + kGap));
    // With buttons of 375 and dnLeft at 3000, Up starts at 3000 - 405 = 2595 or further left, if
    // the rules asked for that.
    cmdUpDown[0]->setGeometry(px(upLeft), cmdUpDown[0]->y(), px(upLeft + w) - px(upLeft), cmdUpDown[0]->height());
    cmdUpDown[1]->setGeometry(px(dnLeft), cmdUpDown[1]->y(), px(dnLeft + w) - px(dnLeft), cmdUpDown[1]->height());
}

// Object names join the prefix and a suffix: "mnuM801I2C" gives "mnuM801I2C_Load". The closing
// separator stands ready for the item the window adds next.
void CommandLogTools::addFileItems(QMenu *file, const QString &prefix) {
    auto item = [&](const char *suffix, const char *caption, void (CommandLogTools::*handler)()) {
        QAction *a = file->addAction(QLatin1String(caption));
        a->setObjectName(prefix + QLatin1String(suffix));
        connect(a, &QAction::triggered, this, handler);
    };
    item("_Load", "Load command or log file", &CommandLogTools::mnuLoad_Click);
    file->addSeparator();
    item("_Save", "Save Log", &CommandLogTools::mnuSave_Click);
    item("_SaveTx", "Save Commands (Tx only)", &CommandLogTools::mnuSaveTx_Click);
    file->addSeparator();
    item("_PrintLog", "Print Log", &CommandLogTools::printLog);
    file->addSeparator();
}

void CommandLogTools::addEditMenu(QMenuBar *bar) {
    QMenu *edit = bar->addMenu(QStringLiteral("Edit"));
    edit->setObjectName(QStringLiteral("mnuEdit"));
    QAction *copy = edit->addAction(QStringLiteral("Copy"));
    copy->setObjectName(QStringLiteral("mnuEdit_Copy"));
    connect(copy, &QAction::triggered, this, &CommandLogTools::mnuEdit_Copy_Click);
}

// ---- Log tools ------------------------------------------------------------------------------------

void CommandLogTools::resetLog() { m_model->bin(); }

void CommandLogTools::showError(long number, const QString &description, const QString &source) {
    // The number is filled in first; the call with two texts then replaces %2 and %3 in a single
    // pass, so a percent mark inside the description is not taken for a place to fill.
    kx::prompter().msgBox(QStringLiteral("%1:%2\r\n%3").arg(number).arg(description, source), kx::vbOKOnly,
                          kxMainMDI::kTitle);
}

void CommandLogTools::cmdLogWait_Click() {
    try {
        // The number is read before the model is called, so an overflowing field shows its error
        // and inserts nothing.
        m_model->InsertWaitms(wholeNumberIn(txtWaitms));
    } catch (const kx::Error &e) {
        showError(e.number(), e.description(), e.source());
    }
}

// Index 0 reads the count and opens the loop; any other index closes it, with a pass count of 0
// and without replacing a line.
void CommandLogTools::cmdRepeat_Click(int index) {
    try {
        if (index == 0)
            m_model->InsertRepeat(wholeNumberIn(txtRepeat));
        else
            m_model->InsertRepeatEnd(0, false);
    } catch (const kx::Error &e) {
        showError(e.number(), e.description(), e.source());
    }
}

void CommandLogTools::cmdBreakPoint_Click() { m_model->toggleBreakPoint(); }

void CommandLogTools::cmdUpDown_Click(int index) {
    if (index == 0)
        m_model->moveCursorLineUp();
    else
        m_model->moveCursorLineDown();
}

void CommandLogTools::cmdBin_Click() { m_model->bin(); }

void CommandLogTools::editLine(int row) {
    // Checked against the model at the time of the call, since the row comes from a signal of the
    // view.
    if (row < 0 || row >= m_model->count())
        return;
    const QString old = m_model->line(row);
    // The old line is both the question and the preset answer, so confirming without typing hands
    // the same text back to the model.
    const QString typed = kx::prompter().inputBox(old, kxMainMDI::kTitle, old);
    m_model->setEditedLine(row, typed);
}

QStringList CommandLogTools::linesToPrint(bool selectionOnly) const {
    return selectionOnly ? lstLog->selectedLines() : m_model->lines();
}

void CommandLogTools::printLog() {
    QPrinter printer;
    // The range starts at all pages, so only an explicit choice of the selection in the dialog
    // narrows what linesToPrint() returns.
    printer.setPrintRange(QPrinter::AllPages);
    // Leaving the dialog without printing is no error and shows no box.
    if (!kx::prompter().printDialog(printer, QString()))
        return;
    printLines(printer, linesToPrint(printer.printRange() == QPrinter::Selection));
}

// Three outcomes: success ends quietly, a text in refused is shown with the path/file access
// error, and a failure without one becomes the general printer error 482.
void CommandLogTools::printLines(QPrinter &printer, const QStringList &lines) {
    QString refused;
    if (kx::printLines(printer, lines, lstLog->font(), &refused))
        return;
    if (!refused.isEmpty())
        showError(kx::errPathFileAccess,
                  QStringLiteral("%1 (%2)").arg(kx::Error::runtimeDescription(kx::errPathFileAccess), refused),
                  QStringLiteral("PrintLog"));
    else
        showError(482, QStringLiteral("Printer error"), QStringLiteral("PrintLog"));
}

void CommandLogTools::mnuEdit_Copy_Click() {
    // Lines are joined with CR LF and no break follows the last one. An empty selection joins to
    // an empty text.
    QGuiApplication::clipboard()->setText(lstLog->selectedLines().join(QStringLiteral("\r\n")));
}

} // namespace kxgui
