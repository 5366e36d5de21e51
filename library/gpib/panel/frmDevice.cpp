/*
 * Builds the window of one GPIB device in code and keeps its controls in step with the device. The
 * constructor lays out the mode frames in one shared cell and fills the menus; SetUp then stores
 * the device's values, settles mode and unit through UpdateDeviceMenus and shows the fitting frame
 * through ArrangeForMode. User actions leave as signals, which SetEvents passes on, and the device
 * answers through the Show and Set methods. Tables indexed by device type and mode decide what is
 * offered, so their order must match the caption lists. Pending events may run in the middle of a
 * method, so flags such as m_settingUp, m_updatingMenus and m_arranging stop nested work.
 */
#include "gpib/panel/frmDevice.h"
#include "gpib/panel/frmDeviceProps.h"

#include "colRanges.h"
#include "core/runtime/UtiLib.h"
#include "core/runtime/kxClockTimer.h"
#include "core/services/kxGlobals.h"
#include "core/runtime/kxVariant.h"
#include "kxClock.h"
#include "kxControls.h"
#include "kxCtrlProps.h"
#include "kxError.h"
#include "kxImageList.h"
#include "kxTwips.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTime>
#include <QVBoxLayout>

#include <array>

using namespace kx::devpanel;

namespace {

// The panel's client area and the one cell all mode frames share (twips).
// Inside a frame the title takes the top 300 twips.
constexpr int kClientW = 6120, kClientH = 2280;
// The cell must stay inside the device frame, which is 6000 twips wide and 2220 high: 1260 + 4620
// = 5880 and 300 + 1860 = 2160. The button column below follows from the width, 4620 - 120 - 1200
// = 3300, so a narrower cell moves the buttons towards the boxes.
constexpr int kFrameX = 1260, kFrameY = 300, kFrameW = 4620, kFrameH = 1860;
// The two rows inside a mode frame and the heights of its controls.
constexpr int kRow1 = 420, kRow2 = 1080, kBoxH = 360, kLabelH = 285, kButtonH = 390;
// Buttons and the column of the mode frames' buttons.
constexpr int kButtonW = 1200, kButtonX = kFrameW - 120 - kButtonW;

// ArrangeForMode hides each of these before it shows one. The frames share one cell, so a new
// frame that is not listed here would stay visible together with the next mode's frame. There are
// fewer frames than modes because several modes use the same one.
constexpr const char *kModeFrames[] = {
    "frMeter", "frGenericMeter", "frGenerator", "frGeneratorF", "frTP042A",
    "frGPIBDirectRead", "frGPIBDirectWrite", "frStopWatch", "frSwitchUnit", "frBinValueGenerator",
};

// The position is the device type: the menu entry sends it with NextDeviceType, and typeRow uses
// it as its row number. A new type needs a caption here and a row there at the same place.
const QStringList kDeviceCaptions = {
    "Generic device", "Keithley 2400", "EMCrack-NRVD Power meter", "EMCrack-SMT generator", "EMCrack-SWITCH unit",
    "Special devices", "TS2500 thermostreamer", "TP04310A thermostreamer", "TP042A-2 (Kelpo) Thermostreamer",
};
// The position is the mode number used by the menu, by modeRow and by the candidates in typeRow.
// "T generator" stands here twice, at 10 and at 14; the second entry is hidden by buildMenus and
// shows its mark on the first.
const QStringList kModeCaptions = {
    "V meter", "A meter", "Generic meter", "P meter", "T meter", "V generator", "I generator", "Generic generator",
    "f generator", "P generator", "T generator", "Stop watch", "GPIB Direct Read", "Switch unit", "T generator",
    "GPIB Direct Write",
};
// The position is the unit number held in the units candidates of typeRow. The power meter row,
// for example, lists 4 and 5, the two power units.
const QStringList kUnitCaptions = {
    "DC [A]/[V]", "AC [A]/[V]", "Ratio [%/100]", "Freq [Hz]", "Power [W]", "Power [dB]", "Temperature [C]",
};
// The position is the option number, which SetOption, ArrangeForMode and the options of a ModeRow
// all use. Inserting a caption in the middle would shift the entries behind it away from their
// numbers.
const QStringList kOptionCaptions = {
    "Initiate Fetch readout method", "Auto range", "Suppress WinQuill", "Auto Readout", "External callback",
    "Wait for key press", "Enable Out of range message", "Single Out of range message",
    "NRVD channel A (Forward power)", "NRVD channel B (Reverse power)", "Toggle channels A,B", "Repeat measurements",
    "Return Value", "Feedback meter", "Feedback Tolerance",
};

// What a device type allows: modes accepted and offered, units offered, defaults.
// Six candidates each, -1 where none.
using Candidates = std::array<int, 6>;

// Accepted and enabled are separate because a device may run in a mode that its menu does not
// offer. Type 1 accepts modes 12 and 15, so UpdateDeviceMenus leaves them alone, yet only 0, 1, 5
// and 6 can be picked by the user.
struct TypeRow {
    Candidates accepted, enabled, units;
    int defaultMode;
    int defaultUnit;  // -1: the type has no units
};

// Gives null for a type outside the table. UpdateDeviceMenus then corrects neither mode nor unit,
// leaves the enabling of the entries as it was and only moves the marks. The table is static, so
// the pointer stays valid after the call.
const TypeRow *typeRow(int type) {
    static const TypeRow rows[] = {
        {{0, 1, 5, 6, -1, -1}, {0, 1, 5, 6, -1, -1}, {0, 1, 2, -1, -1, -1}, 0, 0},
        {{0, 1, 5, 6, 12, 15}, {0, 1, 5, 6, -1, -1}, {0, 1, -1, -1, -1, -1}, 5, 0},
        {{3, -1, -1, -1, -1, -1}, {3, -1, -1, -1, -1, -1}, {4, 5, -1, -1, -1, -1}, 3, 4},
        // The units of an SMT generator depend on its mode (below).
        {{8, 9, -1, -1, -1, -1}, {8, 9, -1, -1, -1, -1}, {3, -1, -1, -1, -1, -1}, 8, 3},
        {{13, -1, -1, -1, -1, -1}, {13, -1, -1, -1, -1, -1}, {-1, -1, -1, -1, -1, -1}, 13, -1},
        {{11, 7, 2, 12, 15, -1}, {11, 7, 2, 12, 15, -1}, {-1, -1, -1, -1, -1, -1}, 7, -1},
        {{10, 4, -1, -1, -1, -1}, {10, 4, -1, -1, -1, -1}, {6, -1, -1, -1, -1, -1}, 10, 6},
        {{10, 4, -1, -1, -1, -1}, {10, 4, -1, -1, -1, -1}, {6, -1, -1, -1, -1, -1}, 10, 6},
        {{14, -1, -1, -1, -1, -1}, {14, -1, -1, -1, -1, -1}, {6, -1, -1, -1, -1, -1}, 14, 6},
    };
    return type >= 0 && type < int(std::size(rows)) ? &rows[type] : nullptr;
}

// The filler value -1 takes part in the comparison, so a value of -1 counts as found in a list
// with free places. Callers that may hold -1 for "none" have to test for it first, as is done with
// defaultUnit.
bool isIn(int value, const Candidates &c) { return frmDevice::IsInShortList(value, c[0], c[1], c[2], c[3], c[4], c[5]); }

// What a mode shows.
struct ModeRow {
    // The object name under which modeFrame created the frame; it must also stand in kModeFrames.
    const char *frame;
    // The first three decide whether the Units menu, the Ranges menu and the address box are
    // visible. The last one only decides whether the accuracy is written to the scroll bar;
    // whether that bar is shown depends on the device type.
    bool unitsMenu, rangesMenu, address, accuracy;
    std::array<int, 12> options;  // -1 where none
    const char *icon;
};

// Does no range check, so the mode must be a valid row number. ArrangeForMode tests it against 0
// and _mod_Count before it calls this.
const ModeRow &modeRow(int mode) {
    static const ModeRow rows[] = {
        {"frMeter", true, true, true, true, {0, 1, 3, 11, -1, -1, -1, -1, -1, -1, -1, -1}, "sinewave"},
        {"frMeter", true, true, true, true, {0, 1, 3, 11, -1, -1, -1, -1, -1, -1, -1, -1}, "sinewave"},
        {"frGenericMeter", false, true, false, false, {0, 3, 4, 11, -1, -1, -1, -1, -1, -1, -1, -1}, "sinewave"},
        {"frMeter", true, true, true, false, {0, 3, 8, 9, 11, -1, -1, -1, -1, -1, -1, -1}, "emc"},
        {"frMeter", true, true, true, true, {0, 3, 11, -1, -1, -1, -1, -1, -1, -1, -1, -1}, "Temperature"},
        {"frGenerator", false, true, true, false, {1, 13, 14, -1, -1, -1, -1, -1, -1, -1, -1, -1}, "sinewave"},
        {"frGenerator", false, true, true, false, {1, 13, 14, -1, -1, -1, -1, -1, -1, -1, -1, -1}, "sinewave"},
        {"frBinValueGenerator", false, true, false, false, {4, 13, 14, -1, -1, -1, -1, -1, -1, -1, -1, -1}, "sinewave"},
        {"frGeneratorF", true, true, true, false, {13, 14, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}, "emc"},
        {"frGenerator", true, true, true, false, {13, 14, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}, "emc"},
        {"frGenerator", true, true, true, true, {13, 14, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}, "Temperature"},
        {"frStopWatch", false, false, false, false, {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}, "stopwatch"},
        {"frGPIBDirectRead", false, true, true, false, {11, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}, "GPIB"},
        {"frSwitchUnit", false, false, true, false, {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}, "mainsON"},
        {"frTP042A", true, true, false, true, {14, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}, "Temperature"},
        {"frGPIBDirectWrite", false, true, true, false, {13, 14, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}, "GPIB"},
    };
    return rows[mode];
}

// The object name matters as much as the place: the rest of the panel finds its controls by name,
// not through members. The parent owns the widget, and positions are in twips relative to that
// parent.
template <typename W>
W *place(QWidget *parent, const char *name, int left, int top, int width, int height, const QString &tip = QString()) {
    auto *w = new W(parent);
    w->setObjectName(QLatin1String(name));
    kx::setGeometryTwips(w, left, top, width, height);
    if (!tip.isEmpty())
        w->setToolTip(tip);
    return w;
}

// Labels whose text stays fixed keep the empty default name, since no later code has to find them.
// A label that changes with the mode or an option needs a name.
QLabel *label(QWidget *parent, const QString &text, int left, int top, int width, const char *name = "") {
    auto *l = place<QLabel>(parent, name, left, top, width, kLabelH);
    l->setText(text);
    return l;
}

QLineEdit *box(QWidget *parent, const char *name, int left, int top, int width, const QString &tip = QString()) {
    return place<QLineEdit>(parent, name, left, top, width, kBoxH, tip);
}

QPushButton *button(QWidget *parent, const char *name, const QString &caption, int left, int top, int width,
                    const QString &tip = QString()) {
    auto *b = place<QPushButton>(parent, name, left, top, width, kButtonH, tip);
    b->setText(caption);
    return b;
}

QComboBox *combo(QWidget *parent, const char *name, int left, int top, int width, const QString &tip = QString(),
                 bool editable = false) {
    auto *c = place<QComboBox>(parent, name, left, top, width, kBoxH, tip);
    if (editable)
        kx::makeEditable(c);
    return c;
}

} // namespace

