/*
 * Builds the sweeper window and ties its controls to a results store and a sweep engine, both of
 * which are given a reference to it. The constructor makes only the controls; Init opens the
 * database and then creates m_results and m_engine, so handlers that can run earlier test those
 * pointers first. The grid shows the results model, and a double click swaps it for a table of
 * column formats, which are applied when the results come back. Unload saves the settings and
 * deletes the window, whereas a user's close only hides it and asks the owner.
 */
#include "sweeper/frmSweeper.h"

#include "RunHaltCtrl.h"
#include "clsSweeper.h"
#include "sweeper/SweeperWindow.h"
#include "clsSaveLoadSettings.h"
#include "clsGPIBCore.h"
#include "colGPIBDevices.h"
#include "core/services/GlobalLogEntry.h"
#include "core/runtime/UtiLib.h"
#include "core/windows/frmAbout.h"
#include "core/runtime/kxClockTimer.h"
#include "core/services/kxGlobals.h"
#include "enumkxLibAbouts.h"
#include "kxControls.h"
#include "kxCtrlProps.h"
#include "kxError.h"
#include "kxImageList.h"
#include "kxPrompter.h"
#include "kxTwips.h"
#include "sweeper/SweepFormats.h"
#include "sweeper/SweepLevels.h"
#include "sweeper/clsDB.h"
#include "sweeper/clsSweepEngine.h"
#include "sweeper/clsSweepResults.h"

#include <QScopedValueRollback>
#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlTableModel>
#include <QTableView>
#include <QVBoxLayout>

namespace {

constexpr int kProgressSteps = 1000;  // the bar's 0 to 1 in steps
constexpr qint32 kGreen = 0x00C000;   // a result button at work

// Heads the grid's block in a settings file. It is written on SAVE and compared on LOAD, so a
// change here would leave the grid blocks of files already saved unread.
const QString kGridSection = QStringLiteral("[#dgrSweeper]");

// Boxes that come in pairs, such as txtStart, pass their level 0 or 1 as the index; single boxes
// pass -1.
QLineEdit *lineEdit(QWidget *parent, const char *name, int index, const QString &text, const QString &tip) {
    auto *e = kx::named(new QLineEdit(text, parent), QLatin1String(name), index);
    e->setToolTip(tip);
    return e;
}

QLabel *label(QWidget *parent, const QString &text) { return new QLabel(text, parent); }

} // namespace

frmSweeper::frmSweeper(QWidget *parent) : QWidget(parent) {
    kx::markForm(this, QStringLiteral("frmSweeper"));
    kx::registerLibraryForm(this);
    setWindowTitle(SweepPanel::Caption());
    build();
    // Must follow build, which creates the controls these connections start from.
    connectControls();
    // Load: the sweeper's icon, the repeat-values layout through both states of
    // its box, the results shown.
    try {
        setWindowIcon(kxGlobals::GetIconImageList().icon(QStringLiteral("sweeper")));
    } catch (const kx::Error &) {
        // Without its icon the window still works.
    }
    chkSingleSweep->setChecked(false);
    chkSingleSweep->setChecked(true);
    // The direct call sets the enabled states whether or not a check made by code reaches the
    // click handler.
    chkSingleSweep_Click();
    m_formatMode = false;
    // The starting values 0, 1 and 1 count as confirmed, so no box begins with the mark.
    for (QLineEdit *box : {txtStart[0], txtStart[1], txtStep[0], txtStep[1], txtFinish[0], txtFinish[1]})
        kx::showUnconfirmed(box, false);
}

frmSweeper::~frmSweeper() {
    // The grid lets go of the models before the database goes.
    if (dgrSweeper)
        dgrSweeper->setModel(nullptr);
    // The engine was built on the results and the results on the database, so they are deleted in
    // that order, the user before what it uses.
    delete m_engine;
    m_engine = nullptr;
    // This model was created without a parent, so nothing else deletes it, and it works on the
    // connection of objDB, which therefore has to outlive it.
    delete rsFormatData;
    rsFormatData = nullptr;
    delete m_results;
    m_results = nullptr;
    mvarSaveLoadSett.reset();
    objDB.reset();
}

// Gives null when the facade holds no window, since qobject_cast passes a null pointer through as
// null.
frmSweeper *frmSweeper::of(const clsSweeper &sweeper) { return qobject_cast<frmSweeper *>(sweeper.mvarfrmSweeper.data()); }

namespace kx::sweeperwindow {
// The window has no parent and lives until Unload calls deleteLater. The receiver is the context
// of the connection, so the callback ends when the receiver is destroyed or when the window is
// disconnected from it, as clsSweeper does before unloading.
QWidget *create(QObject *receiver, const std::function<void()> &onUnloadRequest) {
    auto *w = new frmSweeper();
    QObject::connect(w, &frmSweeper::UnloadRequest, receiver, onUnloadRequest);
    return w;
}
void init(QWidget *window, clsGPIBCore *core, colGPIBDevices *devices, bool showVisible, const QString &filePath) {
    // The cast turns the call into a no-op for null or for a widget of another class; unload does
    // the same.
    if (auto *w = qobject_cast<frmSweeper *>(window))
        w->Init(core, devices, showVisible, filePath);
}
void unload(QWidget *window) {
    if (auto *w = qobject_cast<frmSweeper *>(window))
        w->Unload();
}
} // namespace kx::sweeperwindow

// ---- Controls ----------------------------------------------------------------------------

