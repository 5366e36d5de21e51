#pragma once
// A rack of devices on a GPIB core over the simulated bus, with a host that
// counts the rack's events; the log console is on so device lines can be read.
#include "QtPrinters.h"
#include "kxConsoleLines.h"
#include "kxTestFixture.h"

#include "SimGpibBus.h"
#include "clsGPIBCore.h"
#include "colGPIBDevices.h"
#include "core/windows/frmWinQuillCC.h"
#include "gpib/panel/frmDevice.h"
#include "kxControls.h"
#include "kxCtrlProps.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <functional>
#include <memory>

// The device's configured flag, for the tests of what clears it.
struct DeviceInternals {
    static bool configured(const clsDevice &d) { return d.m_configured; }
    static void configure(clsDevice &d) { d.m_configured = true; }
    static void runTP042AControl(clsDevice &d, QVariant &Value, qint16 &Polarity) { d.RunTP042AControl(Value, Polarity); }
    static float tp042aVoltage(clsDevice &d, float T, const QVariant &TableSelect) {
        return d.GetTP042AControlVoltage(T, TableSelect);
    }
};

namespace kx::test {

// Sinks every event of the rack and keeps what came.
struct RackHost : QObject {
    explicit RackHost(colGPIBDevices &rack) {
        connect(&rack, &colGPIBDevices::NewValue, this,
                [this](const QString &id, const QVariant &v) { events << "NewValue " + id + ' ' + v.toString(); });
        connect(&rack, &colGPIBDevices::DeviceListChanged, this, [this] { ++listChanged; });
        connect(&rack, qOverload<const QString &, bool>(&colGPIBDevices::SuppressLog), this,
                [this](const QString &id, bool on) { events << QStringLiteral("SuppressLog %1 %2").arg(id).arg(on); });
        connect(&rack, &colGPIBDevices::DeviceIsWaitingForKey, this, [this](const QString &id, bool on) {
            events << QStringLiteral("DeviceIsWaitingForKey %1 %2").arg(id).arg(on);
        });
        connect(&rack, &colGPIBDevices::OutOfRangeMessage, this,
                [this](const QString &id, const QString &r, enumRangeSeverity s) {
                    events << QStringLiteral("OutOfRangeMessage %1 %2 %3").arg(id, r).arg(int(s));
                });
        connect(&rack, &colGPIBDevices::BackInRangeMessage, this,
                [this](const QString &id, const QString &r, enumRangeSeverity s) {
                    events << QStringLiteral("BackInRangeMessage %1 %2 %3").arg(id, r).arg(int(s));
                });
        connect(&rack, &colGPIBDevices::ControlDropped, this, [this](const QString &id, QObject *&ctl) {
            events << QStringLiteral("ControlDropped %1 %2").arg(id, ctl ? ctl->objectName() : QStringLiteral("none"));
        });
    }
    QStringList events;
    int listChanged = 0;
};

// A way a device leaves the rack while something lets events run.
struct Leaving {
    const char *name;
    std::function<void(colGPIBDevices &)> act;
};

// Its panel closed by the user, removed by the host, or the whole rack emptied.
inline QList<Leaving> waysToLeave(const QString &id) {
    return {
        {"its panel closed", [id](colGPIBDevices &r) { r.Item(id)->Form()->close(); }},
        {"it is removed", [id](colGPIBDevices &r) { r.Remove(id); }},
        {"the rack emptied",
         [](colGPIBDevices &r) {
             while (r.Count() > 0)
                 r.Remove(1);
         }},
    };
}

class DeviceTest : public KxTest {
protected:
    void SetUp() override {
        logConsole().setLogEnabled(true);
        core.GPIBInit();
        rack.Init(&core);
        bus.clearCalls();
        clearLog();
    }
    void TearDown() override {
        logConsole().setLogEnabled(false);
        logConsole().unloadWindow();
        processEvents();
    }

    // Ends the objects whose deletion was left to the event loop.
    static void endDeferred() {
        // A device ends its panel the same way: two rounds.
        for (int i = 0; i < 2; ++i)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    static QStringList log() { return consoleLines(); }
    static void clearLog() { clearConsoleLines(); }

    clsDevice *add(const QString &id, enumMode mode = mod_Voltmeter, enumSupportedDevices type = dev_Generic,
                   enumUnits units = units_DC, qint16 adr = 5) {
        return rack.Add(&core, mode, id, adr, acc_Slow, QString(), type, units);
    }
    static frmDevice *panelOf(clsDevice *d) { return static_cast<frmDevice *>(d->Form()); }
    template <typename T = QObject>
    static T *ctl(clsDevice *d, const char *name, int index = -1) {
        QObject *o = index < 0 ? d->Form()->findChild<QObject *>(QLatin1String(name))
                               : kx::ctrlArrayElement(d->Form(), QLatin1String(name), index);
        return qobject_cast<T *>(o);
    }
    static QVariant prop(QObject *c, const char *name) { return kx::getCtrlProperty(c, QLatin1String(name)); }
    static QString caption(QObject *c) { return prop(c, "Caption").toString(); }
    static bool checked(QObject *c) { return prop(c, "Checked").toBool(); }
    static bool enabled(QObject *c) { return prop(c, "Enabled").toBool(); }
    static bool visible(QObject *c) { return prop(c, "Visible").toBool(); }
    static QAction *option(clsDevice *d, int i) { return ctl<QAction>(d, "mnuOptions", i); }

    sim::SimGpibBus bus;
    clsGPIBCore core;
    colGPIBDevices rack;
    RackHost host{rack};
};

} // namespace kx::test
