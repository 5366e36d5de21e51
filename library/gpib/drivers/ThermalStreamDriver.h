#pragma once
// What the two thermal stream drivers share: the rack device that owns them
// (whose panel shows the sensor in control and whose log takes protocol
// trouble), the pause an instrument needs between two commands, and the
// text of a reply. A device of either type reads the temperature and sends
// set points through it.
#include "gpib/drivers/InstrumentDriver.h"

#include <QPointer>
#include <QString>
#include <optional>

class clsDevice;

class ThermalStreamDriver : public InstrumentDriver {
public:
    void SetParentDevice(clsDevice *device);
    void ReleaseParentDevice();

    // The reply without CR as a temperature with one decimal; "" when the reply
    // holds no number (no reply at all, in deferred mode too), so that a
    // missing reading never passes for a temperature.
    static QString TemperatureText(const QString &reply);

protected:
    // A reply with its CRs taken out.
    static QString withoutCr(const QString &reply);
    explicit ThermalStreamDriver(int minPauseMs) : m_minPauseMs(minPauseMs) {}
    ~ThermalStreamDriver() override = default;

    // Waits, letting events run, until the minimum pause since the last command
    // has passed; bounded by that pause.
    void pause();
    // Notes the time of a command just sent.
    void commandSent();
    // The label that shows the sensor in control, by name on the parent's
    // panel; error 438 when the panel has none. No parent or panel: nothing.
    void showControl(const QString &text);
    // A line for the parent device's log (the library log without a parent).
    void log(const QString &text);

private:
    QPointer<clsDevice> m_parent;
    int m_minPauseMs;
    std::optional<qint64> m_lastCommandNs;
};