void frmSweeper::build() {
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(4, 0, 4, 4);

    m_menuBar = new QMenuBar(this);
    // A plain QWidget has no place of its own for a menu bar, so the layout carries it above the
    // rest of the content.
    root->setMenuBar(m_menuBar);
    QMenu *sweeper = m_menuBar->addMenu(QStringLiteral("Sweeper"));
    kx::named(sweeper->menuAction(), QStringLiteral("mnuSweeper"));
    mnuSweeper_Load = kx::named(sweeper->addAction(QStringLiteral("Load preset")), QStringLiteral("mnuSweeper_Load"));
    mnuSweeper_Save = kx::named(sweeper->addAction(QStringLiteral("Save preset")), QStringLiteral("mnuSweeper_Save"));
    QMenu *options = m_menuBar->addMenu(QStringLiteral("Options"));
    kx::named(options->menuAction(), QStringLiteral("mnuOption"));
    // The position in this array is also the enumSweeperOptions value used to index mnuOptions, so
    // the captions have to keep the order of the enum.
    const QString optionCaptions[3] = {QStringLiteral("Record out of range values only"),
                                       QStringLiteral("Record last in range values only"),
                                       QStringLiteral("Record at least last inner cycle value")};
    for (int i = 0; i < 3; ++i) {
        mnuOptions[i] = kx::named(options->addAction(optionCaptions[i]), QStringLiteral("mnuOptions"), i);
        mnuOptions[i]->setCheckable(true);
    }
    // It stays disabled until one of the two range options is checked; optionClicked then enables
    // it. Only its enabled state follows them, not its check mark.
    mnuOptions[swpopt_RecordAtLeastLast]->setEnabled(false);
    mnuAbout = kx::named(m_menuBar->addAction(QStringLiteral("Help")), QStringLiteral("mnuAbout"));

    auto *body = new QHBoxLayout;
    root->addLayout(body, 1);
    auto *left = new QVBoxLayout;
    body->addLayout(left);

    // Sweep control: the two levels side by side, then the list, the checks,
    // the delays, the meter and preset selectors and the result buttons.
    frSweepControl = kx::named(new QGroupBox(QStringLiteral("Sweep control"), this), "frSweepControl");
    left->addWidget(frSweepControl);
    auto *g = new QGridLayout(frSweepControl);
    g->addWidget(label(frSweepControl, QStringLiteral("Top cycle")), 0, 1);
    g->addWidget(label(frSweepControl, QStringLiteral("Inner cycle")), 0, 2);
    g->addWidget(label(frSweepControl, QStringLiteral("Generator selector")), 1, 0);
    g->addWidget(label(frSweepControl, QStringLiteral("Start value")), 2, 0);
    g->addWidget(label(frSweepControl, QStringLiteral("Step")), 3, 0);
    g->addWidget(label(frSweepControl, QStringLiteral("Finish value")), 4, 0);
    g->addWidget(label(frSweepControl, QStringLiteral("Current value")), 5, 0);
    const QString srcTips[2] = {QStringLiteral("Top cycle generator selector (to be added to table)"),
                                QStringLiteral("Innecr cycle generator selector (to be added to table)")};
    const QString currentTips[2] = {
        QStringLiteral("Current value of top cycle generator (Can be changed manually when sweeper is paused)"),
        QStringLiteral("Current value of inner cycle generator (Can be changed manually when sweeper is paused)")};
    // Index 0 is the top cycle, placed in grid column 1, and index 1 is the inner cycle in column
    // 2. The same index is used by the panel calls such as StartText and SetCurrentText.
    for (int i = 0; i < 2; ++i) {
        cmbSrc[i] = kx::named(new QComboBox(frSweepControl), "cmbSrc", i);
        cmbSrc[i]->setToolTip(srcTips[i]);
        // The selectors are still empty here, so their width is reserved by length, not by
        // content; SetDeviceSelectors fills them later.
        cmbSrc[i]->setMinimumContentsLength(8);
        txtStart[i] = lineEdit(frSweepControl, "txtStart", i, QStringLiteral("0"),
                               QStringLiteral("First value sent to Sweep generator"));
        txtStep[i] = lineEdit(frSweepControl, "txtStep", i, QStringLiteral("1"),
                              QStringLiteral("Step for sweep iteration"));
        txtFinish[i] = lineEdit(frSweepControl, "txtFinish", i, QStringLiteral("1"),
                                QStringLiteral("Last value sent to Sweep generator"));
        txtCurrent[i] = lineEdit(frSweepControl, "txtCurrent", i, QString(), currentTips[i]);
        g->addWidget(cmbSrc[i], 1, i + 1);
        g->addWidget(txtStart[i], 2, i + 1);
        g->addWidget(txtStep[i], 3, i + 1);
        g->addWidget(txtFinish[i], 4, i + 1);
        g->addWidget(txtCurrent[i], 5, i + 1);
    }
    chkSingleSweep = kx::named(new QCheckBox(QStringLiteral("Repeat values"), frSweepControl), "chkSingleSweep");
    chkSingleSweep->setToolTip(
        QStringLiteral("If checked, inner sweep is repeated for all listed Repeat values, otherwise it is repeated "
                       "based on start-step-finish control of top cycle"));
    txtRepeatValueList = lineEdit(
        frSweepControl, "txtRepeatValueList", -1, QString(),
        QStringLiteral("Space delimited list of values to repeat sweep for (or empty list for single inner cycle sweep)"));
    g->addWidget(chkSingleSweep, 6, 0);
    g->addWidget(txtRepeatValueList, 6, 1, 1, 2);
    chkForever = kx::named(new QCheckBox(QStringLiteral("Forever"), frSweepControl), "chkForever");
    chkForever->setToolTip(QStringLiteral("If checked, sweep repeats from very beginnig after finishing"));
    chkReturnToZero =
        kx::named(new QCheckBox(QStringLiteral("Return to start values"), frSweepControl), "chkReturnToZero");
    chkReturnToZero->setToolTip(QStringLiteral("If checked, sweeper restore start values of generators after finishing"));
    g->addWidget(chkForever, 7, 0);
    g->addWidget(chkReturnToZero, 7, 1, 1, 2);
    g->addWidget(label(frSweepControl, QStringLiteral("Delays")), 8, 0);
    txtDelay = lineEdit(frSweepControl, "txtDelay", -1, QStringLiteral("200"),
                        QStringLiteral("Delay after generated value to measurement start (0..65535 [ms])"));
    txtDelayNextSweep = lineEdit(frSweepControl, "txtDelayNextSweep", -1, QStringLiteral("100"),
                                 QStringLiteral("Delay before new cycle is started  (0..65535 [ms])"));
    g->addWidget(txtDelay, 8, 1);
    g->addWidget(txtDelayNextSweep, 8, 2);
    g->addWidget(label(frSweepControl, QStringLiteral("Meter select")), 9, 0);
    cmbY = kx::named(new QComboBox(frSweepControl), "cmbY");
    cmbY->setToolTip(QStringLiteral("Measured value meter selector (to be added to table)"));
    cmbY->setMinimumContentsLength(8);
    g->addWidget(cmbY, 9, 1, 1, 2);
    g->addWidget(label(frSweepControl, QStringLiteral("Preset Selector")), 10, 0);
    cmbPreset = kx::named(new QComboBox(frSweepControl), "cmbPreset");
    cmbPreset->addItems({QStringLiteral("Simple sweep (V/A char etc)"), QStringLiteral("EMC rack measurement")});
    cmbPreset->setToolTip(QStringLiteral("Presets sweeper to selected configuration"));
    g->addWidget(cmbPreset, 10, 1, 1, 2);
    // Entry 0 is a filler because the buttons are numbered 1 to 4, the same numbers that
    // cmdSweeper_Click switches on. The doubled ampersand shows as a single one; one alone would
    // mark a shortcut key.
    const QString buttonCaptions[5] = {QString(), QStringLiteral("Copy to clipboard"), QStringLiteral("Clear Records"),
                                       QStringLiteral("Clear meas."), QStringLiteral("Record && next sweep")};
    const QString buttonTips[5] = {QString(), QStringLiteral("Transfers result table to clipboard"),
                                   QStringLiteral("Removes all lines from measurement table"),
                                   QStringLiteral("Removes lines and columns from sweep definition table"),
                                   QStringLiteral("Removes lines and columns from sweep definition table")};
    auto *buttons = new QGridLayout;
    for (int i = 1; i <= 4; ++i) {
        cmdSweeper[i] = kx::named(new QPushButton(buttonCaptions[i], frSweepControl), "cmdSweeper", i);
        cmdSweeper[i]->setToolTip(buttonTips[i]);
        // The four buttons fill two rows of two. Button 3, for example, gets row (3 - 1) / 2 = 1
        // and column (3 - 1) % 2 = 0.
        buttons->addWidget(cmdSweeper[i], (i - 1) / 2, (i - 1) % 2);
    }
    g->addLayout(buttons, 11, 0, 1, 3);

    // Run control.
    frRunControl = kx::named(new QGroupBox(QStringLiteral("Run control"), this), "frRunControl");
    left->addWidget(frRunControl);
    left->addStretch(1);
    auto *r = new QGridLayout(frRunControl);
    cmdCtrlSweep = kx::named(new RunHaltCtrl(frRunControl), "cmdCtrlSweep");
    // Nothing can be paused or stopped yet, so Run alone is on; later changes come through
    // SetRunHaltButtons.
    cmdCtrlSweep->RunOn();
    cmdCtrlSweep->PauseOff();
    cmdCtrlSweep->StopOff();
    r->addWidget(cmdCtrlSweep, 0, 0, 1, 2, Qt::AlignLeft);
    const QString statusTip = QStringLiteral("Status line displays progress information");
    // These boxes are written by the panel setters. Read-only instead of disabled lets the user
    // still select and copy their text.
    auto box = [&](const char *name) {
        auto *e = kx::named(new QLineEdit(frRunControl), name);
        e->setReadOnly(true);
        e->setToolTip(statusTip);
        return e;
    };
    txtStatus = box("txtStatus");
    txtStartTime = box("txtStartTime");
    txtFinishTime = box("txtFinishTime");
    r->addWidget(kx::named(label(frRunControl, QStringLiteral("Status:")), "lblStatus"), 1, 0);
    r->addWidget(txtStatus, 1, 1);
    r->addWidget(kx::named(label(frRunControl, QStringLiteral("Started at")), "lblStartTime"), 2, 0);
    r->addWidget(txtStartTime, 2, 1);
    lblFinishTime = kx::named(label(frRunControl, QStringLiteral("Finished at")), "lblFinishTime");
    r->addWidget(lblFinishTime, 3, 0);
    r->addWidget(txtFinishTime, 3, 1);
    ProgressBar1 = kx::named(new QProgressBar(frRunControl), "ProgressBar1");
    ProgressBar1->setRange(0, kProgressSteps);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    r->addWidget(ProgressBar1, 4, 0, 1, 2);
    chkClearBeforeStart =
        kx::named(new QCheckBox(QStringLiteral("Clear before start"), frRunControl), "chkClearBeforeStart");
    chkClearBeforeStart->setChecked(true);
    chkClearBeforeStart->setToolTip(
        QStringLiteral("If checked, previous sweep results are cleared before new sweep is started"));
    r->addWidget(chkClearBeforeStart, 5, 0, 1, 2);

    // The results grid beside them.
    dgrSweeper = kx::named(new QTableView(this), "dgrSweeper");
    dgrSweeper->setToolTip(
        QStringLiteral("Double click to swap between Resul display / Edit column format modes (#0.000 etc.)"));
    // Results cannot be edited in the grid. enterFormatMode switches editing on for the formats
    // and leaveFormatMode switches it off again.
    dgrSweeper->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dgrSweeper->setMinimumSize(kx::twipsSize(3000, 2000));
    dgrSweeper->horizontalHeader()->setSectionsClickable(true);
    // Mouse events on the cells go to the viewport, not to the view itself, so the filter has to
    // sit there for eventFilter to see the double click.
    dgrSweeper->viewport()->installEventFilter(this);
    // The grid's caption bar, which tells the results from the column formats.
    m_gridCaption = new QLabel(this);
    m_gridCaption->setAlignment(Qt::AlignCenter);
    m_gridCaption->setFrameShape(QFrame::StyledPanel);
    m_gridCaption->setBuddy(dgrSweeper);
    setGridCaption(QStringLiteral("Sweep results"));
    auto *grid = new QVBoxLayout;
    grid->setSpacing(0);
    grid->addWidget(m_gridCaption);
    grid->addWidget(dgrSweeper, 1);
    body->addLayout(grid, 1);
}

