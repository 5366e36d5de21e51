#pragma once
// The serial-port panel as the serial-port object drives it; the panel's
// window (frmCOMPort) implements it.
#include <QVariant>
#include <QWidget>

namespace kx {
class kxSerialControl;
}

class ComPortPanel : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    virtual void Init() = 0;
    // Closes the port; a number other than 0 opens that port with the current selections.
    virtual void SelectPort(int port) = 0;
    virtual kx::kxSerialControl *Port() const = 0;
    virtual void Send(const QString &data) = 0;
    virtual void SetSignal(int signal, int value) = 0;

    // For a bus master whose pins are the signal boxes (the I2C master), which
    // must know whether its pin operations reached the lines:
    // the line a signal box switches or shows, as its caption names it
    // ("DTR"); empty for a box of no line.
    virtual QString lineOf(const QObject *box) const = 0;
    // Whether a box's change has not reached its line since the last call
    // (the driver refused it, or the device has no such line). A refused
    // change leaves the box as its line is, so the next one is made again.
    virtual bool takeLineRefusal() = 0;
    // Reads the input line a box shows now, and shows it; false when the
    // device did not tell it. True for a box of an output line or of none.
    virtual bool readLine(const QObject *box) = 0;
    // While set, a port that does not open (no device, in use, settings
    // refused) goes back to "None" without a message: a port a settings file
    // names, not a user's pick.
    void setQuietOpen(bool quiet) { m_quietOpen = quiet; }

signals:
    void CommEvent(int Port, qint16 &Ev, QVariant &Data);
    void UnloadRequest();
    // The user chose entry Port (0 None) of the port selector; raised after
    // the choice was applied, also when the port did not open.
    void PortChosen(int Port);
    // The port's device went: the port is closed, the selector shows "None"
    // and the user has been told.
    void DeviceLost(const QString &Description);

protected:
    bool m_quietOpen = false;
};

// A new panel (frmCOMPort).
ComPortPanel *createComPortPanel();