// The panel exists with its controls and menus after this, but it knows no device yet. SetUp has
// to follow before the mode frames mean anything.
frmDevice::frmDevice(QWidget *parent) : QWidget(parent) {
    kx::markForm(this, QStringLiteral("frmDevice"));
    build();
    // Set only after build() has finished. Until then cachesArray answers false and lookups walk
    // the live controls; a lookup cached while the menus are still being filled could keep a list
    // with entries missing.
    m_built = true;
}

// The panel is created without a parent, so no Qt parent will delete it.
DevicePanel *newDevicePanel() { return new frmDevice(); }

// Each event goes to the receiver through a connection that ends with the
// receiver's object, and that can be taken apart like any other.
void frmDevice::SetEvents(DevicePanelEvents *events, QObject *receiver) {
    // A null events pointer takes down the connections from this panel to the receiver, whichever
    // signal they belong to.
    if (!events) {
        disconnect(this, nullptr, receiver, nullptr);
        return;
    }
    // The lambdas hold the plain events pointer, while Qt only watches the receiver. The events
    // object therefore has to live at least as long as the receiver or until the connections are
    // taken apart. Connections add up: a second call for the same receiver without a disconnect in
    // between delivers each event twice.
    connect(this, &frmDevice::NextMode, receiver, [events](qint32 n) {
        events->NextMode(n);
    });
    connect(this, &frmDevice::NextMeterUnits, receiver, [events](qint32 n) {
        events->NextMeterUnits(n);
    });
    connect(this, &frmDevice::NextDeviceType, receiver, [events](qint32 n) {
        events->NextDeviceType(n);
    });
    connect(this, &frmDevice::UnloadRequest, receiver, [events] {
        events->UnloadRequest();
    });
    connect(this, &frmDevice::NewReadRequest, receiver, [events] {
        events->NewReadRequest();
    });
    connect(this, &frmDevice::GPIBAdrChanged, receiver, [events](qint16 adr) {
        events->GPIBAdrChanged(adr);
    });
    connect(this, &frmDevice::GPIBAdrChangedSwitch, receiver, [events](qint16 adr, enumHP34970channels channel) {
        events->GPIBAdrChangedSwitch(adr, channel);
    });
    connect(this, &frmDevice::SwitchChanged, receiver, [events](bool value, enumHP34970channels channel) {
        events->SwitchChanged(value, channel);
    });
    connect(this, &frmDevice::GeneratedValueChanged, receiver, [events](const QVariant &value, float limitation) {
        events->GeneratedValueChanged(value, limitation);
    });
    connect(this, &frmDevice::AccuracyChanged, receiver, [events](qint32 n) {
        events->AccuracyChanged(n);
    });
    connect(this, &frmDevice::GeneratorFParametersChanged, receiver, [events](qint32 type, qint32 frequency, qint32 depth) {
        events->GeneratorFParametersChanged(type, frequency, depth);
    });
    // The response travels back through the reference. That works because the call is direct: the
    // handler has filled the string by the time the emit returns. A queued connection could not
    // deliver the answer to the emitter.
    connect(this, &frmDevice::GPIBDirectRequest, receiver, [events](qint32 mode, const QString &command, QString &response) {
        events->GPIBDirectRequest(mode, command, response);
    });
    connect(this, &frmDevice::OptionChanged, receiver, [events](qint32 index, bool value, const QVariant &parameter) {
        events->OptionChanged(index, value, parameter);
    });
    connect(this, &frmDevice::NewTargetControlDropped, receiver, [events](QObject *ctl) {
        events->NewTargetControlDropped(ctl);
    });
    connect(this, &frmDevice::NewSourceControlDropped, receiver, [events](QObject *ctl) {
        events->NewSourceControlDropped(ctl);
    });
}

void frmDevice::ShowIdentity(const QString &identity) { setWindowTitle(identity); }

// Ends this connection before the members and the child controls go, so nothing it reports can
// arrive halfway through the teardown.
frmDevice::~frmDevice() { disconnect(m_focusWatch); }

// Gives null when the array has no member with that index or when the member is not an action.
QAction *frmDevice::menuItem(const char *array, int index) const {
    return qobject_cast<QAction *>(controlElement(array, index));
}

// The member is found by its control index, not by its place in the list. For the menus both
// agree, so the first test succeeds at once. The RF switch is the only member of its array but has
// index 101, so it is found by the loop.
QObject *frmDevice::controlElement(const char *name, int index) const {
    if (!cachesArray(name))
        return kx::ctrlArrayElement(this, QLatin1String(name), index);
    const QList<QPointer<QObject>> &members = cachedArray(name);
    // Mostly the index is the place in the array.
    if (index >= 0 && index < members.size() && kx::ctrlIndex(members[index]) == index)
        return members[index];
    for (const QPointer<QObject> &o : members)
        if (o && kx::ctrlIndex(o) == index)
            return o;
    return nullptr;
}

// The panel's control arrays in the order of their indexes. All but the
// feedback-meter entries are complete once the panel is built, so each is
// looked up once: a walk over every control would grow with the feedback-meter
// menu, which lists every meter of the rack, and a rack's load sets up every
// panel once for each device it adds.
QList<QObject *> frmDevice::controlArray(const char *name) const {
    // Arrays that are not cached are collected anew at each call, so entries added a moment ago
    // are included.
    if (!cachesArray(name))
        return kx::ctrlArray(this, QLatin1String(name));
    QList<QObject *> out;
    for (const QPointer<QObject> &o : cachedArray(name))
        out << o.data();
    return out;
}

// Any other array that gains members after build() must be excluded here too. The cache is only
// rebuilt when a member has been deleted, not when one is added.
bool frmDevice::cachesArray(const char *name) const {
    return m_built && QLatin1String(name) != QLatin1String("mnuOptions_FeedbackMeter");
}

// Returns a reference into m_arrays, so it should not be kept across a call that may insert
// another name. An empty result is stored as well: a misspelt name stays empty without searching
// the controls again.
const QList<QPointer<QObject>> &frmDevice::cachedArray(const char *name) const {
    auto found = m_arrays.find(QByteArray(name));
    // A QPointer turns null when its control is deleted. One such gap makes the whole list be
    // collected again, so callers of this method get no dead members.
    if (found == m_arrays.end() || found->contains(nullptr)) {
        QList<QPointer<QObject>> members;
        for (QObject *o : kx::ctrlArray(this, QLatin1String(name)))
            members << o;
        found = m_arrays.insert(QByteArray(name), members);
    }
    return *found;
}

// Lets waiting events run in the middle of a longer operation. Handlers started here may call back
// into the panel, even SetUp or Unload, so a caller must not rely on members it read earlier. The
// marker in m_calls covers the time during which this is going on.
void frmDevice::letEventsRun() {
    const kx::RunningCalls::Call running(m_calls);
    kx::currentClock().waitForEvents(0);
}

// ---- Composition ------------------------------------------------------------------------

QGroupBox *frmDevice::modeFrame(const char *name, const QString &caption) {
    // Needs the device frame to exist already. Without it the lookup gives null, and the new frame
    // would have no parent and become a window of its own.
    auto *frDevice = findChild<QGroupBox *>(QStringLiteral("frDevice"));
    auto *f = place<QGroupBox>(frDevice, name, kFrameX, kFrameY, kFrameW, kFrameH);
    f->setTitle(caption);
    return f;
}