// The caption also becomes the grid's accessible name, so that a screen reader can tell the two
// modes apart as well.
void frmSweeper::setGridCaption(const QString &caption) {
    m_gridCaption->setText(caption);
    dgrSweeper->setAccessibleName(caption);
}

void frmSweeper::connectControls() {
    // The six value boxes share two handlers: a change marks the box as unconfirmed, and Enter
    // parses the text and removes the mark.
    for (QLineEdit *box : {txtStart[0], txtStart[1], txtStep[0], txtStep[1], txtFinish[0], txtFinish[1]}) {
        kx::connectChange(box, this, [this, box] { valueBoxChanged(box); });
        connect(box, &QLineEdit::returnPressed, this, [this, box] { valueBoxEnter(box); });
    }
    kx::connectClick(chkSingleSweep, this, [this] { chkSingleSweep_Click(); });
    // The activated signal comes from a user's choice only, so refilling the lists by code in
    // SetDeviceSelectors adds no result columns.
    for (QComboBox *selector : {cmbSrc[0], cmbSrc[1], cmbY})
        connect(selector, &QComboBox::activated, this, [this, selector] { selectorClick(selector); });
    for (int i = 1; i <= 4; ++i)
        connect(cmdSweeper[i], &QPushButton::clicked, this, [this, i] { cmdSweeper_Click(i); });
    // Unlike toggled, the triggered signal stays silent when code calls setChecked, so
    // optionClicked can uncheck the other entry without being called again for it.
    for (int i = 0; i < 3; ++i)
        connect(mnuOptions[i], &QAction::triggered, this, [this, i] { optionClicked(i, true); });
    connect(mnuSweeper_Load, &QAction::triggered, this, &frmSweeper::mnuSweeper_Load_Click);
    connect(mnuSweeper_Save, &QAction::triggered, this, &frmSweeper::mnuSweeper_Save_Click);
    connect(mnuAbout, &QAction::triggered, this, [] { UtiLib::ShowAboutBox(about_Sweeper); });
    // The engine is looked up at each click, not bound here, because it does not exist until Init
    // and stays null if the database fails to open.
    connect(cmdCtrlSweep, &RunHaltCtrl::Run, this, [this] {
        if (m_engine)
            m_engine->Run();
    });
    connect(cmdCtrlSweep, &RunHaltCtrl::PauseResume, this, [this] {
        if (m_engine)
            m_engine->Pause();
    });
    connect(cmdCtrlSweep, &RunHaltCtrl::Stop, this, [this] {
        if (m_engine)
            m_engine->Stop();
    });
    connect(dgrSweeper->horizontalHeader(), &QHeaderView::sectionClicked, this, &frmSweeper::dgrSweeper_HeadClick);
}

