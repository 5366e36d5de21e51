#include "InstrumentLink.h"

#include "clsDevice.h"
#include "clsDragDrop.h"
#include "clskxUtiLib.h"
#include "colGPIBDevices.h"
#include "kxCommandFields.h"
#include "kxControlDragDrop.h"
#include "kxControls.h"
#include "kxCtrlProps.h"
#include "kxError.h"
#include "kxHostWindow.h"
#include "kxMainMDI.h"
#include "kxPrompter.h"
#include "kxUtiLib.h"
#include "kxVariant.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDragMoveEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <optional>

namespace kxgui {

namespace {

constexpr const char *kDragField = "kxLinkDragField";
constexpr const char *kDragCheck = "kxLinkDragCheck";

// How a generated value is written into a control: brought into range by the
// modulo, as that many hex digits.
struct TextFormat {
    qint32 modulo;
    int digits;
};

std::optional<TextFormat> textFormat(const QString &name, int index, FrameLog::Dialect dialect) {
    const bool lin = dialect == FrameLog::Dialect::LIN;
    if (name == QLatin1String("txtcmd") || name == QLatin1String("txtcmddata")) {
        if (index == 2139)
            return TextFormat{65536, 4};
        if (index == 9137)
            return TextFormat{2048, 3};
        if (lin && index == 1150)
            return TextFormat{8, 1};
        if (lin && (index == 2150 || index == 3150))
            return TextFormat{16, 1};
        return TextFormat{256, 2};
    }
    if (name == QLatin1String("txtotpadr") && (index == 138 || index == 144))
        return TextFormat{8, 1};
    if (index < 0 && !lin && name == QLatin1String("txti2cadr"))
        return TextFormat{32, 2};
    if (index < 0 && lin && name == QLatin1String("txtlinadr"))
        return TextFormat{128, 2};
    return std::nullopt;
}

// The remainder keeps the value's sign; a negative one shows its two's
// complement cut to the last digits, as any longer text is.
QString generatedText(qint32 value, const TextFormat &f) {
    const qint32 r = value % f.modulo;
    return utiLib().PadL(QString::number(quint32(r), 16).toUpper(), f.digits, QStringLiteral("0"));
}

void invert(QCheckBox *box, bool oneBecomesZero) {
    const int v = kx::getCtrlProperty(box, QStringLiteral("Value")).toInt();
    const bool on = oneBecomesZero ? v != 1 : v == 0;
    box->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

} // namespace

const QList<InstrumentLink::NamedField> &InstrumentLink::namedFields() {
    static const QList<NamedField> rows{
        {"Irun", 1137, 137},   {"Ihold", 2137, 137},  {"Vmax", 3137, 137},      {"Vmin", 4137, 137},
        {"Acc", 8137, 137},    {"StepMode", 6137, 137}, {"SecPos", 9137, 137},  {"Tag215", 136, 136},
        {"Tag27", 1136, 136},  {"Tag115", 4136, 136}, {"Tag17", 5136, 136},     {"Vmax88", 2136, 136},
        {"Vmin88", 3136, 136}, {"PositionH", 1139, 139}, {"PositionL", 139, 139}, {"Position", 2139, 139},
    };
    return rows;
}

const InstrumentLink::NamedField *InstrumentLink::namedField(const QString &deviceId) {
    for (const NamedField &r : namedFields())
        if (deviceId.compare(QLatin1String(r.deviceId), Qt::CaseInsensitive) == 0)
            return &r;
    return nullptr;
}

InstrumentLink::InstrumentLink(QWidget *form, CommandFields &fields, FrameLog::Dialect dialect,
                               std::function<void(int)> sendCommand)
    : QObject(form), m_form(form), m_fields(fields), m_dialect(dialect), m_send(std::move(sendCommand)) {
    form->setAcceptDrops(true);
    form->installEventFilter(this);
}

void InstrumentLink::setDevices(colGPIBDevices *devices) {
    if (mvarDevices)
        disconnect(mvarDevices, nullptr, this, nullptr);
    mvarDevices = devices;
    if (devices)
        connect(devices, &colGPIBDevices::NewValue, this, &InstrumentLink::mvarDevices_NewValue);
}

// ---- By name ---------------------------------------------------------------------------

void InstrumentLink::mvarDevices_NewValue(const QString &DeviceId, const QVariant &Value) {
    const NamedField *row = namedField(DeviceId);
    if (!row)
        return;
    try {
        const qint16 v = kx::toInteger(Value);
        QScrollBar *bar = m_fields.bar(row->field);
        if (!bar)
            kx::Error::raise(kx::errObjectNotSet, m_form->objectName());
        // The bar refuses what it cannot hold, before anything is sent.
        if (v < bar->minimum() || v > bar->maximum())
            kx::Error::raise(kx::errInvalidPropertyValue, m_form->objectName());
        bar->setValue(v);
        sendForDevice(row->command);
        if (mvarDevices) {
            // Item has shown its own message for a missing device.
            if (clsDevice *d = mvarDevices->Item(DeviceId))
                d->setSuppresTargetCtrlCheck(true);
        }
    } catch (const kx::Error &e) {
        report(QStringLiteral("%1:%2\r\nmvarDevices_NewValue(%3,%4)")
                   .arg(e.number())
                   .arg(e.description(), DeviceId, Value.toString()));
    }
}

// ---- As generator target ----------------------------------------------------------------

void InstrumentLink::SetGeneratedValue(QObject *TargetControl, const QVariant &Value) {
    if (!TargetControl)
        kx::Error::raise(kx::errObjectNotSet, m_form->objectName());
    const QString name = TargetControl->objectName().toLower();
    const int index = kx::ctrlIndex(TargetControl);
    const qint32 whole = kx::toLong(Value);
    const bool field = name == QLatin1String("txtcmd") || name == QLatin1String("txtcmddata");

    if (name == QLatin1String("chkcmd")) {
        kx::setCtrlProperty(TargetControl, QStringLiteral("Value"), whole > 0 ? 1 : 0);
    } else if (const std::optional<TextFormat> f = textFormat(name, index, m_dialect)) {
        kx::setCtrlProperty(TargetControl, QStringLiteral("Text"), generatedText(whole, *f));
        if (field)
            fieldFollows(TargetControl, index);
        else
            addressFollows(name, index, utiLib().HexToDec(kx::getCtrlProperty(TargetControl, QStringLiteral("Text")).toString()));
    }
    if (index < 0)
        return;
    try {
        sendForDevice(index % 1000);
    } catch (const kx::Error &) {
        // The command handler has reported it.
    }
}

bool InstrumentLink::report(const QString &text) {
    // The box runs events while it is open, the next reading among them: that
    // one is not told in a second box over the first.
    if (m_reporting)
        return false;
    m_reporting = true;
    const QPointer<InstrumentLink> self(this);
    kx::prompter().msgBox(text, kx::vbOKOnly, kxMainMDI::kTitle);
    if (self)
        m_reporting = false;
    return true;
}

void InstrumentLink::sendForDevice(int code) {
    kx::UserAction action(m_notices);
    action.lendToNext();
    m_send(code);
}

void InstrumentLink::fieldFollows(QObject *box, int index) {
    qint32 number = 0;
    try {
        number = utiLib().HexToDec(kx::getCtrlProperty(box, QStringLiteral("Text")).toString());
    } catch (const kx::Error &) {
        return;
    }
    QScrollBar *bar = m_fields.bar(index);
    if (!bar || !m_fields.spec(index))
        return;
    const FieldRule rule = m_fields.spec(index)->rule;
    if (rule == FieldRule::Position || rule == FieldRule::HalfPosition) {
        // The apply rule: the bar gets half, the byte fields follow, the text stays.
        m_fields.txtCmd_Click(index);
        return;
    }
    if (number >= bar->minimum() && number <= bar->maximum()) {
        bar->setValue(number);
        return;
    }
    // A value the bar cannot hold would go out as the bar's old one: the box
    // shows the bar's value again, nothing is sent and the device learns why.
    m_fields.reshowValue(index);
    kx::Error::raise(kx::errInvalidPropertyValue, m_form->objectName());
}

void InstrumentLink::addressFollows(const QString &name, int index, qint32 number) {
    if (name == QLatin1String("txtotpadr")) {
        kx::setCtrlProperty(kx::ctrlArrayElement(m_form, QStringLiteral("cmbOTPAdr"), index), QStringLiteral("Text"),
                            QString::number(number));
        return;
    }
    if (name == QLatin1String("txti2cadr")) {
        kx::setCtrlProperty(m_form->findChild<QComboBox *>(QStringLiteral("cmbI2CAdr")), QStringLiteral("Text"),
                            QString::number(number));
        return;
    }
    if (name == QLatin1String("txtlinadr")) {
        // The LIN list holds the addresses as two hex digits, as the box does.
        kx::setCtrlProperty(m_form->findChild<QComboBox *>(QStringLiteral("cmbLiNAdr")), QStringLiteral("Text"),
                            utiLib().PadL(QString::number(number, 16).toUpper(), 2, QStringLiteral("0")));
    }
}

// ---- As meter source -------------------------------------------------------------------------

void InstrumentLink::GenericMeterReadout(QObject *SourceControl) {
    const int index = kx::ctrlIndex(SourceControl);
    // Only an answer box is filled by its command; a parameter field would
    // write parameters or move the motor on every reading.
    const bool answerBox = SourceControl &&
                           SourceControl->objectName().compare(QLatin1String("txtCmd"), Qt::CaseInsensitive) == 0 &&
                           index >= 0 && !m_fields.bar(index);
    if (!answerBox) {
        // A device reads its source on every tick of its read-out: one box per
        // link, not a modal box at every reading.
        if (SourceControl && !firstReportOf(SourceControl))
            return;
        QWidget *form = SourceControl ? kx::formOf(SourceControl) : nullptr;
        // Not told while another box of the link is open: its next reading tells it.
        if (!report(QStringLiteral("Invalid source control for generic meter readout:\r\n%1/%2")
                        .arg(form ? form->objectName() : QString(),
                             SourceControl ? SourceControl->objectName() : QString())) &&
            SourceControl)
            forgetReported(SourceControl);
        return;
    }
    try {
        sendForDevice(index % 1000);
    } catch (const kx::Error &) {
        // The command handler has reported it.
    }
}

bool InstrumentLink::firstReportOf(QObject *source) {
    m_reportedSources.removeAll(QPointer<QObject>());
    for (const QPointer<QObject> &p : std::as_const(m_reportedSources))
        if (p == source)
            return false;
    m_reportedSources.append(source);
    return true;
}

void InstrumentLink::forgetReported(QObject *control) {
    m_reportedSources.removeIf([control](const QPointer<QObject> &p) { return !p || p == control; });
}

// ---- Dragging -------------------------------------------------------------------------------------

QCheckBox *InstrumentLink::checkBox(int index) const {
    return qobject_cast<QCheckBox *>(kx::ctrlArrayElement(m_form, QStringLiteral("chkCmd"), index));
}

void InstrumentLink::addDragField(QWidget *field, bool draggable) {
    field->setProperty(kDragField, draggable);
    field->setAcceptDrops(true);
    field->installEventFilter(this);
}

void InstrumentLink::addDragCheckBox(QCheckBox *box) {
    box->setProperty(kDragCheck, true);
    box->setAcceptDrops(true);
    box->installEventFilter(this);
}

void InstrumentLink::Form_DragOver(QObject *source) {
    forgetReported(source);
    kx::ControlDragDrop::holdDragged(source, true);
    mblnChkDragToggled = false;
}

void InstrumentLink::chkCmd_DragOver(int Index) {
    QCheckBox *box = checkBox(Index);
    if (!box)
        return;
    box->setFocus();
    if (!mblnChkDragToggled)
        invert(box, false);
    mblnChkDragToggled = true;
}

void InstrumentLink::chkCmd_DragDrop(int Index) {
    QCheckBox *box = checkBox(Index);
    if (!box)
        return;
    invert(box, true);
    if (m_dialect != FrameLog::Dialect::LIN || Index != 137)
        return;
    // SecEn decides whether SecPos can be set at all.
    const bool on = box->checkState() == Qt::Checked;
    if (QLineEdit *t = m_fields.text(9137))
        t->setEnabled(on);
    if (QScrollBar *b = m_fields.bar(9137)) {
        b->setEnabled(on);
        if (!on)
            b->setValue(1024);
    }
}

bool InstrumentLink::eventFilter(QObject *watched, QEvent *event) {
    const QEvent::Type t = event->type();
    if (watched == m_form) {
        if (t != QEvent::DragEnter && t != QEvent::DragMove)
            return false;
        auto *e = static_cast<QDragMoveEvent *>(event);
        QObject *source = e->source() ? e->source() : utiLib().DragDrop()->DragDropCtrl();
        if (!source)
            return false;
        e->acceptProposedAction();
        Form_DragOver(source);
        return true;
    }
    auto *w = qobject_cast<QWidget *>(watched);
    if (!w || !kx::ControlDragDrop::handles(t))
        return false;
    if (w->property(kDragCheck).toBool()) {
        static const kx::ControlDragDrop check =
            kx::ControlDragDrop([](QWidget *) {}, [](QWidget *, QObject *) {}).takeHeldControl();
        const bool handled = check.handle(w, event);
        if (handled && (t == QEvent::DragEnter || t == QEvent::DragMove))
            chkCmd_DragOver(kx::ctrlIndex(w));
        else if (handled && t == QEvent::Drop)
            chkCmd_DragDrop(kx::ctrlIndex(w));
        return handled;
    }
    const QVariant draggable = w->property(kDragField);
    if (!draggable.isValid())
        return false;
    static const kx::ControlDragDrop field =
        kx::ControlDragDrop([](QWidget *target) { target->setFocus(); }, [](QWidget *, QObject *) {})
            .takeHeldControl();
    // The drag runs its own event loop.
    const QPointer<InstrumentLink> self(this);
    const bool handled = field.handle(w, event, draggable.toBool());
    // A mouse move that the handling takes is a drag of the field, which may
    // link it to a device anew.
    if (self && handled && t == QEvent::MouseMove)
        forgetReported(w);
    return handled;
}

} // namespace kxgui
