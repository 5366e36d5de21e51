#pragma once
// A window of pin check boxes wired to a simulated I2C slave, as a host window
// whose controls serve as the I2C master's pin targets: "chkPin"(1) drives SDA,
// (2) drives SCL, (3) senses SDA, (4) senses SCL (checked = high). The sense
// boxes follow the bus after every drive change and whenever the master calls
// I2CCallback, which the window records.
#include "kxHostWindow.h"

#include <QList>
#include <QString>
#include <QWidget>

class QCheckBox;

namespace kx::sim {

class SimI2CSlave;

class SimI2CPinWindow : public QWidget, public kx::HostWindow {
    Q_OBJECT
public:
    struct Call {
        QString control;
        int signal, direction, value;
    };

    SimI2CPinWindow(SimI2CSlave &slave, QWidget *parent = nullptr);

    QCheckBox *pin(int index) const { return m_pins[index]; }
    const QList<Call> &calls() const { return m_calls; }

    void I2CCallback(QObject *&control, QVariant &signal, QVariant &direction, QVariant &value) override;

private:
    void refreshSense();

    SimI2CSlave &m_slave;
    QCheckBox *m_pins[5] = {};
    bool m_refreshing = false;
    QList<Call> m_calls;
};

} // namespace kx::sim