// ---- Life --------------------------------------------------------------------------------

void frmSweeper::Init(clsGPIBCore *ptrGPIBobj, colGPIBDevices *ptrGPIBDevices, bool ShowVisible,
                      const QString &FilePath) {
    GPIBCore = ptrGPIBobj;
    objDB = std::make_unique<clsDB>();
    objDB->Init(FilePath);  // an empty folder is the application folder
    // On a first Init this leaves m_results and m_engine null and the window unshown; the handlers
    // that depend on them then return at once.
    if (!objDB->IsOpen())
        return;  // the database said why, once
    // The order is fixed: the engine is constructed on the results, and setDevices uses both
    // without testing them.
    m_results = new clsSweepResults(*objDB, *this);
    m_engine = new clsSweepEngine(*this, *m_results);
    setDevices(ptrGPIBDevices);
    dgrSweeper->setModel(m_results->Model());

    // With the flag off, the grid section of the default settings only adds its columns; a preset
    // load turns it on to have the table rebuilt first.
    m_sectionRebuilds = false;
    settings().DefaultLoadForm();

    m_results->FillDeviceSelectors();
    clsSweepResults::SetGridCaptions(m_results->Model());
    // Set after the default load, so each completed Init starts with 200 and 100 ms whatever the
    // settings brought.
    txtDelay->setText(QStringLiteral("200"));
    txtDelayNextSweep->setText(QStringLiteral("100"));
    resize(sizeHint().expandedTo(minimumSizeHint()));
    // Qt holds back the resize event of a hidden widget until it is shown. Showing the window
    // therefore runs resizeEvent, which lays out the grid columns, even if the window is hidden
    // again right after.
    show();
    if (!ShowVisible)
        hide();
}

void frmSweeper::setDevices(colGPIBDevices *devices) {
    // The old collection has to be cut off first, or a change in it would still refill the
    // selectors and remove columns here.
    if (mvarDevices)
        disconnect(mvarDevices, nullptr, this, nullptr);
    mvarDevices = devices;
    m_results->SetDevices(devices);
    m_engine->SetDevices(devices);
    // A null collection is still passed on to the results and the engine above; there is just
    // nothing to listen to.
    if (devices)
        connect(devices, &colGPIBDevices::DeviceListChanged, this, [this] {
            m_results->FillDeviceSelectors();
            m_results->RemoveStaleColumns();
        });
}

void frmSweeper::setSaveLoadSett(clsSaveLoadSettings *settings) {
    // Takes ownership: the previous settings object is deleted, and its connection to this window
    // ends with it.
    mvarSaveLoadSett.reset(settings);
    // The settings object asks about the grid through this signal, so without the connection the
    // grid's columns would be neither saved nor loaded.
    if (settings)
        connect(settings, &clsSaveLoadSettings::HandleUnknownObject, this, &frmSweeper::onHandleUnknownObject);
}

clsSaveLoadSettings &frmSweeper::settings() {
    // Made on first use and then kept. Init runs on each call, so the object is tied to this
    // window before the load or save that follows.
    if (!mvarSaveLoadSett)
        setSaveLoadSett(new clsSaveLoadSettings);
    mvarSaveLoadSett->Init(this);
    return *mvarSaveLoadSett;
}

void frmSweeper::Unload() {
    if (m_unloading)
        return;
    // Besides stopping a second call, the flag tells closeEvent to accept the close made further
    // down; otherwise the window would only hide and emit UnloadRequest once more.
    m_unloading = true;
    if (m_engine)
        m_engine->EndSweep();
    hide();
    // Leaving the mode submits format edits still pending and puts the results model back into the
    // grid, which has to happen before the settings are saved.
    if (m_formatMode)
        leaveFormatMode();
    // Without results the database never opened and Init returned before loading the settings, so
    // saving would write out a form that had never read them.
    if (m_results)
        settings().DefaultSaveForm();
    mvarSaveLoadSett.reset();
    close();
    // Never inside one of its own ticks or handlers.
    deleteLater();
}

void frmSweeper::closeEvent(QCloseEvent *event) {
    if (m_unloading) {
        event->accept();
        return;
    }
    // The user's close only hides; the owner decides.
    event->ignore();
    hide();
    emit UnloadRequest();
}

void frmSweeper::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // Resize events can arrive before Init has created the results.
    if (m_results)
        m_results->LayoutGridColumns();
}