// The order matters: first the device frame, which modeFrame looks up, then the mode frames, the
// range editor above them, the menus and at last the connections. Later siblings lie above earlier
// ones, which is why the range editor is created after the device frame.
void frmDevice::build() {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *bar = new QMenuBar(this);
    bar->setObjectName(QStringLiteral("menuBar"));
    layout->setMenuBar(bar);
    auto *client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    client->setFixedSize(kx::twipsToPixels(kClientW), kx::twipsToPixels(kClientH));
    layout->addWidget(client);

    auto *frDevice = place<QGroupBox>(client, "frDevice", 60, 0, kClientW - 120, kClientH - 60);
    frDevice->setTitle(QStringLiteral("Equipement Name"));
    label(frDevice, QStringLiteral("ID"), 120, 420, 1035, "lblID")
        ->setToolTip(QStringLiteral("Equipement ID (can be draged and droped to target)"));
    combo(frDevice, "cmbGPIBAdr", 120, 780, 1035, QStringLiteral("GPIB address of the device (1..30)"), true);
    tmrReadOut = new kx::ClockTimer(this);
    tmrReadOut->setObjectName(QStringLiteral("tmrReadOut"));
    // The designed interval, but stopped: a new panel must not read its
    // instrument unasked; the device starts it with the Auto Readout option.
    tmrReadOut->setInterval(65356);

    const int labelDy = 45;  // a label beside a box
    const int buttonY = kRow1 - 15;
    const QString readTip = QStringLiteral("Read value from meter");
    QGroupBox *f = modeFrame("frMeter", QStringLiteral("Meter"));
    f->setToolTip(QStringLiteral("Select proper device/mode from menu to change Meter/Generator etc."));
    auto *value = box(f, "txtValue", 120, kRow1, 2460, QStringLiteral("Measured value"));
    value->setReadOnly(true);
    value->setAlignment(Qt::AlignRight);
    value->setText(QStringLiteral("0000000000"));
    label(f, QStringLiteral("[U]"), 2640, kRow1 + labelDy, 600, "lblMeterUnits")
        ->setToolTip(QStringLiteral("Measured units (Select units from menu =/~, V/A...)"));
    // Three Read buttons share the name cmdRead, one each in the meter, generic meter and stop
    // watch frames. The indexes 0, 1 and 2 make them one control array and tell them apart.
    kx::setCtrlIndex(button(f, "cmdRead", QStringLiteral("Read"), kButtonX, buttonY, kButtonW, readTip), 0);
    box(f, "txtAccuracy", 120, kRow2, 420, QStringLiteral("Slow-Medium-Fast accuracy"));
    auto *accuracy = place<QScrollBar>(f, "scrlAccuracy", 600, kRow2 + 30, 1200, 300);
    accuracy->setOrientation(Qt::Horizontal);
    label(f, QStringLiteral("Control"), 1920, kRow2 + labelDy, 1020, "lblTempControl");
    label(f, QString(), 3060, kRow2 + labelDy, 1440, "lblChannelNRVD")
        ->setToolTip(QStringLiteral("Channel to be measured (swaps if Toggle channel option is selected)"));

    f = modeFrame("frGenericMeter", QStringLiteral("Generic Meter"));
    f->setToolTip(QStringLiteral("Select proper mode to change Meter/Generator"));
    label(f, QStringLiteral("Source"), 120, kRow1 + labelDy, 780);
    auto *source = box(f, "txtGenReadSource", 960, kRow1, 2220,
                       QStringLiteral("Source for measured value (Drag & drop source field here, doubleclick to release link)"));
    source->setText(QStringLiteral("Unknown"));
    source->setReadOnly(true);
    kx::setCtrlIndex(button(f, "cmdRead", QStringLiteral("Read"), kButtonX, buttonY, kButtonW,
                            QStringLiteral("Read value from generic meter (See External Callback option in menu)")),
                     1);
    label(f, QStringLiteral("Value"), 120, kRow2 + labelDy, 780);
    box(f, "txtGenericReadValue", 960, kRow2, 2220,
        QStringLiteral("Generic value obtained from Source (See External Callback option in menu)"));

    f = modeFrame("frGenerator", QStringLiteral("Generator"));
    box(f, "txtGenValue", 120, kRow1, 2220,
        QStringLiteral("Generated value. Notation like 2m5  or 1.5M can be used (Press Enter to send it to generator)"));
    label(f, QStringLiteral("[U]"), 2400, kRow1 + labelDy, 600, "lblGenUnits")
        ->setToolTip(QStringLiteral("Generated units (Select units from menu V/A)"));
    box(f, "txtLimit", 3060, kRow1, 780, QStringLiteral("Current limitation value"));
    label(f, QStringLiteral("I-lim"), 3900, kRow1 + labelDy, 600, "lblLimit");
    box(f, "txtTolerance", 120, kRow2, 1200, QStringLiteral("Difference between generator and feedback meter tolerated."));
    label(f, QStringLiteral("diff"), 1380, kRow2 + labelDy, 600, "lblTolerance")
        ->setToolTip(QStringLiteral(
            "Difference between generator and feedback meter tolerated (double click to swap % <-> absolute value)"));
    box(f, "txtStartAttn", 2100, kRow2, 1200, QStringLiteral("Attenuation level [dB] used as very first value for iteration"));
    label(f, QStringLiteral("dB"), 3360, kRow2 + labelDy, 480, "lblStartAttn");

    f = modeFrame("frGeneratorF", QStringLiteral("F-Generator"));
    box(f, "txtGenValueF", 120, kRow1, 2220, QStringLiteral("Generated value (Press Enter to send it to generator)"));
    label(f, QStringLiteral("[U]"), 2400, kRow1 + labelDy, 600, "lblGenUnitsF")
        ->setToolTip(QStringLiteral("Generated units (Select units from menu V/A)"));
    QComboBox *modulation = combo(f, "cmbModulation", 3060, kRow1, 1440, QStringLiteral("GPIB address of the device (1..30)"));
    // ShowModulation picks the entry by this data number, not by its text or place. The numbers
    // must stay equal to the values of enumSMTmodulations that the device passes.
    modulation->addItem(QStringLiteral("CW"), 1);
    modulation->addItem(QStringLiteral("AM"), 2);
    QComboBox *modFrequency = combo(f, "cmbGenValueModF", 120, kRow2, 1560, QString(), true);
    // The text is the short form for the user and the data holds the full number, so "0.4k"
    // carries 400 and "15k" carries 15000.
    for (const auto &[text, data] : {std::pair{"0.4k", 400}, {"1k", 1000}, {"3k", 3000}, {"15k", 15000}})
        modFrequency->addItem(QLatin1String(text), data);
    modFrequency->setEditText(QStringLiteral("Combo1"));
    label(f, QStringLiteral("Hz"), 1740, kRow2 + labelDy, 480, "lblModulationF");
    box(f, "txtGenValueModProc", 2280, kRow2, 1200);
    label(f, QStringLiteral("%"), 3540, kRow2 + labelDy, 360, "lblModulationProc");

    f = modeFrame("frTP042A", QStringLiteral("Direct Feedback Thermostreamer"));
    label(f, QStringLiteral("A-meter"), 120, kRow1 + labelDy, 960);
    combo(f, "cmbTP042AAmeter", 1140, kRow1, 1380, QStringLiteral("Control unit current sensing"));
    auto *polarity = place<QCheckBox>(f, "chkTP042Apolarity", 2640, kRow1 + 30, 720, 300,
                                      QStringLiteral("Direct or reversed polarity"));
    polarity->setText(QStringLiteral("+"));
    label(f, QStringLiteral("Value"), 3480, kRow1 + labelDy, 960);
    label(f, QStringLiteral("V-gen"), 120, kRow2 + labelDy, 960);
    combo(f, "cmbTP042AVgen", 1140, kRow2, 1380, QStringLiteral("Voltage generator controlling the unit"));
    box(f, "txtTP042Value", 2640, kRow2, 1200, QStringLiteral("-50..150"));
    label(f, QString::fromUtf8("°C"), 3900, kRow2 + labelDy, 480);

    f = modeFrame("frGPIBDirectRead", QStringLiteral("GPIB Direct Read"));
    label(f, QStringLiteral("Cmd"), 120, kRow1 + labelDy, 600);
    box(f, "txtGPIBDirectMeterCommand", 780, kRow1, 2400,
        QStringLiteral("Generic GPIB command (Click Read button or press Enter to apply)"));
    button(f, "cmdGPIBDirectRead", QStringLiteral("Read"), kButtonX, buttonY, kButtonW,
           QStringLiteral("Read direct GPIB command response"));
    label(f, QStringLiteral("?"), 120, kRow2 + labelDy, 600);
    box(f, "txtGPIBDirecMeterResponse", 780, kRow2, 3720, QStringLiteral("Response from GPIB device for recent command sent"))
        ->setReadOnly(true);

    f = modeFrame("frGPIBDirectWrite", QStringLiteral("GPIB Direct Write"));
    label(f, QStringLiteral("Cmd"), 120, kRow1 + labelDy, 600);
    box(f, "txtGPIBDirectGeneratorCommand", 780, kRow1, 2400,
        QStringLiteral("Generic GPIB command (Click Write button or press Enter to apply). Use [VALUE] tu substitute "
                       "generated value."));
    button(f, "cmdGPIBDirectWrite", QStringLiteral("Write"), kButtonX, buttonY, kButtonW,
           QStringLiteral("Read direct GPIB command response"));
    label(f, QStringLiteral("Value"), 120, kRow2 + labelDy, 600);
    box(f, "txtGPIBDirectGeneratorValue", 780, kRow2, 2400, QStringLiteral("Value to be sent to GPIB device"));

    f = modeFrame("frStopWatch", QStringLiteral("StopWatch"));
    label(f, QStringLiteral("Now"), 120, kRow1 + labelDy, 900);
    box(f, "txtStopWatchNow", 1080, kRow1, 2100);
    kx::setCtrlIndex(button(f, "cmdRead", QStringLiteral("Read"), kButtonX, buttonY, kButtonW, readTip), 2);
    label(f, QStringLiteral("Last lap"), 120, kRow2 + labelDy, 900);
    box(f, "txtStopWatchLap", 1080, kRow2, 2100, QStringLiteral("Generic value obtained from Source"));

    f = modeFrame("frSwitchUnit", QStringLiteral("Switch unit"));
    const kx::ImageList &icons = kxGlobals::GetIconImageList();
    auto *mains = place<QCheckBox>(f, "chkMains", 120, kRow1 - 30, 900, 420,
                                   QStringLiteral("\"Main supply\" switch - switches EMC rack ON/OFF"));
    mains->setIcon(icons.icon(QStringLiteral("mainsOFF")));
    auto *rf = place<QCheckBox>(f, "chkRF", 120, kRow2 - 30, 900, 420, QStringLiteral("RF ON/OFF output switch"));
    // The index belongs to the array named chkRF, and ShowSwitchStates asks for exactly this
    // number. Changing it here alone would make that lookup come back empty.
    kx::setCtrlIndex(rf, 101);
    rf->setText(QStringLiteral("RF"));
    rf->setIcon(icons.icon(QStringLiteral("rfoff")));
    const struct {
        const char *caption, *tip, *adrTip;
    } switches[] = {
        {"SMT", "SMT RF generator supply switch", "GPIB address of the SMT RF generator (1..30, default=3)"},
        {"AMP", "RF amplifier supply switch", "GPIB address of the RF amplifier (1..30, default=1)"},
        {"NRVD", "RF power meter supply switch", "GPIB address of the NRVD power meter (1..30, default=2)"},
    };
    // The place in the table becomes the index of both the switch and its address box.
    // ShowSwitchStates, GetGPIBAdrSwitch and SetGPIBAdrSwitch rely on 0 for SMT, 1 for AMP and 2
    // for NRVD. The columns start at 1140, 2280 and 3420 twips, and the last one ends at 4500,
    // within the frame's 4620.
    for (int i = 0; i < 3; ++i) {
        const int x = 1140 + i * 1140;
        auto *s = place<QCheckBox>(f, "chkSwitch", x, kRow1 + 30, 1080, 300, QLatin1String(switches[i].tip));
        s->setText(QLatin1String(switches[i].caption));
        kx::setCtrlIndex(s, i);
        kx::setCtrlIndex(combo(f, "cmbGPIBAdrSwitch", x, kRow2, 1080, QLatin1String(switches[i].adrTip), true), i);
    }

    f = modeFrame("frBinValueGenerator", QStringLiteral("Generic generator"));
    f->setToolTip(QStringLiteral("Select proper mode to change Meter/Generator"));
    label(f, QStringLiteral("Value"), 120, kRow1 + labelDy, 900);
    box(f, "txtGenBinVal", 1080, kRow1, 2100,
        QStringLiteral("Value to be sent to target (See External Callback option in menu)"))
        ->setText(QStringLiteral("0"));
    label(f, QStringLiteral("Target"), 120, kRow2 + labelDy, 900);
    auto *target = box(f, "txtBinValTarget", 1080, kRow2, 3420,
                       QStringLiteral("Target the value is sent to (Drag & drop target field here, doubleclick to release link)"));
    target->setText(QStringLiteral("Unknown"));
    target->setReadOnly(true);

    // The range editor covers the device frame while it is shown: it paints
    // its own background, or the controls under it would show through.
    auto *frRanges = place<QGroupBox>(client, "frRanges", 60, 0, kClientW - 120, kClientH - 60);
    frRanges->setTitle(QStringLiteral("Range editor"));
    frRanges->setAutoFillBackground(true);
    // Hidden explicitly, because ShowValue tests this state with isHidden to learn whether the
    // editor is open.
    frRanges->hide();
    label(frRanges, QStringLiteral("Range description"), 120, 360, 2700);
    QComboBox *description = combo(frRanges, "cmbRangeDescription", 120, 660, 2700,
                                   QStringLiteral("Description of the range (passed to sweeper during OutOfRange event)"),
                                   true);
    description->addItems({"1st impact", "Out of spec", "Not functional", "Damage possible"});
    label(frRanges, QStringLiteral("Severity"), 3000, 360, 1500);
    combo(frRanges, "cmbRangeSeverity", 3000, 660, 1500, QStringLiteral("Instructs sweeper what to do if value is out of range"))
        ->addItems({"Continue", "Next sweep", "Stop"});
    QComboBox *range = combo(frRanges, "cmbRange", 4620, 660, 900, QStringLiteral("Range identifier (4 ranges can be defined)"));
    range->addItems({"1", "2", "3", "4"});
    range->setCurrentIndex(-1);
    range->hide();
    label(frRanges, QStringLiteral("Low"), 120, 1230, 480);
    box(frRanges, "txtRangeLowLimit", 660, 1200, 1200,
        QStringLiteral("If value is less then low limit, OutOfRange message is generated (obviously for sweeper)"));
    label(frRanges, QStringLiteral("High"), 2040, 1230, 540);
    box(frRanges, "txtRangeHighLimit", 2640, 1200, 1200,
        QStringLiteral("If value is bigger then high limit, OutOfRange message is generated (obviously for sweeper)"));
    button(frRanges, "cmdRangeClear", QStringLiteral("Clear"), 4080, 1185, kButtonW,
           QStringLiteral("Resets range definition (causes that range is not used)"));
    auto *previous = place<QCheckBox>(
        frRanges, "chkRangeRecordPrevious", 120, 1740, 3900, 330,
        QStringLiteral("If checked, sweeper stores previous measurement, if this range is violated (must be enabledi in "
                       "sweeper options)"));
    previous->setText(QStringLiteral("Record previous measurement"));

    buildMenus(bar);
    // Comes after the controls have been filled, so the starting texts and selections set above
    // raise no handler of the panel.
    connectControls();
    // The picture follows the signal toggled, which is raised for a click and for a change made by
    // code alike. The marks that ShowSwitchStates sets hold off requests, but these two handlers
    // do not look at them, so the icons stay right there too.
    for (QCheckBox *m : {mains, rf})
        connect(m, &QCheckBox::toggled, this, [m](bool on) {
            const bool isMains = m->objectName() == QLatin1String("chkMains");
            m->setIcon(kxGlobals::GetIconImageList().icon(
                isMains ? (on ? QStringLiteral("mainsON") : QStringLiteral("mainsOFF"))
                        : (on ? QStringLiteral("rfon") : QStringLiteral("rfoff"))));
        });
}

