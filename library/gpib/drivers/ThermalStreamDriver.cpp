/*
 * Turns raw replies into temperature texts, keeps a minimum pause between commands, and reaches
 * the owning device's panel and log. A derived driver calls pause() before a command and
 * commandSent() after it. Both work on the time of the last command, so a command that is not
 * noted shortens the pause before the next one.
 */
#include "ThermalStreamDriver.h"

#include "clsDevice.h"
#include "core/services/GlobalLogEntry.h"
#include "core/runtime/UtiLib.h"
#include "core/services/kxGlobals.h"
#include "kxClock.h"
#include "kxCtrlProps.h"
#include "kxError.h"

#include <QRegularExpression>
#include <cmath>
#include <QWidget>

void ThermalStreamDriver::SetParentDevice(clsDevice *device) { m_parent = device; }

void ThermalStreamDriver::ReleaseParentDevice() { m_parent = nullptr; }

QString ThermalStreamDriver::withoutCr(const QString &reply) {
    return UtiLib::StrTran(reply, QStringLiteral("\r"), QString());
}

QString ThermalStreamDriver::TemperatureText(const QString &reply) {
    const QString text = withoutCr(reply);
    // Only the start is checked: an optional sign, then a digit or a decimal mark with a digit, so
    // "-.5" and ",5" pass while "ERR 5" gives "".
    static const QRegularExpression number(QStringLiteral("^\\s*[+-]?(\\d|[.,]\\d)"));
    if (!number.match(text).hasMatch())
        return QString();
    const double t = double(UtiLib::XValEng(text));
    if (!std::isfinite(t))
        return QString();
    // One decimal, halves away from zero, with a point whatever the locale.
    const double r = std::round(t * 10.0) / 10.0;
    // Negative zero equals 0.0, so -0.04 reads "0.0" and not "-0.0".
    return QString::number(r == 0.0 ? 0.0 : r, 'f', 1);
}

void ThermalStreamDriver::pause() {
    // Nothing has been sent yet, so there is nothing to wait for.
    if (!m_lastCommandNs)
        return;
    const qint64 due = *m_lastCommandNs + qint64(m_minPauseMs) * 1000000;
    kx::waitUntil([due] { return kx::currentClock().nowNs() >= due; }, m_minPauseMs);
}

void ThermalStreamDriver::commandSent() { m_lastCommandNs = kx::currentClock().nowNs(); }

void ThermalStreamDriver::showControl(const QString &text) {
    QWidget *panel = m_parent ? m_parent->Form() : nullptr;
    if (!panel)
        return;
    QObject *label = kxGlobals::GetCtrlByName(panel, QStringLiteral("lblTempControl"));
    if (!label)
        kx::Error::raise(kx::errNoSuchMember, QStringLiteral("lblTempControl"));
    kx::setCtrlProperty(label, QStringLiteral("Caption"), text);
}

void ThermalStreamDriver::log(const QString &text) {
    if (m_parent)
        m_parent->logentry(text);
    else
        GlobalLogEntry(text);
}