// The height in twips is capped to fit 16 bits. At 15 twips per pixel, for instance, 2400 pixels
// make 36000, which is reported as 32767 instead of wrapping to a negative number. The width is
// treated the same way.
qint16 frmSweeper::H() const { return qint16(std::min(32767, kx::pixelsToTwips(height()))); }

qint16 frmSweeper::W() const { return qint16(std::min(32767, kx::pixelsToTwips(width()))); }

void frmSweeper::SetOption(enumSweeperOptions Option, bool Value, const QVariant &) {
    // Other options are ignored. Only the check mark changes here: setChecked does not emit
    // triggered, so optionClicked does not run and the range columns stay as they are.
    if (Option == swpopt_OutOfRangeOnly || Option == swpopt_LastInRangeOnly)
        mnuOptions[Option]->setChecked(Value);
}

// ---- Value boxes and selectors -------------------------------------------------------------

void frmSweeper::valueBoxChanged(QLineEdit *box) {
    // valueBoxEnter raises the flag while it writes back the parsed text, so that its own change
    // does not mark the box again.
    if (!m_confirmingValue)
        kx::showUnconfirmed(box, true);
}

void frmSweeper::valueBoxEnter(QLineEdit *box) {
    // Narrowing to a single drops digits beyond its precision, so a typed 1.23456789 comes back as
    // 1.2345679. The user thus sees the value as it is held, not as it was typed.
    const double v = UtiLib::ParseEngValue(box->text()).toDouble();
    m_confirmingValue = true;
    // The boxes hold singles: the shortest text that reads back as the same one.
    box->setText(SweepLevels::SingleText(float(v)));
    m_confirmingValue = false;
    kx::showUnconfirmed(box, false);
}

void frmSweeper::chkSingleSweep_Click() {
    // The repeat list takes the place of the top cycle, so either the list or the top cycle's
    // three boxes can be edited, not both. The inner cycle's boxes are not affected.
    const bool repeat = chkSingleSweep->isChecked();
    txtStart[0]->setEnabled(!repeat);
    txtStep[0]->setEnabled(!repeat);
    txtFinish[0]->setEnabled(!repeat);
    txtRepeatValueList->setEnabled(repeat);
}

void frmSweeper::selectorClick(QComboBox *selector) {
    // Generators and meter are treated alike: the chosen name goes to the results as a column.
    // Empty text is passed over, and before Init there is no table to add to.
    if (m_results && !selector->currentText().isEmpty())
        m_results->AddResultColumn(selector->currentText());
}

// ---- Buttons and menus -----------------------------------------------------------------------

void frmSweeper::cmdSweeper_Click(int Index) {
    if (!m_engine)
        return;
    // The button meant for a running sweep records its point and skips on.
    if (Index == 4) {
        m_engine->RequestManualSkip();
        return;
    }
    // A step in progress has stopped the timer but lets events run in its
    // waits: it counts as running, or the click would clear what the step
    // writes into and drop a pending cancel.
    if (m_buttonBusy || m_engine->Running()) {
        // The click only raises a flag; stopping is left to the work already in progress.
        m_engine->CancelRequest = true;
        return;
    }
    // The rollback clears the flag on each way out, exceptions included, so the buttons cannot
    // stay in cancel mode.
    const QScopedValueRollback<bool> busy(m_buttonBusy, true);
    QPushButton *button = cmdSweeper[Index];
    // Caption and colour are read before they are changed, so that the end of the method can put
    // back exactly what was there.
    const QString caption = button->text();
    const QVariant colour = kx::getCtrlProperty(button, QStringLiteral("BackColor"));
    button->setText(QStringLiteral("Cancel"));
    kx::setCtrlProperty(button, QStringLiteral("BackColor"), kGreen);
    // A cancel left over from an earlier click must not reach the action that is about to start.
    m_engine->CancelRequest = false;
    switch (Index) {
    case 1:
        m_results->CopyResultsToClipboard();
        break;
    case 2:
        m_results->ClearResults();
        break;
    case 3:
        // Goes one step further than button 2: after the rows, the table itself is created afresh.
        // If ClearResults returns false, the columns are left alone.
        if (m_results->ClearResults())
            m_results->CreateResultsTable();
        break;
    default:
        break;
    }
    // Cleared again so that a cancel pressed during this action does not carry over into the next
    // sweep.
    m_engine->CancelRequest = false;
    button->setText(caption);
    kx::setCtrlProperty(button, QStringLiteral("BackColor"), colour);
}

void frmSweeper::mnuOptions_Click(int Index) { optionClicked(Index, false); }

void frmSweeper::optionClicked(int Index, bool toggled) {
    // The index can come from a caller through mnuOptions_Click, so it is checked before it
    // reaches the array. A call that arrives while another is being handled is dropped.
    if (m_optionBusy || Index < 0 || Index > 2)
        return;
    const QScopedValueRollback<bool> busy(m_optionBusy, true);
    // The menu has toggled its entry already; a call by code toggles it here.
    if (!toggled)
        mnuOptions[Index]->setChecked(!mnuOptions[Index]->isChecked());
    if (Index == swpopt_OutOfRangeOnly || Index == swpopt_LastInRangeOnly) {
        // The two range options exclude each other and have the values 0 and 1, so 1 - Index names
        // the other one: 0 gives 1 and 1 gives 0.
        const int other = 1 - Index;
        const bool on = mnuOptions[Index]->isChecked();
        mnuOptions[swpopt_RecordAtLeastLast]->setEnabled(on);
        if (on) {
            mnuOptions[other]->setChecked(false);
            if (m_results)
                m_results->AddRangeColumns();
        }
    }
    // The range columns go once both options are off. Switching from entry 0 to entry 1 does not
    // lead here, because entry 1 is already checked when entry 0 is cleared.
    if (!mnuOptions[0]->isChecked() && !mnuOptions[1]->isChecked() && m_results)
        m_results->DropRangeColumns();
}