void frmDevice::buildMenus(QMenuBar *bar) {
    // All entries of one menu get the same object name and differ by index, which is what menuItem
    // searches for. The index is the caption's place, so the caption lists fix the numbering.
    auto array = [](QMenu *menu, const char *name, const QStringList &captions) {
        for (int i = 0; i < captions.size(); ++i) {
            QAction *a = menu->addAction(captions[i]);
            a->setObjectName(QLatin1String(name));
            a->setCheckable(true);
            kx::setCtrlIndex(a, i);
        }
    };
    // The name goes to the menu's action, not to the menu. ArrangeForMode hides whole menus such
    // as mnuUnit through that action.
    auto named = [](QMenu *menu, const char *name) {
        menu->menuAction()->setObjectName(QLatin1String(name));
        return menu;
    };
    QMenu *devices = named(bar->addMenu(QStringLiteral("Device")), "mnuDevice");
    array(devices, "mnuDevices", kDeviceCaptions);
    QMenu *modes = named(bar->addMenu(QStringLiteral("Mode")), "mnuMode");
    array(modes, "mnuModes", kModeCaptions);
    QMenu *units = named(bar->addMenu(QStringLiteral("Units")), "mnuUnit");
    array(units, "mnuUnits", kUnitCaptions);
    QMenu *options = named(bar->addMenu(QStringLiteral("Options")), "mnuOption");
    for (int i = 0; i < kOptionCaptions.size(); ++i) {
        QAction *a = nullptr;
        // These two options open submenus. The submenu's own action takes the option's place in
        // the mnuOptions array, so menuItem finds it by option number just like a plain entry and
        // SetOption can change its mark and caption.
        if (i == devopt_RepeatReturnValue || i == devopt_FeedbackMeter) {
            QMenu *sub = options->addMenu(kOptionCaptions[i]);
            a = sub->menuAction();
            if (i == devopt_RepeatReturnValue) {
                array(sub, "mnuOptions_return", {"Average", "Minimum", "Maximum"});
            } else {
                // Kept as a member because ShowFeedbackMeters later adds entries to this submenu.
                // The ten made here are only a start.
                m_feedbackMenu = sub;
                QStringList numbered;
                for (int n = 1; n <= 10; ++n)
                    numbered << QStringLiteral("#%1").arg(n);
                array(sub, "mnuOptions_FeedbackMeter", numbered);
            }
        } else {
            a = options->addAction(kOptionCaptions[i]);
        }
        a->setObjectName(QStringLiteral("mnuOptions"));
        a->setCheckable(true);
        kx::setCtrlIndex(a, i);
    }
    // The entry is hidden rather than left out, so the option numbers still match their places in
    // the array and SetOption can enable it without a special case.
    menuItem("mnuOptions", devopt_FeedbackTolerance)->setVisible(false);
    QMenu *ranges = named(bar->addMenu(QStringLiteral("Ranges")), "mnuRange");
    array(ranges, "mnuRanges", {"Hide", "Range 1 - not used", "Range 2 - not used", "Range 3 - not used",
                                "Range 4 - not used"});
    // The direct thermal stream mode comes with its device type and is not picked by hand. The
    // entry has to exist because the loops over the mode captions look up each index.
    menuItem("mnuModes", mod_TstreamerDirect)->setVisible(false);

    // The signal triggered comes from the user's choice and not from setting a mark, so the marks
    // written by UpdateDeviceMenus send no request back. A click also flips the entry's own mark;
    // the next UpdateDeviceMenus writes the marks anew from the real type, mode and unit.
    for (int i = 0; i < kDeviceCaptions.size(); ++i)
        connect(menuItem("mnuDevices", i), &QAction::triggered, this, [this, i] { emit NextDeviceType(i); });
    for (int i = 0; i < kModeCaptions.size(); ++i)
        connect(menuItem("mnuModes", i), &QAction::triggered, this, [this, i] { emit NextMode(i); });
    for (int i = 0; i < kUnitCaptions.size(); ++i)
        connect(menuItem("mnuUnits", i), &QAction::triggered, this, [this, i] { emit NextMeterUnits(i); });
}

