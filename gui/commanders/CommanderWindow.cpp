/*
 * Holds what the commander windows have in common: menus, the log frame, the scrolled motor panel,
 * settings, command clicks and layout. The build functions run first, then linkFields() makes the
 * instrument link, runLoadSteps() sets sizes and scroll range, and Init() hands over the devices
 * and restores settings. Layout flows from the window's size through layoutFor(), which works in
 * twips, to placeLog() and placePanelArea(). VScroll1 holds the panel's position, and
 * scrollPanel() carries it over to the scroll area. Errors of guarded commands end in a message
 * box.
 */
#include "CommanderWindow.h"

#include "CommandLogTools.h"
#include "InstrumentLink.h"
#include "M801Frames.h"
#include "clsSaveLoadSettings.h"
#include "clskxUtiLib.h"
#include "frmOptions.h"
#include "kxCommandFields.h"
#include "kxControls.h"
#include "kxCtrlProps.h"
#include "kxError.h"
#include "kxHexText.h"
#include "kxGuiForms.h"
#include "kxMainMDI.h"
#include "kxPrompter.h"
#include "kxScreen.h"
#include "kxScrollWheel.h"
#include "kxTwips.h"
#include "kxUserAction.h"
#include "kxUtiLib.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <limits>

namespace kxgui {

CommanderWindow::CommanderWindow(const Form &form, QWidget *parent) : kxCommander(parent), m_form(form) {
    // The name is set first because markForm() is given it on the next line; it also serves as the
    // source of errors raised by this window.
    setObjectName(QLatin1String(form.name));
    kx::markForm(this, objectName());
    setWindowFlag(Qt::Window);
    // A screen smaller than the window narrows the panel's view, which scrolls.
    kx::setScrollsOwnContents(this);
    setWindowTitle(QString::fromLatin1(form.title));
    m_fields = new CommandFields(this);
    // The window serves both as the log tools' parent and as the player's host. The log's controls
    // do not exist yet: buildLogFrame() makes them.
    m_log = new CommandLogTools(form.dialect, this, *this);
}

CommanderWindow::~CommanderWindow() = default;

// ---- Building ---------------------------------------------------------------------------

void CommanderWindow::buildMenusAndClient() {
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    m_menuBar = new QMenuBar(this);
    const QString menu = QLatin1String(m_form.fileMenu);
    QMenu *file = m_menuBar->addMenu(QStringLiteral("File"));
    file->setObjectName(menu);
    // These items end with a separator, so Exit, added next, stands in a group of its own.
    m_log->addFileItems(file, menu);
    QAction *exit = file->addAction(QStringLiteral("Exit"));
    exit->setObjectName(menu + QStringLiteral("_Exit"));
    connect(exit, &QAction::triggered, this, &CommanderWindow::requestUnload);
    m_log->addEditMenu(m_menuBar);
    // Given to the layout as its menu bar, it takes its height off the top of the window, and
    // m_client gets all the rest.
    outer->setMenuBar(m_menuBar);
    m_client = new QWidget(this);
    outer->addWidget(m_client, 1);
}

void CommanderWindow::buildLogFrame(int widthTwips, int heightTwips) {
    frCmdlog = named<QGroupBox>(m_client, "frCmdlog");
    // The title comes before build(), because the tools start no higher than the frame's contents
    // rectangle, and that lies below the title.
    frCmdlog->setTitle(QStringLiteral("5180x comand history"));
    kx::setGeometryTwips(frCmdlog, 0, 0, widthTwips, heightTwips);
    m_log->build(frCmdlog);
}

void CommanderWindow::buildPanelArea(QWidget *client) {
    m_panelArea = new QScrollArea(client);
    m_panelArea->setFrameShape(QFrame::NoFrame);
    // Both bars start hidden. Vertical movement comes from VScroll1 through scrollPanel(); the
    // horizontal bar is turned on by placePanelArea() when the panel is wider than its view.
    m_panelArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_panelArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void CommanderWindow::buildScrollBar(QWidget *client) {
    VScroll1 = named<QScrollBar>(client, "VScroll1");
    VScroll1->setOrientation(Qt::Vertical);
    // The only link from the bar to the panel. Qt sends this signal on a change of value only, so
    // code that needs the panel placed regardless calls scrollPanel() itself.
    connect(VScroll1, &QScrollBar::valueChanged, this, &CommanderWindow::scrollPanel);
}

void CommanderWindow::setUpCommandButton(QPushButton *button, int index, const char *caption, const char *toolTip) {
    button->setText(QString::fromLatin1(caption));
    button->setToolTip(QString::fromLatin1(toolTip));
    button->setAutoDefault(false);
    // The index is captured by value and becomes the command code, so all buttons share one entry
    // point, commandClick().
    connect(button, &QPushButton::clicked, this, [this, index] { commandClick(index); });
}

// A linear search through the form's field table. The index must be in that table: Q_UNREACHABLE()
// promises the compiler that the loop finds it, and a missing index is undefined behaviour rather
// than an error message.
const FieldSpec &CommanderWindow::fieldSpec(int index) const {
    for (const FieldSpec &f : m_form.fields)
        if (f.index == index)
            return f;
    Q_UNREACHABLE();
}

// Each field takes one grid row, and the next free row is returned so that calls can be chained:
// starting at row 3 with two indexes gives 5.
int CommanderWindow::addFieldRows(QWidget *box, QGridLayout *grid, int row, std::initializer_list<int> indexes) {
    for (int index : indexes)
        m_fields->addField(fieldSpec(index), box, grid, row++, 0);
    return row;
}

QCheckBox *CommanderWindow::addBit(int index, const char *caption, QWidget *parent) {
    auto *c = named<QCheckBox>(parent, "chkCmd", index);
    c->setText(QString::fromLatin1(caption));
    // Registered under its command index, which is how chk() finds it; linkFields() goes through
    // the same collection, so bits have to be added before that call.
    chkCmd.insert(index, c);
    return c;
}

QLineEdit *CommanderWindow::addIncrementBox(QWidget *parent) {
    txtIncrement = named<QLineEdit>(parent, "txtIncrement");
    // The starting step for positionStep(), which reads the box anew at each step.
    txtIncrement->setText(QStringLiteral("1"));
    txtIncrement->setToolTip(QStringLiteral("Step increment"));
    return txtIncrement;
}

// A radio button sends toggled both when it goes on and when it goes off. Only going on runs the
// click, so changing the choice within a group runs one handler, not two. Setting the option from
// code runs it as well, unless it was on already.
void CommanderWindow::whenChosen(QRadioButton *option, std::function<void()> click) {
    connect(option, &QRadioButton::toggled, this, [click = std::move(click)](bool on) {
        if (on)
            click();
    });
}

// Creates m_link, which Init() and the device handlers use without a check, so it has to run
// before them. The fields are looked up by name among the window's children and must therefore
// already be built.
void CommanderWindow::linkFields(std::initializer_list<const char *> textArrays,
                                 std::initializer_list<const char *> listArrays, QLineEdit *address,
                                 QComboBox *addressList) {
    m_link = new InstrumentLink(this, *m_fields, m_form.dialect, [this](int code) { commandClick(code); });
    for (const char *name : textArrays)
        for (QObject *o : kx::ctrlArray(this, QLatin1String(name)))
            m_link->addDragField(static_cast<QWidget *>(o));
    for (const char *name : listArrays)
        for (QObject *o : kx::ctrlArray(this, QLatin1String(name)))
            m_link->addDragField(static_cast<QWidget *>(o), false);
    m_link->addDragField(address);
    m_link->addDragField(addressList, false);
    // as_const keeps the range loop from detaching, and so copying, a shared Qt container.
    for (QCheckBox *c : std::as_const(chkCmd))
        m_link->addDragCheckBox(c);
}

void CommanderWindow::runLoadSteps(int designWidthTwips, int designHeightTwips, const std::function<void()> &fillLists) {
    // N1A is ticked at design: unticking it runs its click, which sets the SecPos range.
    chkN1A->setChecked(true);
    // setChecked() sends no signal when the state stays the same, which is why the box is ticked
    // first: without that, this line could pass without running the click.
    chkN1A->setChecked(false);
    fillLists();
    // The wheel over the panel moves VScroll1, which moves the panel.
    kx::scrollOnWheel(m_panelArea, VScroll1);
    // Set before the resize below, which Qt holds to this minimum; layoutFor() also reads it back
    // as the least window size. It measures the log tools, the panel area and VScroll1, so all
    // three have to exist.
    setMinimumSize(leastSize());
    VScroll1->setMinimum(0);
    VScroll1->setSingleStep(100);
    VScroll1->setPageStep(500);
    // Scrolling works in twips: the bar's values are twips of the panel.
    resize(kx::twipsToPixels(designWidthTwips), kx::twipsToPixels(designHeightTwips));
    // Called directly because a window not yet shown gets its resize event only when it is shown,
    // and the layout should be right before that.
    applyResizeRules();
    m_firstActivation = true;
}

// ---- Public operations -----------------------------------------------------------------

void CommanderWindow::Init(QObject *master, clsGPIBCore *core, colGPIBDevices *devices, QWidget *parent) {
    bindMaster(master);
    mvarGPIBCore = core;
    mvarDevices = devices;
    m_link->setDevices(devices);
    // The flag has to be repeated: setParent() replaces the window flags, and without it the
    // commander would turn into a child widget inside its parent. Qt also hides a widget when its
    // parent changes.
    if (parent)
        setParent(parent, Qt::Window);
    // "Load settings at start up" and this window's own box must both be ticked.
    if (frmOptions::loadSettingsAtStartUp(m_form.loadSettingsOption))
        restoreDefaultSettings();
    // Comes last, so the log starts empty whatever restoring the settings did to it.
    m_log->resetLog();
}

void CommanderWindow::loadDefaultFile() {
    // An object handed in through setSaveLoadObject() is used as it is; otherwise one is made on
    // first need.
    if (!m_settings)
        m_settings = std::make_unique<clsSaveLoadSettings>();
    m_settings->Init(this);
    m_fields->beginRestore();
    // Ends the restore when loading throws too, so the fields do not stay in their restoring state
    // after restoreDefaultSettings() has swallowed the error.
    const auto restored = qScopeGuard([this] { m_fields->endRestore(); });
    m_settings->DefaultLoadForm();
}

void CommanderWindow::restoreDefaultSettings() {
    try {
        loadDefaultFile();
    } catch (const kx::Error &) {
        // A file that cannot be restored leaves the controls as they are.
    }
    VScroll1->setValue(0);
    // Needed besides setValue(): a bar already at 0 sends no signal, and the panel would keep its
    // old place.
    scrollPanel(0);
}

// Takes ownership. The object serves loadDefaultFile() and Unload(), and the latter destroys it at
// its end.
void CommanderWindow::setSaveLoadObject(std::unique_ptr<clsSaveLoadSettings> settings) {
    m_settings = std::move(settings);
}

void CommanderWindow::SetPosition(const QVariant &, const QVariant &) {}

void CommanderWindow::InsertWaitms(qint32 ms) { m_log->model().InsertWaitms(ms); }

void CommanderWindow::InsertRepeat(qint32 count) { m_log->model().InsertRepeat(count); }

void CommanderWindow::InsertRepeatEnd(qint32 passCount, bool Replace) {
    m_log->model().InsertRepeatEnd(passCount, Replace);
}

CommandLogModel &CommanderWindow::logModel() const { return m_log->model(); }

CommandLogView *CommanderWindow::logView() const { return m_log->view(); }

// m_busy counts the guarded clicks in progress; the log adds a playing run or a loading file.
bool CommanderWindow::IsBusy() const { return m_busy > 0 || m_log->busy(); }

void CommanderWindow::StopPlayer() { m_log->player().stopEvent(); }

// Despite its name it moves the window vertically only: the frame keeps its x and its top goes to
// 1450 twips, with the screen area passed along as the bounds. The first argument is not used.
void CommanderWindow::CenterWindow(QWidget *, QWidget *second) {
    if (second)
        kx::placeFrame(second, QPoint(kx::frameRect(second).x(), kx::twipsToPixels(1450)), kx::screenArea(second));
}

// Only a full tick counts as narrow; a partly checked box is treated like an unticked one.
void CommanderWindow::chkN1A_Click() { m_fields->setNarrow(chkN1A->checkState() == Qt::Checked); }

// ---- Instrument link ----------------------------------------------------------------------------

void CommanderWindow::mvarDevices_NewValue(const QString &DeviceId, const QVariant &Value) {
    m_link->mvarDevices_NewValue(DeviceId, Value);
}

void CommanderWindow::SetGeneratedValue(QObject *&TargetControl, const QVariant &Value) {
    m_link->SetGeneratedValue(TargetControl, Value);
}

QVariant CommanderWindow::GenericMeterReadout(QObject *&SourceControl) {
    // Any answer goes through the link and the control pointer, which is passed by reference; the
    // returned QVariant is always an invalid one.
    m_link->GenericMeterReadout(SourceControl);
    return {};
}

// ---- Commands ----------------------------------------------------------------------------------------

void CommanderWindow::clickGuarded(const std::function<void()> &work) {
    // A count rather than a flag: a guarded click inside another takes it from 1 to 2 and back to
    // 1, so the outer one still counts as busy. The old value returns on exceptions too.
    const QScopedValueRollback<int> busy(m_busy, m_busy + 1);
    // A command is one click, however many frames it sends.
    const kx::UserAction action;
    // Only kx::Error becomes a message here. Other exceptions pass on to the caller, after the
    // busy count has been put back.
    try {
        work();
    } catch (const kx::Error &e) {
        kx::prompter().msgBox(QStringLiteral("%1:%2").arg(e.number()).arg(e.description()), kx::vbOKOnly,
                              kxMainMDI::kTitle);
    }
}

bool CommanderWindow::confirmZap(const QString &question) {
    // A second click while the question is open sends nothing.
    if (m_zapQuestionOpen)
        return false;
    m_zapQuestionOpen = true;
    // Clears the flag however the box ends, even by an exception; a flag left set would refuse
    // every later question.
    const auto closed = qScopeGuard([this] { m_zapQuestionOpen = false; });
    // The second button, Cancel, is the default, so only a deliberate OK returns true.
    return kx::prompter().msgBox(question, kx::vbOKCancel | kx::vbDefaultButton2, kxMainMDI::kTitle) == kx::vbOK;
}

void CommanderWindow::positionStep(int index) {
    // A position that is no hex number ("ZZZZ", "0x10") is no place to step
    // from: the step, and the send that follows it, are refused.
    QLineEdit *position = m_fields->text(2139);
    // An empty field is not an error: p stays 0 and the step starts from there.
    qint64 p = 0;
    if (!position->text().trimmed().isEmpty() &&
        !UtiLib::ReadHexNumber(position->text(), std::numeric_limits<qint64>::max(), &p))
        throw kx::Error(kx::errTypeMismatch, QStringLiteral("Position \"%1\" is no hex number").arg(position->text()),
                        objectName());
    // Codes 1139 and 2139 only change the position; 3139 and 4139 run one of those and then
    // command 139. So 3139 runs 1139 and then 139, and 4139 runs 2139 and then 139.
    switch (index) {
    case 1139:
    case 2139: {
        // The last argument picks the direction: true for 2139, false for 1139. The increment is
        // read from its box at this moment.
        position->setText(m801::stepPosition(p, utiLib().XVal(txtIncrement->text()), index == 2139));
        // Key 13 is Return: the new text is entered as though the user had finished typing it.
        m_fields->txtCmd_KeyPress(2139, 13);
        break;
    }
    case 3139:
    case 4139:
        // Each run shows its own errors; the key press ends the step whatever they did.
        commandClick(index == 3139 ? 1139 : 2139);
        commandClick(139);
        m_fields->txtCmd_KeyPress(2139, 13);
        break;
    // Other codes change nothing, but the position has been checked by now, so a bad one throws
    // for them as well.
    default:
        break;
    }
}

// A missing box counts as 0. chk() depends on this: an index without a check box looks up as null
// and reads as not ticked.
int CommanderWindow::checkValue(const QCheckBox *box) {
    return box ? kx::getCtrlProperty(box, QStringLiteral("Value")).toInt() : 0;
}

int CommanderWindow::chk(int index) const { return checkValue(chkCmd.value(index)); }

void CommanderWindow::raiseNoObject() const {
    kx::Error::raise(kx::errObjectNotSet, objectName());
}

// ---- Life ----------------------------------------------------------------------------------

void CommanderWindow::requestUnload() {
    // The window is hidden before the signal goes out, so receivers find it already gone from the
    // screen.
    hide();
    emit UnloadRequest();
}

void CommanderWindow::closeEvent(QCloseEvent *event) {
    requestUnload();
    // Only unloading at shut-down ends the window; its close box hides it.
    if (m_unloading)
        event->accept();
    else
        event->ignore();
}

void CommanderWindow::Unload() {
    // Set before anything can fail, so that a later close event is accepted instead of only hiding
    // the window.
    m_unloading = true;
    try {
        requestUnload();
        if (!m_settings)
            m_settings = std::make_unique<clsSaveLoadSettings>();
        m_settings->Init(this);
        // The log's lines are not kept in the settings file; the recent files are.
        m_log->resetLog();
        kx::setListText(m_log->recentFiles(), QString());
        m_settings->DefaultSaveForm();
    } catch (const kx::Error &e) {
        // A cancelled dialog stays silent only for forms that ask for it; every other error is
        // shown, and the unload goes on either way.
        if (!(m_form.quietCancelAtUnload && e.number() == kx::errDialogCancel))
            kx::prompter().msgBox(QStringLiteral("%1:%2\n%3").arg(e.number()).arg(e.description(), e.source()),
                                  kx::vbOKOnly, kxMainMDI::kTitle);
    }
    // Done after a failure too. Any later load or save makes a new object.
    m_settings.reset();
    m_firstActivation = false;
}

void CommanderWindow::changeEvent(QEvent *event) {
    kxCommander::changeEvent(event);
    // The same event comes when the window loses activation, and then it must not raise itself.
    if (event->type() != QEvent::ActivationChange || !isActiveWindow())
        return;
    raise();
    if (m_firstActivation) {
        // Cleared before the move, so an activation change caused by it cannot place the window a
        // second time.
        m_firstActivation = false;
        CenterWindow(nullptr, this);
    }
}

void CommanderWindow::mousePressEvent(QMouseEvent *event) {
    raise();
    kxCommander::mousePressEvent(event);
}

void CommanderWindow::focusInEvent(QFocusEvent *event) {
    raise();
    kxCommander::focusInEvent(event);
}

// ---- Layout -----------------------------------------------------------------------------------

void CommanderWindow::resizeEvent(QResizeEvent *event) {
    kxCommander::resizeEvent(event);
    // The base class handles the event first, then log and panel are laid out for the new size.
    applyResizeRules();
}

void CommanderWindow::showChip(const QString &chip, const QString &windowTitle, const QString &logToolTip) {
    setWindowTitle(windowTitle);
    frCmdlog->setTitle(chip + QStringLiteral(" Command History"));
    frCmdlog->setToolTip(logToolTip);
    m_frCmd->setTitle(chip + QStringLiteral(" Motor Commands"));
    m_frCmd->setToolTip(chip + QStringLiteral(" Motor Commands"));
}

// The width adds the log, 600 twips and the panel's narrowest view; the height takes the taller of
// log and scroll bar and adds 700. A log of 4000 by 3000, a view of 1000 and a bar of 900 give
// 5600 by 3700 twips, returned in pixels.
QSize CommanderWindow::leastSize() const {
    // The panel's view as little as its scroll area can be, VScroll1 with its arrows and handle.
    const QSize log = m_log->leastSize();
    const int viewWidth = kx::pixelsToTwips(m_panelArea->minimumSizeHint().width());
    const int barHeight = kx::pixelsToTwips(VScroll1->sizeHint().height());
    return kx::twipsSize(log.width() + 600 + viewWidth, std::max(log.height(), barHeight) + 700);
}

// The rules are taken by value, so filling in the measured limits leaves the caller's set
// unchanged. The least width and height come from the minimum size that runLoadSteps() set.
m801::WindowLayout CommanderWindow::layoutFor(int panelWidth, int panelHeight, m801::LayoutRules rules) const {
    rules.logLeastWidth = m_log->leastSize().width();
    rules.leastWidth = kx::pixelsToTwips(minimumWidth());
    rules.leastHeight = kx::pixelsToTwips(minimumHeight());
    const QSize room = kx::roomOnScreen(kx::windowFrame(this), kx::screenArea(this));
    // Without a usable room the screen limits keep the values the caller passed, instead of
    // shrinking the layout to nothing.
    if (!room.isEmpty()) {
        rules.screenWidth = kx::pixelsToTwips(room.width());
        rules.screenHeight = kx::pixelsToTwips(room.height());
    }
    return m801::windowLayout(kx::pixelsToTwips(width()), kx::pixelsToTwips(height()), panelWidth, panelHeight,
                              m_log->listTop(), m_log->binWidth(), rules);
}

void CommanderWindow::placeLog(const m801::WindowLayout &layout) {
    // The frame is sized first because place() clips the list to the frame's contents rectangle;
    // in the other order the list would be cut to the old size.
    kx::setGeometryTwips(frCmdlog, 0, 0, layout.logWidth, layout.logHeight);
    m_log->place(layout.listWidth, layout.listHeight, layout.binLeft, layout.upDownLeft[0], layout.upDownLeft[1],
                 layout.fileSpecWidth);
}

void CommanderWindow::placePanelArea(const m801::WindowLayout &layout, int viewHeight) {
    const int left = kx::twipsToPixels(layout.panelLeft);
    int width = m_frCmd->width();
    int bar = 0;
    if (layout.panelScrollsSideways) {
        // The difference of two converted edges, so the view ends on the pixel where the layout
        // puts its right edge. It never gets wider than the panel itself.
        width = std::min(width, kx::twipsToPixels(layout.panelLeft + layout.panelViewWidth) - left);
        bar = m_panelArea->horizontalScrollBar()->sizeHint().height();
    }
    m_panelArea->setHorizontalScrollBarPolicy(bar ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    // The bar goes below the panel's view, so the view keeps the height the
    // vertical scroll range is made for.
    const int height = std::min(viewHeight + bar, m_client->height());
    // A view of 400 pixels with a bar of 17 wants 417, but a client of 410 limits it to 410. The
    // lower bound of 0 keeps a very small window from producing a negative size.
    m_panelArea->setGeometry(left, 0, std::max(0, width), std::max(0, height));
    // New geometry changes the area's own scroll range, so the position is applied again from
    // VScroll1.
    scrollPanel(VScroll1->value());
}

void CommanderWindow::scrollPanel(int value) {
    // The area's own range is at least the bar's, so the panel's top is minus
    // the value; at the bar's end the panel's end is in view, whatever the
    // rounding of twips to pixels left over.
    QScrollBar *area = m_panelArea->verticalScrollBar();
    // The test for a maximum above 0 keeps a bar without any range, where value and maximum are
    // both 0, from counting as at its end. With a maximum of 1000, the value 1000 goes to the
    // area's own maximum, while 300 is converted, giving 20 pixels at 15 twips each.
    const bool atEnd = VScroll1 && VScroll1->maximum() > 0 && value >= VScroll1->maximum();
    area->setValue(atEnd ? area->maximum() : kx::twipsToPixels(value));
}

} // namespace kxgui