QString frmSweeper::presetFile(bool save) {
    kx::FileDialogRequest req;
    req.save = save;
    req.title = save ? QStringLiteral("Save preset") : QStringLiteral("Load preset");
    req.initialDir = kxGlobals::GetAppPath();
    req.filter = QStringLiteral("Sweeper presets (*.kxC)|*.kxC|All files (*.*)|*.*");
    req.defaultExt = QStringLiteral("kxC");
    req.overwritePrompt = true;
    req.fileMustExist = !save;
    QString path = kx::prompter().fileDialog(req);
    // A save name without the extension gets it, so rack1 becomes rack1.kxC, while rack1.KXC is
    // left alone because case is ignored. A load path is used as chosen, since it names an
    // existing file, and an empty path stays empty to signal a cancelled dialog.
    if (save && !path.isEmpty() && !path.endsWith(QLatin1String(".kxC"), Qt::CaseInsensitive))
        path += QStringLiteral(".kxC");
    return path;
}

void frmSweeper::mnuSweeper_Load_Click() {
    if (!m_results)
        return;
    const QString path = presetFile(false);
    if (path.isEmpty())
        return;  // cancelled: nothing changes
    // The second button, Cancel, is the default, so pressing Enter without reading keeps the
    // recorded rows.
    if (m_results->HasRows() &&
        kx::prompter().msgBox(QStringLiteral("The results table holds recorded rows.\r\n"
                                             "Loading a preset removes them. Continue?"),
                              kx::vbOKCancel | kx::vbQuestion | kx::vbDefaultButton2,
                              SweepPanel::Caption()) != kx::vbOK)
        return;
    cmbY->clear();
    clsSaveLoadSettings &file = settings();
    // While set, loadGridSection clears and rebuilds the table before it adds the columns of the
    // file. It has to be off again for loads that are not presets.
    m_sectionRebuilds = true;
    const qint16 n = file.LoadItems(path, false);
    m_sectionRebuilds = false;
    // An error is reported but does not end the load: the device file is still tried below. Saving
    // differs, as an error there ends the method.
    if (n != 0)
        kx::prompter().msgBox(QStringLiteral("ERROR (%1) \r\n").arg(n) + file.LastError(),
                              kx::vbOKOnly | kx::vbCritical, SweepPanel::Caption());
    presetDevices(path, &colGPIBDevices::LoadDevices);
}

void frmSweeper::mnuSweeper_Save_Click() {
    if (!m_results)
        return;
    const QString path = presetFile(true);
    if (path.isEmpty())
        return;  // cancelled: nothing is written
    clsSaveLoadSettings &file = settings();
    const qint16 n = file.SaveItems(path);
    // If the settings could not be written, the device file is not written either, so a failed
    // save does not replace only the rack's half of a preset.
    if (n != 0) {
        kx::prompter().msgBox(QStringLiteral("ERROR (%1) \r\n").arg(n) + file.LastError(),
                              kx::vbOKOnly | kx::vbCritical, SweepPanel::Caption());
        return;
    }
    presetDevices(path, &colGPIBDevices::SaveDevices);
}

// The caller passes LoadDevices or SaveDevices as the step, so that both directions derive the
// device file's name in the same way.
void frmSweeper::presetDevices(const QString &path, void (colGPIBDevices::*step)(const QString &)) {
    if (!mvarDevices)
        return;
    // The rack's half of a preset: the device file beside the settings file, of
    // the same name with ".kxD" for its extension ".kxC"; the folders are left
    // as they are, whatever they are called.
    const QLatin1String settingsExtension(".kxC");
    QString devicesPath = path;
    // Only the last four characters are replaced, starting at size - 4: data.kxC/run.kxC becomes
    // data.kxC/run.kxD. A replacement by text would change the folder name as well.
    if (devicesPath.endsWith(settingsExtension, Qt::CaseInsensitive))
        devicesPath.replace(devicesPath.size() - settingsExtension.size(), settingsExtension.size(),
                            QStringLiteral(".kxD"));
    // A device error is shown and goes no further; the settings already loaded or saved before
    // this step stay as they are.
    try {
        (mvarDevices.data()->*step)(devicesPath);
    } catch (const kx::Error &e) {
        kx::prompter().msgBox(e.text(), kx::vbOKOnly | kx::vbExclamation, SweepPanel::Caption());
    }
}

// ---- The grid section of the settings file --------------------------------------------------------

void frmSweeper::onHandleUnknownObject(kxSettingsFile &FH, QVariant &UnknownObject, QString &Direction) {
    // UnknownObject means something different in each direction: on SAVE it carries a pointer to
    // the control, on LOAD the text of the section's header line. Anything but the grid is left
    // unanswered.
    if (!m_results)
        return;
    if (Direction == QLatin1String("SAVE")) {
        if (UnknownObject.value<QObject *>() != dgrSweeper)
            return;
        FH.writeLine(kGridSection);
        // Each column becomes one line in the form of a statement, for example ALTER TABLE
        // GraphData ADD COLUMN V1 TEXT(25). The pattern in loadGridSection has to match this
        // wording, as it picks the name and the width out of it.
        for (const QString &column : m_results->Fields())
            FH.writeLine(QStringLiteral("ALTER TABLE GraphData ADD COLUMN ") + column + QStringLiteral(" TEXT(25)"));
        // The empty line closes the block; without it loadGridSection would run on into whatever
        // follows.
        FH.writeLine(QString());
        return;
    }
    if (Direction == QLatin1String("LOAD") && UnknownObject.toString() == kGridSection)
        loadGridSection(FH);
}

