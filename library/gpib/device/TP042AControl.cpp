// The TP042A-2 control of a device: the unit's characteristic, the settling
// watch, and the device's links to the generator and the meter that drive it.
#include "TP042AControl.h"

#include "clsDevice.h"
#include "clsGPIBCore.h"
#include "colGPIBDevices.h"
#include "core/runtime/UtiLib.h"
#include "core/services/kxGlobals.h"
#include "core/runtime/kxVariant.h"
#include "gpib/drivers/InstrumentValues.h"
#include "kxClock.h"
#include "kxCtrlProps.h"
#include "kxError.h"
#include "kxPrompter.h"

#include <QComboBox>
#include <cmath>
#include <optional>

namespace kx::tp042a {

namespace {

float point(Table table, int index) {
    return table == Table::Low ? kLowTable[size_t(index - kLowFirstIndex)]
                               : kHighTable[size_t(index - kHighFirstIndex)];
}

} // namespace

float controlVoltage(float T, Table &selection, const QVariant &TableSelect) {
    // The segment's lower index: the temperature truncated, then divided by 5
    // toward zero, so a negative T off the grid takes the segment above it.
    int i1 = 0;
    Table table = Table::High;
    if (T < -60) {
        i1 = kLowFirstIndex;
        table = Table::Low;
    } else if (T < 40) {
        i1 = int(std::trunc(T)) / 5;
        table = Table::Low;
    } else if (T < 50) {
        i1 = int(std::trunc(T)) / 5;
        bool ok = false;
        const double s = TableSelect.isValid() && !kx::isNullValue(TableSelect) ? TableSelect.toDouble(&ok) : -1;
        if (ok && s == 0)
            selection = Table::High;
        else if (ok && s == 1)
            selection = Table::Low;
        table = selection == Table::Low ? Table::Low : Table::High;
    } else if (T < 150) {
        i1 = int(std::trunc(T)) / 5;
    } else {
        // 150 and above, and a temperature that is no number.
        i1 = 29;
    }
    const float x1 = float(5 * i1), x2 = float(5 * (i1 + 1));
    const float y1 = point(table, i1), y2 = point(table, i1 + 1);
    const float k = (y1 - y2) / (x1 - x2);
    const float b = y1 - x1 * k;
    return k * T + b;
}

Settling watchSupplyCurrent(const std::function<QVariant()> &read) {
    Clock &clock = currentClock();
    const double start = clock.nowMs();
    Settling s;
    // A failed reading (Empty) is no current: it neither crosses nor settles.
    s.lastCurrent = read();
    std::optional<double> previous;
    if (s.lastCurrent.isValid())
        previous = kx::toNumber(s.lastCurrent);
    // The band is a size: a negative current (reversed polarity) has the same one.
    s.band = float(std::fabs(previous.value_or(0)) / 10);
    int direction = 0;
    do {
        UtiLib::WAITMS(kReadEveryMs);
        const QVariant reading = read();
        if (!reading.isValid())
            continue;
        const double current = kx::toNumber(reading);
        if (!previous) {
            previous = current;
            s.lastCurrent = reading;
            s.band = float(std::fabs(current) / 10);
            continue;
        }
        if (direction == 0)
            direction = current == *previous ? 0 : (current > *previous ? 1 : -1);
        if ((current - *previous) * direction > double(s.band)) {
            ++s.crossings;
            direction = -direction;
        }
        previous = current;
        s.lastCurrent = reading;
        s.band = float(std::fabs(current) / 10);
    } while (!(currentClock().nowMs() > start + double(kSettleTimeoutMs)) && s.crossings < 2);
    s.settled = s.crossings >= 2;
    return s;
}

} // namespace kx::tp042a

namespace {

const QString kTitle = QStringLiteral("TP042A-2 Control");
const QString kMeterTip = QStringLiteral("Control unit current sensing");
const QString kNoMeterTip = QStringLiteral("WARNING! No current sensor linked, control feedback not available");

QComboBox *linkList(QWidget *panel, const char *name) {
    return panel ? qobject_cast<QComboBox *>(kxGlobals::GetCtrlByName(panel, QLatin1String(name))) : nullptr;
}

} // namespace

void clsDevice::RefreshTP042ALinks() {
    QComboBox *generators = linkList(Form(), "cmbTP042AVgen");
    QComboBox *meters = linkList(Form(), "cmbTP042AAmeter");
    if (!generators || !meters)
        return;
    const QString generator = generators->currentIndex() >= 0 ? generators->currentText() : QString();
    const QString meter = meters->currentIndex() >= 0 ? meters->currentText() : QString();
    generators->clear();
    meters->clear();
    meters->setToolTip(kMeterTip);
    if (!m_rack)
        return;
    for (const clsDevice *d : m_rack->NewEnum()) {
        if (d->mode() == mod_GeneratorV)
            generators->addItem(d->DeviceId());
        if (d->mode() < _mod_GeneratorsOffset)
            meters->addItem(d->DeviceId());
    }
    // The remembered ids are chosen again; a list that gains its first entry
    // would select it by itself, but only a chosen entry is a link.
    generators->setCurrentIndex(generator.isEmpty() ? -1 : generators->findText(generator));
    meters->setCurrentIndex(meter.isEmpty() ? -1 : meters->findText(meter));
}