// ---- Set-up by the device ------------------------------------------------------------------

void frmDevice::SetUp(enumMode mode, enumUnits units, const QString &deviceId, qint16 gpibAdr,
                      const QString &deviceName, enumAccuracy accuracy, enumSupportedDevices deviceType,
                      const QString &typeName, bool suppressLog) {
    const kx::RunningCalls::Call running(m_calls);
    m_mode = mode;
    m_units = units;
    m_type = deviceType;
    m_deviceId = deviceId;
    m_gpibAdr = gpibAdr;
    m_deviceName = deviceName;
    m_accuracy = accuracy;
    m_typeName = typeName;
    m_suppressLog = suppressLog;
    // A set-up asked for by the events of the running one: the values above are
    // what the running one goes on with.
    if (m_settingUp)
        return;
    m_settingUp = true;
    m_flags[devopt_Autorange] = false;
    m_flags[devopt_InitFetch] = false;
    // A panel that has been given no ranges gets a collection of its own before the range menus
    // are updated. SetRanges can replace it later.
    if (!m_ranges)
        m_ranges = new colRanges(this);
    FillGPIBAddressLists();
    // Working copies, passed by reference: UpdateDeviceMenus may ask the device for another mode
    // or unit and then writes the answer into them. With a power meter (type 2) and mode 0 it asks
    // for mode 3, the device's nested SetUp stores it in m_mode, and m comes back as 3 for the
    // layout below.
    enumMode m = m_mode;
    enumUnits u = m_units;
    UpdateDeviceMenus(m_type, m, u);
    UpdateRangeMenus();
    // A panel laid out for this mode, unit and type already is not laid out
    // again for what else changed (a name, the log switch): what it holds
    // stays, its value, the boxes it shows and the options its menu offers.
    if (!(m_laidOut && m_laidOut->mode == m && m_laidOut->units == u && m_laidOut->type == m_type)) {
        // The flag has to be cleared before the error goes on. If it stayed set, later calls would
        // take themselves for nested ones and return after storing their values.
        try {
            ArrangeForMode(m, m_deviceName, u, m_accuracy, m_type);
        } catch (...) {
            m_settingUp = false;
            throw;
        }
        // Recorded only after the layout succeeded, so a failed one is tried again at the next
        // set-up. The value box goes back to 0 only here; a kept layout keeps its last reading.
        m_laidOut = Layout{m, u, m_type};
        ctlText(findChild<QLineEdit *>(QStringLiteral("txtValue")), QStringLiteral("0"));
    }
    // Needed for the kept layout, where ArrangeForMode did not run and a changed device name would
    // otherwise not reach the title.
    setWindowTitle(m_deviceName);
    ctlCaption(findChild<QGroupBox *>(QStringLiteral("frDevice")), m_typeName + QStringLiteral(" GPIB Device"));
    ctlCaption(findChild<QLabel *>(QStringLiteral("lblID")), m_deviceId);
    ShowGPIBAdr(m_gpibAdr);
    ShowAccuracy(m_accuracy);
    ctlChecked(menuItem("mnuOptions", devopt_SuppressLog), m_suppressLog);
    m_settingUp = false;
}

void frmDevice::SetUnits(enumUnits units) {
    m_units = units;
    // Keeps the record equal to what is on screen, so a later SetUp with this unit does not lay
    // out the panel again. Before the first layout there is no record to correct.
    if (m_laidOut)
        m_laidOut->units = units;
    // ArrangeForMode writes both the title and the accuracy, so the values now shown are passed
    // back to it and only the unit changes.
    ArrangeForMode(m_mode, windowTitle(), m_units, findChild<QScrollBar *>(QStringLiteral("scrlAccuracy"))->value(),
                   m_type);
}

void frmDevice::ShowGPIBAdr(qint16 adr) {
    m_gpibAdr = adr;
    auto *list = findChild<QComboBox *>(QStringLiteral("cmbGPIBAdr"));
    // The address's entry, from which the arrow keys and the wheel step on;
    // the click this raises finds the device at that address already.
    const int entry = list->findText(QString::number(adr));
    if (entry >= 0)
        kx::setCtrlProperty(list, QStringLiteral("ListIndex"), entry);
    // The entry may be the current one already, with another text typed.
    ctlText(list, QString::number(adr));
    kx::showUnconfirmed(list, false);
}

void frmDevice::ShowAccuracy(enumAccuracy accuracy) {
    m_accuracy = accuracy;
    kx::setCtrlProperty(findChild<QScrollBar *>(QStringLiteral("scrlAccuracy")), QStringLiteral("Value"), int(accuracy));
    // Accuracy 0, 1 and 2 show S, M and F. Any other value empties the box instead of reading
    // beyond the table.
    static const char *letters[] = {"S", "M", "F"};
    ctlText(findChild<QLineEdit *>(QStringLiteral("txtAccuracy")),
            accuracy >= 0 && accuracy <= 2 ? QLatin1String(letters[accuracy]) : QString());
}

int frmDevice::ReadOutInterval() const { return tmrReadOut->interval(); }

// A negative interval counts as 0. Starting and stopping are left to SetOption with the Auto
// Readout option.
void frmDevice::SetReadOutInterval(int ms) { tmrReadOut->setInterval(qMax(ms, 0)); }

void frmDevice::SetRanges(colRanges *ranges) {
    // The old collection is let go first. Otherwise its changes would still refresh the menus of a
    // panel that now shows other ranges.
    if (m_ranges)
        disconnect(m_ranges, nullptr, this, nullptr);
    m_ranges = ranges;
    if (m_ranges)
        connect(m_ranges, &colRanges::RangeChanged, this, [this] { UpdateRangeMenus(); });
    // Brought up to date at once, since the signal only reports later changes. This also runs
    // after a null collection was set.
    UpdateRangeMenus();
}

void frmDevice::ShowModulation(enumSMTmodulations type, qint32 frequency, qint32 depth) {
    auto *modulation = findChild<QComboBox *>(QStringLiteral("cmbModulation"));
    // The device is telling the panel its state here, so the selection must not raise the box's
    // signals as if the user had chosen it. A type without an entry gives index -1 and leaves
    // nothing selected.
    const QSignalBlocker quiet(modulation);
    modulation->setCurrentIndex(modulation->findData(int(type)));
    kx::setListText(findChild<QComboBox *>(QStringLiteral("cmbGenValueModF")), QString::number(frequency));
    findChild<QLineEdit *>(QStringLiteral("txtGenValueModProc"))->setText(QString::number(depth));
}

void frmDevice::ShowStopWatch(const QString &lap, const QString &now) {
    ctlText(findChild<QLineEdit *>(QStringLiteral("txtStopWatchLap")), lap);
    ctlText(findChild<QLineEdit *>(QStringLiteral("txtStopWatchNow")), now);
}

void frmDevice::ShowSwitchStates(const std::array<qint32, 11> &states) {
    // The device's own states come back as no request: the boxes' handling is
    // held off while they are shown.
    const QScopedValueRollback<bool> switching(m_switchMark, true);
    const QScopedValueRollback<bool> rf(m_rfMark, true);
    // Check box index to channel: 0 the generator, 1 the amplifier, 2 the power meter.
    static const int channels[] = {HP34970Channel_MainsSMTGenerator, HP34970Channel_MainsAmp,
                                   HP34970Channel_MainsNRVDPmeter};
    int on = 0;
    for (int i = 0; i < 3; ++i) {
        // Only a state of exactly 1 counts as on; any other number shows the box unchecked.
        const int value = states[size_t(channels[i])] == 1 ? 1 : 0;
        kx::setCtrlProperty(controlElement("chkSwitch", i), QStringLiteral("Value"), value);
        on += value;
    }
    // The mains box is on only when all three supplies are. With the states 1, 1 and 0 the sum is
    // 2 and the box stays off.
    kx::setCtrlProperty(findChild<QCheckBox *>(QStringLiteral("chkMains")), QStringLiteral("Value"), on >= 3 ? 1 : 0);
    kx::setCtrlProperty(controlElement("chkRF", 101), QStringLiteral("Value"),
                        states[HP34970Channel_RFVirtual] == 1 ? 1 : 0);
}

