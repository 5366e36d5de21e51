/*
 * Turns check box changes into line drives on the slave and reads the resulting bus levels back
 * into the sense boxes. Slot 0 of the box array stays null, so that array positions equal the
 * control indexes and, for 1 and 2, the slave's Line values.
 */
#include "SimI2CPinWindow.h"

#include "SimI2CSlave.h"
#include "kxControls.h"

#include <QCheckBox>
#include <QVBoxLayout>

namespace kx::sim {

SimI2CPinWindow::SimI2CPinWindow(SimI2CSlave &slave, QWidget *parent) : QWidget(parent), m_slave(slave) {
    kx::markForm(this, QStringLiteral("frmPins"));
    setWindowTitle(QStringLiteral("Pins"));
    auto *layout = new QVBoxLayout(this);
    static const char *captions[] = {"", "SDA out", "SCL out", "SDA in", "SCL in"};
    for (int i = 1; i <= 4; ++i) {
        m_pins[i] = new QCheckBox(QString::fromLatin1(captions[i]), this);
        m_pins[i]->setObjectName(QStringLiteral("chkPin"));
        kx::setCtrlIndex(m_pins[i], i);
        // Set before the handlers below are connected, so starting high drives nothing on the
        // slave.
        m_pins[i]->setChecked(true);
        layout->addWidget(m_pins[i]);
    }
    for (int line = 1; line <= 2; ++line) {
        connect(m_pins[line], &QCheckBox::stateChanged, this, [this, line](int state) {
            if (m_refreshing)
                return;
            // Only Unchecked pulls the line low.
            m_slave.masterDrive(line, state == Qt::Unchecked ? 0 : 1);
            refreshSense();
        });
    }
    refreshSense();
}

void SimI2CPinWindow::refreshSense() {
    m_refreshing = true;
    // level() settles the bus first, so a stretch that has run out is noticed here too.
    m_pins[3]->setChecked(m_slave.level(SimI2CSlave::SDA) != 0);
    m_pins[4]->setChecked(m_slave.level(SimI2CSlave::SCL) != 0);
    m_refreshing = false;
}

void SimI2CPinWindow::I2CCallback(QObject *&control, QVariant &signal, QVariant &direction, QVariant &value) {
    // A null control is recorded with an empty name, the first box as "chkPin(1)".
    m_calls.append({control ? control->objectName() + QStringLiteral("(%1)").arg(kx::ctrlIndex(control)) : QString(),
                    signal.toInt(), direction.toInt(), value.toInt()});
    refreshSense();
}

} // namespace kx::sim