void frmSweeper::loadGridSection(kxSettingsFile &FH) {
    // The lines name columns; none of them is ever run as a statement.
    static const QRegularExpression line(QStringLiteral("^\\s*ALTER\\s+TABLE\\s+GraphData\\s+ADD\\s+COLUMN\\s+(.+?)\\s+"
                                                        "TEXT\\s*\\(\\s*(\\d+)\\s*\\)\\s*;?\\s*$"),
                                         QRegularExpression::CaseInsensitiveOption);
    // For a preset the old columns go first, so that the new table starts from the file's own
    // list. The default load skips this and only adds columns.
    if (m_sectionRebuilds && m_results->ClearResults())
        m_results->CreateResultsTable();
    // The block ends at an empty line or at the end of the file. The reader goes
    // on by reading at least one line itself, so the closing line (the empty one,
    // or the file's last) is looked at here but left to it.
    const QStringList &lines = FH.lines();
    // linesRead serves as the index of the next unread line, so the scan begins where the reader
    // stands. The scan itself does not move the reader.
    qsizetype i = FH.linesRead();
    for (; i < lines.size() && !lines.at(i).trimmed().isEmpty(); ++i) {
        const QString &text = lines.at(i);
        // A line ending in ADD COLUMN Meter 1 TEXT(25) yields the name Meter 1 and the width 25,
        // since the name may contain spaces. A line that does not fit is logged and skipped, and
        // the remaining ones are still used.
        const QRegularExpressionMatch m = line.match(text);
        const QString name = m.hasMatch() ? m.captured(1).trimmed() : QString();
        if (name.isEmpty())
            GlobalLogEntry(QStringLiteral("Sweeper settings: line skipped: ") + text);
        else if (name.compare(QLatin1String("id"), Qt::CaseInsensitive) != 0)
            m_results->AddColumn(name, m.captured(2).toInt());
    }
    const qsizetype last = std::min(i, lines.size() - 1);
    try {
        while (FH.linesRead() < last)
            FH.readLine();
    } catch (const kx::Error &) {
        // The file ended early: there is nothing more to skip.
    }
    // The model is read again once the columns are in place, and the layout comes last so that it
    // works on the new set of columns.
    m_results->Requery();
    m_results->LayoutGridColumns();
}

// ---- The grid ---------------------------------------------------------------------------------------

bool frmSweeper::eventFilter(QObject *watched, QEvent *event) {
    if (watched == dgrSweeper->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        dgrSweeper_DblClick();
        // Swallowing the event keeps the view from also acting on the double click, such as by
        // starting an edit.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void frmSweeper::dgrSweeper_DblClick() {
    if (!m_results)
        return;
    if (m_formatMode)
        leaveFormatMode();
    else
        enterFormatMode();
    // Both branches put a different model into the grid, so the columns are laid out afresh after
    // either one.
    m_results->LayoutGridColumns();
}

void frmSweeper::enterFormatMode() {
    const QStringList captions = m_results->Fields();
    clsDB &db = *objDB;
    if (rsFormatData)
        rsFormatData->clear();  // its open read would lock the table
    // The table is built anew on each entry, with one text column for each results field except
    // id, so that columns added or dropped since the last time are followed. m_formats supplies
    // the formats already known.
    db.InTransaction([&] {
        // The outcome is not looked at, because there may be no such table yet.
        db.Execute(QStringLiteral("DROP TABLE FormatData"));
        QSqlError e = db.Execute(QStringLiteral("CREATE TABLE FormatData (id INTEGER CONSTRAINT idx PRIMARY KEY AUTOINCREMENT)"));
        // One row holds all the formats. Its id is given explicitly, as an automatic id would
        // start at 1 and the updates below, which look for id 0, would find no row.
        if (!e.isValid())
            e = db.Execute(QStringLiteral("INSERT INTO FormatData (id) VALUES (0)"));
        for (const QString &caption : captions) {
            if (caption == QLatin1String("id"))
                continue;
            // A column name cannot be bound as a parameter the way a value can, so it is quoted
            // into the statement, while the format text goes in through the placeholder.
            const QString quoted = clsDB::QuoteIdentifier(caption);
            db.Execute(QStringLiteral("ALTER TABLE FormatData ADD COLUMN ") + quoted + QStringLiteral(" TEXT(25)"));
            const QString format = m_formats.value(caption);
            if (!format.isEmpty())
                db.Execute(QStringLiteral("UPDATE FormatData SET ") + quoted + QStringLiteral("=? WHERE id=0"), {format});
        }
        return e;
    });
    // Created on the first entry and kept until the destructor. With OnFieldChange each finished
    // cell edit is written straight to the table.
    if (!rsFormatData) {
        rsFormatData = new QSqlTableModel(nullptr, db.Conn());
        rsFormatData->setEditStrategy(QSqlTableModel::OnFieldChange);
    }
    // Needed even though the name stays the same: the table was dropped and rebuilt, and setTable
    // makes the model read its new columns.
    rsFormatData->setTable(QStringLiteral("FormatData"));
    rsFormatData->select();
    // The results' column formats do not apply to the formats themselves;
    // leaving the mode makes them afresh.
    for (int i = 0; i < dgrSweeper->model()->columnCount(); ++i)
        dgrSweeper->setItemDelegateForColumn(i, nullptr);
    // A view does not own its column delegates, so clearing them above does not delete them. The
    // list of children is copied because each delete removes an entry from the original.
    const QObjectList children = dgrSweeper->children();
    for (QObject *child : children)
        delete dynamic_cast<SweepFormats::ColumnDelegate *>(child);
    dgrSweeper->setModel(rsFormatData);
    const QSqlRecord record = rsFormatData->record();
    for (int i = 0; i < record.count(); ++i)
        rsFormatData->setHeaderData(i, Qt::Horizontal, record.fieldName(i));
    // Double click is left out of the edit triggers because it is the gesture that leaves this
    // mode.
    dgrSweeper->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed |
                                QAbstractItemView::AnyKeyPressed);
    setGridCaption(QStringLiteral("Column formats"));
    m_formatMode = true;
}

void frmSweeper::leaveFormatMode() {
    // Edits still pending in the model have to be in the table before the formats are read back
    // from it.
    if (rsFormatData)
        rsFormatData->submitAll();
    dgrSweeper->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dgrSweeper->setModel(m_results->Model());
    // Must be false before the Requery: ApplyColumnFormats sets no delegates while the flag is up.
    // The results model has to be back in the grid by then too, as the delegates are placed by its
    // column positions.
    m_formatMode = false;
    m_results->Requery();  // applies the formats
    clsSweepResults::SetGridCaptions(m_results->Model());
    setGridCaption(QStringLiteral("Sweeper Results"));
}

void frmSweeper::readFormats() {
    QSqlQuery q(objDB->Conn());
    // A missing or empty table is no error here; the formats remembered so far simply stay.
    if (!q.exec(QStringLiteral("SELECT * FROM FormatData ORDER BY id")) || !q.next())
        return;
    const QSqlRecord record = q.record();
    // Entries are overwritten but not removed, so a column that is dropped and later added again
    // still finds its format under its name.
    for (int i = 0; i < record.count(); ++i)
        if (record.fieldName(i) != QLatin1String("id"))
            m_formats[record.fieldName(i)] = q.value(i).toString();
}