void frmDevice::ShowValue(const QVariant &value, const QVariant &second, const QString &outOfRangeId,
                          bool inProgress) {
    // A range name, not the number itself, says that a limit was broken. For a meter this gives
    // magenta and wins over the red of a running measurement. A generator shows red in both cases,
    // so there the colour does not tell the two apart.
    const bool outOfRange = !outOfRangeId.isEmpty();
    const qint32 meterColour = outOfRange ? kx::vbMagenta : inProgress ? kx::vbRed : kx::vbWindowText;
    const qint32 generatorColour = outOfRange || inProgress ? kx::vbRed : kx::vbWindowText;
    const QString text = UtiLib::XToCInvariant(value);
    // Writes text and colour together, so a box does not keep the colour of an earlier reading
    // when a new value arrives.
    const auto show = [&](const char *name, qint32 colour) {
        QObject *box = findChild<QLineEdit *>(QLatin1String(name));
        ctlText(box, text);
        kx::setCtrlProperty(box, QStringLiteral("ForeColor"), colour);
    };
    switch (m_mode) {
    case mod_Voltmeter:
    case mod_Ammeter:
    case mod_Pmeter:
    case mod_ThermoMeter:
        show("txtValue", meterColour);
        break;
    case mod_GenericMeter:
        show("txtGenericReadValue", meterColour);
        break;
    case mod_StopWatch:
        show("txtStopWatchLap", meterColour);
        ctlText(findChild<QLineEdit *>(QStringLiteral("txtStopWatchNow")), QTime::currentTime().toString(QStringLiteral("hh:mm:ss")));
        kx::setCtrlProperty(findChild<QLineEdit *>(QStringLiteral("txtStopWatchNow")), QStringLiteral("ForeColor"), meterColour);
        break;
    case mod_GPIBDirectMeter:
        show("txtGPIBDirecMeterResponse", meterColour);
        break;
    case mod_TstreamerDirect:
        show("txtTP042Value", outOfRange || inProgress ? kx::vbRed : kx::vbWindowText);
        break;
    case mod_GeneratorV:
    case mod_GeneratorI:
    case mod_GeneratorF:
    case mod_generatorP:
    case mod_ThermoGenerator:
        // Both generator boxes are filled although they sit in different frames and only one frame
        // is visible. The caller's mode decides which one is seen, and no separate case is needed
        // for the frequency generator.
        show("txtGenValue", generatorColour);
        show("txtGenValueF", generatorColour);
        // The second value is the limit. An invalid one or a zero leaves the limit box as it is,
        // so a limit typed by the user is not wiped by a device that reports none.
        if (second.isValid() && !kx::equalsNumber(second, 0))
            ctlText(findChild<QLineEdit *>(QStringLiteral("txtLimit")), UtiLib::XToCInvariant(second));
        break;
    case mod_BinValueGenerator:
        show("txtGenBinVal", inProgress ? kx::vbRed : kx::vbWindowText);
        break;
    case mod_GPIBDirectGenerator:
        show("txtGPIBDirectGeneratorValue", inProgress ? kx::vbRed : kx::vbWindowText);
        break;
    // Modes without a value box, such as the switch unit, end here: the range editor stays open
    // and no events are run.
    default:
        return;
    }
    // A new value closes the range editor, which would otherwise cover it. isHidden reports
    // whether the frame itself was hidden; isVisible would also be false while the panel's window
    // is not shown.
    if (!findChild<QGroupBox *>(QStringLiteral("frRanges"))->isHidden())
        ShowRangeEditor(false);
    // Comes last because a handler run here may change the mode or close the panel, and nothing
    // after it depends on either.
    letEventsRun();
}

void frmDevice::ShowMeasuringMark() {
    // Only the colour changes and the old number stays readable. ShowValue sets the final colour
    // when the reading arrives.
    kx::setCtrlProperty(findChild<QLineEdit *>(QStringLiteral("txtValue")), QStringLiteral("ForeColor"), kx::vbRed);
    letEventsRun();
}

void frmDevice::ShowWaitingValue(const QVariant &value) {
    // Only the voltage, current and generic generators have a box for a value that waits for the
    // user. In other modes the call changes nothing, and the focus stays where it was.
    const char *name = m_mode == mod_GeneratorV || m_mode == mod_GeneratorI ? "txtGenValue"
                       : m_mode == mod_BinValueGenerator                   ? "txtGenBinVal"
                                                                           : nullptr;
    if (!name)
        return;
    auto *box = findChild<QLineEdit *>(QLatin1String(name));
    ctlText(box, UtiLib::XToCInvariant(value));
    // With the focus in the box the user can press Enter straight away or correct the value first.
    box->setFocus();
}

void frmDevice::ShowLink(bool target, const QString &description) {
    ctlText(findChild<QLineEdit *>(target ? QStringLiteral("txtBinValTarget") : QStringLiteral("txtGenReadSource")),
            description);
}

QString frmDevice::GPIBDirectGeneratorCommand() const {
    return findChild<QLineEdit *>(QStringLiteral("txtGPIBDirectGeneratorCommand"))->text();
}

void frmDevice::SetGPIBDirectGeneratorCommand(const QString &command) {
    ctlText(findChild<QLineEdit *>(QStringLiteral("txtGPIBDirectGeneratorCommand")), command);
}

QString frmDevice::GPIBDirectMeterCommand() const {
    return findChild<QLineEdit *>(QStringLiteral("txtGPIBDirectMeterCommand"))->text();
}

void frmDevice::SetGPIBDirectMeterCommand(const QString &command) {
    ctlText(findChild<QLineEdit *>(QStringLiteral("txtGPIBDirectMeterCommand")), command);
}

// Takes an option from the device and shows it; no signal is emitted here directly. Switches are
// read from vData, while counts, names and amounts come in Data. Option numbers without a case are
// ignored.
void frmDevice::SetOption(enumDeviceOptions OptionIndex, bool vData, const QVariant &Data) {
    QAction *item = menuItem("mnuOptions", OptionIndex);
    switch (OptionIndex) {
    case devopt_InitFetch:
    case devopt_Autorange:
    case devopt_AutoReadOut:
    case devopt_ExtCallback:
    case devopt_WaitForKey:
    case devopt_EnableOutOfRangeMessage:
    case devopt_SingleOutOfRangeMessage:
        m_flags[OptionIndex] = vData;
        ctlChecked(item, vData);
        // The timer is started only when it is not running yet. Starting a running timer would
        // begin its interval again, so an option set repeatedly could keep pushing the next
        // reading away.
        if (OptionIndex == devopt_AutoReadOut) {
            m_autoReadOut = vData;
            if (!vData)
                tmrReadOut->stop();
            else if (!tmrReadOut->isActive())
                tmrReadOut->start();
        }
        break;
    case devopt_SuppressLog:
        ctlChecked(item, vData);
        break;
    case devopt_EMCchannel_A_Forward:
    case devopt_EMCchannel_B_Reverse:
    case devopt_EMCchannel_Toggle: {
        // The three channel options exclude one another, and choosing one clears the other two.
        // Switching one off alone would leave no channel, so that request is ignored.
        if (!vData)
            break;
        auto *channelLabel = findChild<QLabel *>(QStringLiteral("lblChannelNRVD"));
        if (OptionIndex == devopt_EMCchannel_A_Forward)
            m_lastExplicitChannel = channrvd_A_Forward;
        else if (OptionIndex == devopt_EMCchannel_B_Reverse)
            m_lastExplicitChannel = channrvd_B_Reverse;
        else if (Data.isValid())
            m_lastExplicitChannel = Data.toInt();
        // When toggling, the label starts with the channel known last. After channel A was set,
        // Toggle shows "A,B,.."; after B it shows "B,A,..". Valid Data sent with Toggle replaces
        // the remembered channel first.
        ctlCaption(channelLabel, OptionIndex == devopt_EMCchannel_A_Forward   ? QStringLiteral("A")
                                 : OptionIndex == devopt_EMCchannel_B_Reverse ? QStringLiteral("B")
                                 : m_lastExplicitChannel == channrvd_A_Forward ? QStringLiteral("A,B,..")
                                                                               : QStringLiteral("B,A,.."));
        // Runs over the option numbers from A to Toggle, so these three must stay next to each
        // other in the enum.
        for (int i = devopt_EMCchannel_A_Forward; i <= devopt_EMCchannel_Toggle; ++i)
            ctlChecked(menuItem("mnuOptions", i), i == OptionIndex);
        // Only a power meter's layout has the label (a device file sets every
        // device's channel).
        ctlVisible(channelLabel, m_laidOut && m_laidOut->mode == mod_Pmeter);
        break;
    }
    case devopt_RepeatCount:
        // A count above 1 marks the entry and makes the choice of average, minimum or maximum
        // available. With 1 there is nothing to combine, so that submenu is disabled. Data that is
        // no number becomes 0 and is treated the same way.
        m_repeatCount = qint16(Data.toInt());
        ctlChecked(item, m_repeatCount > 1);
        ctlEnabled(menuItem("mnuOptions", devopt_RepeatReturnValue), m_repeatCount > 1);
        ctlCaption(item, QStringLiteral("Repeat measurement ") + QString::number(m_repeatCount) + QStringLiteral(" time(s)"));
        break;
    case devopt_RepeatReturnValue:
        // Data is the entry's index: 0 average, 1 minimum, 2 maximum. Another number leaves all
        // three unmarked.
        for (int k = 0; k < 3; ++k)
            ctlChecked(menuItem("mnuOptions_return", k), k == Data.toInt());
        break;
    case devopt_FeedbackMeter: {
        m_feedbackMeter = Data.toString();
        // Collected from the live controls because ShowFeedbackMeters may have added entries since
        // the last call.
        const QList<QObject *> entries = kx::ctrlArray(this, QStringLiteral("mnuOptions_FeedbackMeter"));
        for (QObject *e : entries)
            ctlChecked(e, false);
        // An empty name means no feedback meter. A name that is not among the entries leaves them
        // all unmarked but is still kept and shown in the caption, so it is not lost if the menu
        // is filled later.
        if (!m_feedbackMeter.isEmpty()) {
            const int k = UtiLib::FindItemByCaption(entries, m_feedbackMeter);
            if (k >= 0)
                ctlChecked(entries[k], true);
        }
        ctlEnabled(menuItem("mnuOptions", devopt_FeedbackTolerance), !m_feedbackMeter.isEmpty());
        ctlCaption(item, QStringLiteral("FeedBackMeter = ")
                             + (m_feedbackMeter.isEmpty() ? QStringLiteral("(None)") : m_feedbackMeter));
        break;
    }
    case devopt_FeedbackTolerance:
        m_feedbackTolerance = Data;
        ctlText(findChild<QLineEdit *>(QStringLiteral("txtTolerance")), UtiLib::XToCInvariant(Data));
        break;
    case devopt_FeedbackToleranceMode:
        m_tolerancePercent = Data;
        // Invalid Data counts as an absolute difference. The label's text is part of the state:
        // UpdateDeviceMenus reads the flag back by comparing it with "%", so a different wording
        // here would break that test.
        m_percentFlag = Data.isValid() && Data.toBool();
        ctlCaption(findChild<QLabel *>(QStringLiteral("lblTolerance")),
                   m_percentFlag ? QStringLiteral("%") : QStringLiteral("diff"));
        break;
    case devopt_FeedbackFactor:
        // Stored only; the panel has no control that shows the factor.
        m_feedbackFactor = Data;
        break;
    case devopt_FeedbackStartAttenuation:
        m_startAttenuation = Data;
        ctlText(findChild<QLineEdit *>(QStringLiteral("txtStartAttn")), UtiLib::XToCInvariant(Data));
        break;
    default:
        break;
    }
}