float clsDevice::GetTP042AControlVoltage(float T, const QVariant &TableSelect) {
    return kx::tp042a::controlVoltage(T, m_tp042aTable, TableSelect);
}

bool clsDevice::CheckTP042ASupplyCurrent(clsDevice *Meter) {
    const QPointer<clsDevice> meter(Meter);
    const QPointer<clsDevice> self(this);
    const kx::tp042a::Settling s = kx::tp042a::watchSupplyCurrent([this, &meter, &self] {
        // The meter may leave the rack while the wait lets events run; a device
        // out of the rack is ended later and must not be read meanwhile.
        if (!self || !meter || !m_rack || !m_rack->NewEnum().contains(meter.data()))
            kx::Error::raise(kx::errObjectNotSet, QStringLiteral("CheckTP042ASupplyCurrent"));
        return meter->ReadValue(true);
    });
    if (self && m_core)
        m_core->logentry(QStringLiteral("Generator ") + m_deviceId + QStringLiteral(": 10% supply current difference = ")
                         + UtiLib::XToCInvariant(s.band) + QStringLiteral(" crossed ") + QString::number(s.crossings)
                         + QStringLiteral("-times; last current read ") + UtiLib::XToCInvariant(s.lastCurrent));
    return s.settled;
}

void clsDevice::RunTP042AControl(QVariant &Value, qint16 &Polarity) {
    const QPointer<clsDevice> self(this);
    try {
        QComboBox *generators = linkList(Form(), "cmbTP042AVgen");
        if (!generators || generators->currentIndex() < 0) {
            kx::prompter().msgBox(QStringLiteral("ERROR: No voltage generator linked\r\nCannot set temperature"),
                                  kx::vbOKOnly | kx::vbCritical, kTitle);
            Value = LastValue();
            return;
        }
        // A set point given as text is read as every generator reads it: "," a
        // decimal mark, engineering notation.
        double t = kx::instrument::engNumber(Value).toDouble();
        if (t > 160)
            Value = t = 160;
        else if (t < -60)
            Value = t = -60;
        float v = GetTP042AControlVoltage(float(t), Polarity);
        QObject *polarityBox = kxGlobals::GetCtrlByName(Form(), QStringLiteral("chkTP042Apolarity"));
        if (polarityBox && kx::toNumber(kx::getCtrlProperty(polarityBox, QStringLiteral("Value"))) == 1)
            v = -v;
        // A missing id is this control's error, told in its own box only.
        const QString generatorId = generators->currentText();
        clsDevice *generator = m_rack && m_rack->Exists(generatorId) ? m_rack->Item(generatorId) : nullptr;
        if (!generator)
            kx::Error::raise(kx::errObjectNotSet, QStringLiteral("RunTP042AControl"));
        generator->SetGeneratedValue(v, 0, false, false, false);
        if (!self)
            return;
        QComboBox *meters = linkList(Form(), "cmbTP042AAmeter");
        if (!meters || meters->currentIndex() < 0) {
            if (meters && meters->toolTip() != kNoMeterTip) {
                kx::prompter().msgBox(QStringLiteral("WARNING: No current sensor linked\r\nControl feedback not available"),
                                      kx::vbOKOnly | kx::vbExclamation, kTitle);
                meters->setToolTip(kNoMeterTip);
            }
            return;
        }
        const QString meterId = meters->currentText();
        clsDevice *meter = m_rack && m_rack->Exists(meterId) ? m_rack->Item(meterId) : nullptr;
        if (!meter)
            kx::Error::raise(kx::errObjectNotSet, QStringLiteral("RunTP042AControl"));
        const bool settled = CheckTP042ASupplyCurrent(meter);
        if (!self)
            return;
        if (!settled) {
            kx::prompter().msgBox(QStringLiteral("ERROR: Cannot reach temperature\r\nTime out"),
                                  kx::vbOKOnly | kx::vbCritical, kTitle);
            Value = LastValue();
        }
    } catch (const kx::Error &e) {
        kx::prompter().msgBox(QStringLiteral("ERROR: ") + QString::number(e.number()) + QStringLiteral("\r\n")
                                  + e.description(),
                              kx::vbOKOnly | kx::vbCritical, kTitle);
        // Whether the unit got there is unknown: the set point stays as it was.
        if (self)
            Value = LastValue();
    }
}