void frmSweeper::ApplyColumnFormats() {
    if (!objDB || !objDB->IsOpen() || !m_results)
        return;
    readFormats();
    // The formats are read in either mode, which keeps m_formats current, but in format mode the
    // grid shows the format table and its cells must not be formatted themselves.
    if (m_formatMode)
        return;
    const QSqlRecord record = m_results->Model()->record();
    for (int i = 0; i < record.count(); ++i) {
        // A column without a stored format yields an empty string. It is assigned as well, because
        // a reused delegate may still hold the picture of another column that stood at this
        // position before.
        const QString format = m_formats.value(record.fieldName(i));
        auto *d = dynamic_cast<SweepFormats::ColumnDelegate *>(dgrSweeper->itemDelegateForColumn(i));
        // An existing delegate is reused, so that repeated calls do not pile up new ones under the
        // grid.
        if (!d) {
            d = new SweepFormats::ColumnDelegate(dgrSweeper);
            dgrSweeper->setItemDelegateForColumn(i, d);
        }
        d->picture = format;
    }
    // The view does not notice a changed picture, so the repaint has to be requested.
    dgrSweeper->viewport()->update();
}

void frmSweeper::dgrSweeper_HeadClick(int ColIndex) {
    // In format mode the headers belong to the format table, so a click there must not remove a
    // results column.
    if (!m_results || m_formatMode)
        return;
    // The caption is handed to DropResultColumn as the column's name, so the header text has to
    // match the name in the table.
    const QString caption = dgrSweeper->model()->headerData(ColIndex, Qt::Horizontal).toString();
    if (caption.isEmpty() || caption == QLatin1String("id"))
        return;
    if (kx::prompter().msgBox(QStringLiteral("Column ") + caption + QStringLiteral(" will be removed from table"),
                              kx::vbOKCancel, SweepPanel::Caption()) == kx::vbOK)
        m_results->DropResultColumn(caption);
}

// ---- SweepPanel -----------------------------------------------------------------------------------

QString frmSweeper::StartText(int index) const { return txtStart[index]->text(); }
// The panel getters return the text as it stands in the box, confirmed or not, and leave the
// conversion to the caller. The index must be 0 or 1; it is not checked.
QString frmSweeper::StepText(int index) const { return txtStep[index]->text(); }
QString frmSweeper::FinishText(int index) const { return txtFinish[index]->text(); }
QString frmSweeper::CurrentText(int index) const { return txtCurrent[index]->text(); }
void frmSweeper::SetStepText(int index, const QString &text) { txtStep[index]->setText(text); }
void frmSweeper::SetCurrentText(int index, const QString &text) { txtCurrent[index]->setText(text); }

void frmSweeper::SetCurrentLocked(bool locked) {
    // Read-only stops typing but not SetCurrentText, so values can still be shown in locked boxes.
    txtCurrent[0]->setReadOnly(locked);
    txtCurrent[1]->setReadOnly(locked);
}

QString frmSweeper::RepeatValueList() const { return txtRepeatValueList->text(); }
QString frmSweeper::DelayText() const { return txtDelay->text(); }
QString frmSweeper::DelayNextSweepText() const { return txtDelayNextSweep->text(); }

bool frmSweeper::IsChecked(Check box) const {
    switch (box) {
    case SingleSweep: return chkSingleSweep->isChecked();
    case ClearBeforeStart: return chkClearBeforeStart->isChecked();
    case ReturnToZero: return chkReturnToZero->isChecked();
    case Forever: return chkForever->isChecked();
    }
    // Reached when the value matches none of the cases; such a box counts as unchecked.
    return false;
}

bool frmSweeper::OptionChecked(enumSweeperOptions option) const {
    // The range test comes first, so that an unknown option reads as unchecked and does not index
    // past the three entries.
    return option >= 0 && option <= 2 && mnuOptions[option]->isChecked();
}

void frmSweeper::SetStatus(const QString &text, bool highlight) {
    txtStatus->setText(text);
    // The colour is set on each call, so the next plain status also takes away the red of an
    // earlier one.
    kx::setCtrlProperty(txtStatus, QStringLiteral("BackColor"), highlight ? kx::vbRed : kx::vbButtonFace);
}

void frmSweeper::SetStartTime(const QString &text) { txtStartTime->setText(text); }
void frmSweeper::SetFinishTime(const QString &text) { txtFinishTime->setText(text); }
void frmSweeper::SetFinishTimeLabel(const QString &text) { lblFinishTime->setText(text); }

void frmSweeper::SetProgress(double value) {
    // Clamped first, so 1.7 gives the full 1000 steps. Adding a half before the cut rounds to the
    // nearest step: 0.2507 makes 250.7 + 0.5 = 251.2 and thus step 251.
    ProgressBar1->setValue(int(std::clamp(value, 0.0, 1.0) * kProgressSteps + 0.5));
}

void frmSweeper::SetRunHaltButtons(bool run, bool pause, bool stop) {
    // Each button is set on or off on every call, so the caller states the whole combination and
    // nothing carries over from the previous one.
    run ? cmdCtrlSweep->RunOn() : cmdCtrlSweep->RunOff();
    pause ? cmdCtrlSweep->PauseOn() : cmdCtrlSweep->PauseOff();
    stop ? cmdCtrlSweep->StopOn() : cmdCtrlSweep->StopOff();
}

void frmSweeper::SetMousePointer(int pointer) {
    // The number is kept as given, even if the switch does not know it and falls back to the
    // inherited cursor.
    m_mousePointer = pointer;
    switch (pointer) {
    case 1: setCursor(Qt::ArrowCursor); break;
    case 11: setCursor(Qt::WaitCursor); break;
    case 13: setCursor(Qt::BusyCursor); break;
    default: unsetCursor(); break;
    }
}

void frmSweeper::SetDeviceSelectors(const QStringList &generators, const QStringList &devices) {
    // Both levels choose from the same generators, while the meter selector gets its own list.
    // Clearing first means that earlier choices are not kept.
    for (QComboBox *c : {cmbSrc[0], cmbSrc[1]}) {
        c->clear();
        c->addItems(generators);
    }
    cmbY->clear();
    cmbY->addItems(devices);
}

// The window keeps ownership of the grid, so the pointer must not be deleted or used after the
// window is gone.
QTableView *frmSweeper::Grid() const { return dgrSweeper; }