void frmDevice::ShowFeedbackMeters(const QStringList &meterIds, const QString &chosen, bool showTolerance) {
    // The entries are the submenu's own actions, in index order; the submenu
    // grows to as many entries as there are meters, all added in one go.
    QList<QAction *> entries;
    for (QAction *a : m_feedbackMenu->actions())
        if (a->objectName() == QLatin1String("mnuOptions_FeedbackMeter"))
            entries << a;
    // One entry more than there are meters is needed, because the first one means "(None)".
    // Starting from ten entries, twelve meters need thirteen, so #11 to #13 are added with the
    // indexes 10 to 12. Entries are not removed when the rack gets smaller.
    while (entries.size() < meterIds.size() + 1) {
        const int n = int(entries.size());
        QAction *a = m_feedbackMenu->addAction(QStringLiteral("#%1").arg(n + 1));
        a->setObjectName(QStringLiteral("mnuOptions_FeedbackMeter"));
        a->setCheckable(true);
        kx::setCtrlIndex(a, n);
        entries << a;
    }
    ctlCaption(entries[0], QStringLiteral("(None)"));
    ctlVisible(entries[0], true);
    ctlChecked(entries[0], false);
    for (int i = 1; i < entries.size(); ++i) {
        // Entry i stands for meter i - 1. Entries beyond the meters are hidden and unmarked, and
        // the test of used comes first so that no id past the end of the list is read.
        const bool used = i <= meterIds.size();
        if (used)
            ctlCaption(entries[i], meterIds[i - 1]);
        ctlVisible(entries[i], used);
        ctlChecked(entries[i], used && meterIds[i - 1] == chosen);
    }
    // These four boxes are also hidden and shown by ArrangeForMode. The call that runs last
    // decides, so the device has to call this after the layout.
    for (const char *name : {"txtTolerance", "lblTolerance", "txtStartAttn", "lblStartAttn"})
        ctlVisible(findChild<QWidget *>(QLatin1String(name)), showTolerance);
}

void frmDevice::TakeDroppedTarget(QObject *control) { emit NewTargetControlDropped(control); }

// Reads what the address box shows, which may be a typed address that was not sent yet. If the
// text is no address, the one last given through SetGPIBAdrSwitch is returned. Channels without an
// address box give 0, also as a qint16, so the caller gets the same type in each case.
QVariant frmDevice::GetGPIBAdrSwitch(enumHP34970channels Channel) const {
    const int box = Channel == HP34970Channel_MainsAmp            ? 1
                    : Channel == HP34970Channel_MainsNRVDPmeter   ? 2
                    : Channel == HP34970Channel_MainsSMTGenerator ? 0
                                                                  : -1;
    if (box < 0)
        return QVariant::fromValue(qint16(0));
    const auto *c = static_cast<QComboBox *>(controlElement("cmbGPIBAdrSwitch", box));
    return QVariant::fromValue(gpibAddressOf(c->currentText()).value_or(m_switchAdr[size_t(box)]));
}

void frmDevice::SetGPIBAdrSwitch(qint16 Adr, enumHP34970channels Channel) {
    const int box = Channel == HP34970Channel_MainsAmp            ? 1
                    : Channel == HP34970Channel_MainsNRVDPmeter   ? 2
                    : Channel == HP34970Channel_MainsSMTGenerator ? 0
                                                                  : -1;
    if (box < 0)
        return;
    // Remembered apart from the box, because the user can type over the text and GetGPIBAdrSwitch
    // needs something to fall back on.
    m_switchAdr[size_t(box)] = Adr;
    ctlText(controlElement("cmbGPIBAdrSwitch", box), QString::number(Adr));
}

qint16 frmDevice::heightTwips() const { return qint16(kx::pixelsToTwips(height())); }

qint16 frmDevice::widthTwips() const { return qint16(kx::pixelsToTwips(width())); }

void frmDevice::Unload() {
    // Must be set before close(), since closeEvent reads it. Otherwise the device that is removing
    // its panel would receive an UnloadRequest as if the user had closed the window.
    m_unloading = true;
    tmrReadOut->stop();
    // Ranges may outlive the panel's use, and their changes should no longer refresh menus of a
    // window that is closing.
    if (m_ranges)
        disconnect(m_ranges, nullptr, this, nullptr);
    close();
}

void frmDevice::closeEvent(QCloseEvent *e) {
    const kx::RunningCalls::Call running(m_calls);
    // Closed by the user (or the system): the device leaves the rack; the close
    // goes ahead either way.
    if (!m_unloading)
        emit UnloadRequest();
    e->accept();
}

// ---- Layout -----------------------------------------------------------------------------

void frmDevice::FillGPIBAddressLists() {
    QList<QObject *> lists{findChild<QComboBox *>(QStringLiteral("cmbGPIBAdr"))};
    lists += controlArray("cmbGPIBAdrSwitch");
    // Built once and shared by all panels. The list runs from 0 up to and including
    // kHighestGpibAddress.
    static const QStringList addresses = [] {
        QStringList all;
        for (int n = 0; n <= kHighestGpibAddress; ++n)
            all << QString::number(n);
        return all;
    }();
    for (QObject *l : lists) {
        // Clearing and refilling changes the current entry several times. With the signals
        // blocked, none of these steps looks like an address chosen by the user.
        const QSignalBlocker quiet(l);
        auto *box = qobject_cast<QComboBox *>(l);
        // A list keeps the address it shows (the switch unit's instruments').
        const QString shown = box ? box->currentText() : QString();
        kx::listClear(l);
        // In one insertion: every panel of the rack is set up again for each
        // device a load adds.
        if (box)
            box->addItems(addresses);
        else
            for (const QString &a : addresses)
                kx::listAddItem(l, a);
        if (box && !shown.isEmpty()) {
            // A combo box that was empty selects its first entry when items are added, which would
            // show address 0. The selection is taken away and the earlier text put back.
            box->setCurrentIndex(-1);
            kx::setListText(box, shown);
        }
    }
}

void frmDevice::UpdateDeviceMenus(enumSupportedDevices DeviceType, enumMode &Mode, enumUnits &Units) {
    // Requests and events below can lead back here. The nested call returns without touching its
    // Mode and Units, and the outer one finishes with the values it reads from the members.
    if (m_updatingMenus)
        return;
    m_updatingMenus = true;
    try {
        for (int i = 0; i < kDeviceCaptions.size(); ++i)
            ctlChecked(menuItem("mnuDevices", i), i == DeviceType);
        for (int i = 0; i < kUnitCaptions.size(); ++i)
            ctlChecked(menuItem("mnuUnits", i), i == Units);
        if (const TypeRow *row = typeRow(DeviceType)) {
            // A number of 100 or more marks a request made by the panel itself, while a menu click
            // sends the plain mode. A power meter in mode 0 sends 103, which asks for mode 3. The
            // call is direct, so a receiver that answers with SetUp has changed m_mode before the
            // next line reads it.
            if (!isIn(Mode, row->accepted))
                emit NextMode(100 + row->defaultMode);
            Mode = m_mode;
            for (int k = 0; k < kModeCaptions.size(); ++k) {
                ctlEnabled(menuItem("mnuModes", k), isIn(k, row->enabled));
                letEventsRun();
            }
            Candidates units = row->units;
            int defaultUnit = row->defaultUnit;
            // An SMT generator in power mode needs the power units instead of the frequency unit
            // of its table row. Coming from unit 3, the test below fails and 105 is sent, which
            // asks for unit 5.
            if (DeviceType == dev_SMT && Mode == mod_generatorP) {
                units = {5, 4, -1, -1, -1, -1};
                defaultUnit = 5;
            }
            // Types without units have -1 as default. They send no request, whatever unit is
            // stored, and the loop below disables all their unit entries.
            if (defaultUnit >= 0 && !isIn(Units, units)) {
                emit NextMeterUnits(100 + defaultUnit);
                Units = m_units;
            }
            for (int k = 0; k < kUnitCaptions.size(); ++k) {
                ctlEnabled(menuItem("mnuUnits", k), defaultUnit >= 0 && isIn(k, units));
                letEventsRun();
            }
        }
        for (int k = 0; k < kModeCaptions.size(); ++k) {
            // The hidden entry of the direct thermal stream shows its mark on "T generator".
            const int marked = Mode == mod_TstreamerDirect ? mod_ThermoGenerator : int(Mode);
            ctlChecked(menuItem("mnuModes", k), k == marked);
            letEventsRun();
        }
        // The marks set at the start may be out of date by now, because the unit could have been
        // changed by the request above.
        for (int k = 0; k < kUnitCaptions.size(); ++k) {
            ctlChecked(menuItem("mnuUnits", k), k == Units);
            letEventsRun();
        }
        // The label holds the tolerance mode between set-ups, so the flag is taken from it again.
        // ArrangeForMode may give the label another text later.
        m_percentFlag = findChild<QLabel *>(QStringLiteral("lblTolerance"))->text() == QLatin1String("%");
    } catch (const std::exception &) {
        // The menus stay as far as they were changed.
    }
    m_updatingMenus = false;
}

// Starts by hiding and disabling what depends on the mode, then switches on what the mode's row
// and the cases below name. Nothing has to know the previous mode that way. A nested call returns
// at once and leaves the work to the running one.
void frmDevice::ArrangeForMode(int Mode, const QString &Caption, int Unit, int Accuracy, int DeviceType) {
    if (m_arranging)
        return;
    m_arranging = true;
    try {
        for (const char *frame : kModeFrames)
            ctlVisible(findChild<QGroupBox *>(QLatin1String(frame)), false);
        for (const char *name : {"txtLimit", "lblLimit", "txtTolerance", "lblTolerance", "txtStartAttn",
                                 "lblStartAttn", "lblTempControl", "cmbGPIBAdr", "lblChannelNRVD"})
            ctlVisible(findChild<QWidget *>(QLatin1String(name)), false);
        // The numbers missing here, 2, 5, 6 and 7, are options that do not depend on the mode, so
        // their entries keep the state they have.
        for (int option : {0, 1, 3, 4, 8, 9, 10, 11, 12, 13, 14})
            ctlEnabled(menuItem("mnuOptions", option), false);
        ctlVisible(findChild<QAction *>(QStringLiteral("mnuRange")), false);
        ctlVisible(findChild<QAction *>(QStringLiteral("mnuUnit")), false);

        // A mode outside the table leaves all frames hidden. The title and the accuracy controls
        // are still set at the end.
        if (Mode >= 0 && Mode < _mod_Count) {
            const ModeRow &row = modeRow(Mode);
            ctlVisible(findChild<QGroupBox *>(QLatin1String(row.frame)), true);
            const QString unitText = GetUnitsCaption(Mode, Unit);
            auto show = [this](std::initializer_list<const char *> names) {
                for (const char *n : names)
                    ctlVisible(findChild<QWidget *>(QLatin1String(n)), true);
            };
            // Handles what a table row cannot express: captions built from the unit, and boxes
            // that only some of the modes sharing a frame need. Voltage and current generators,
            // for example, use the same limit box, but its label reads I-lim for one and V-lim for
            // the other.
            switch (Mode) {
            case mod_Voltmeter:
            case mod_Ammeter:
            case mod_Pmeter:
            case mod_ThermoMeter:
                ctlCaption(findChild<QLabel *>(QStringLiteral("lblMeterUnits")), unitText);
                if (Mode == mod_Pmeter)
                    show({"lblChannelNRVD"});
                if (Mode == mod_ThermoMeter)
                    show({"lblTempControl"});
                break;
            case mod_GeneratorV:
            case mod_GeneratorI:
                ctlCaption(findChild<QLabel *>(QStringLiteral("lblGenUnits")),
                           Mode == mod_GeneratorV ? QStringLiteral("!V!") : QStringLiteral("!A!"));
                ctlCaption(findChild<QLabel *>(QStringLiteral("lblLimit")),
                           Mode == mod_GeneratorV ? QStringLiteral("I-lim") : QStringLiteral("V-lim"));
                show({"txtLimit", "lblLimit"});
                break;
            case mod_GeneratorF:
                ctlCaption(findChild<QLabel *>(QStringLiteral("lblGenUnitsF")), unitText);
                break;
            case mod_generatorP:
                ctlCaption(findChild<QLabel *>(QStringLiteral("lblGenUnits")), unitText);
                // The power loop's boxes: the tolerance, and the start attenuation beside it.
                show({"txtTolerance", "lblTolerance", "txtStartAttn", "lblStartAttn"});
                break;
            case mod_ThermoGenerator:
                ctlCaption(findChild<QLabel *>(QStringLiteral("lblGenUnits")), unitText);
                ctlCaption(findChild<QLabel *>(QStringLiteral("lblTolerance")), QStringLiteral("diff."));
                break;
            default:
                break;
            }
            ctlVisible(findChild<QAction *>(QStringLiteral("mnuUnit")), row.unitsMenu);
            ctlVisible(findChild<QAction *>(QStringLiteral("mnuRange")), row.rangesMenu);
            ctlVisible(findChild<QComboBox *>(QStringLiteral("cmbGPIBAdr")), row.address);
            if (row.accuracy)
                kx::setCtrlProperty(findChild<QScrollBar *>(QStringLiteral("scrlAccuracy")), QStringLiteral("Value"),
                                    Accuracy);
            const auto &o = row.options;
            // Counting starts at 0, so the -1 fillers in the row match no option. The last option
            // number ends the loop; a new option added behind it would stay disabled until this
            // bound is raised.
            for (int option = 0; option <= devopt_FeedbackTolerance; ++option)
                if (IsInList(option, o[0], o[1], o[2], o[3], o[4], o[5], o[6], o[7], o[8], o[9], o[10], o[11]))
                    ctlEnabled(menuItem("mnuOptions", option), true);
            const kx::ImageList &icons = kxGlobals::GetIconImageList();
            // Position 0 means that the list has no such picture. The error leaves through the
            // catch below, and SetUp then does not record the layout as done.
            if (icons.indexOf(QLatin1String(row.icon)) == 0)
                throw kx::Error(35601, QStringLiteral("Element not found"), QStringLiteral("ImageList"));
            setWindowIcon(icons.icon(QLatin1String(row.icon)));
        }
    } catch (...) {
        // Cleared before the error goes on; otherwise each later call would return at the top and
        // the panel would keep its half-finished layout.
        m_arranging = false;
        throw;
    }
    // The accuracy controls belong to the generic device type alone. They sit in the meter frame,
    // so even then they are seen only in modes that use that frame.
    const bool generic = DeviceType == dev_Generic;
    ctlVisible(findChild<QScrollBar *>(QStringLiteral("scrlAccuracy")), generic);
    ctlVisible(findChild<QLineEdit *>(QStringLiteral("txtAccuracy")), generic);
    setWindowTitle(Caption);
    m_arranging = false;
}

QString frmDevice::GetUnitsCaption(int mode, int unit) { return DevicePanel::UnitsCaption(mode, unit); }

// A plain comparison with each candidate; duplicates do no harm. Unused places hold a filler, so
// the value searched for must not be equal to that filler.
bool frmDevice::IsInList(int value, int c1, int c2, int c3, int c4, int c5, int c6, int c7, int c8, int c9, int c10,
                         int c11, int c12) {
    for (int c : {c1, c2, c3, c4, c5, c6, c7, c8, c9, c10, c11, c12})
        if (c == value)
            return true;
    return false;
}

bool frmDevice::IsInShortList(int value, int c1, int c2, int c3, int c4, int c5, int c6) {
    // Passes six candidates; the other six take the defaults from the declaration.
    return IsInList(value, c1, c2, c3, c4, c5, c6);
}
