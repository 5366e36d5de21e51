#pragma once
// The serial-port panel: port and line-setting selectors, the nine connector
// lines as check boxes, the last byte sent and received, and the serial control.
#include "clsCOMport.h"
#include "kxControlDragDrop.h"
#include "kxHostWindow.h"
#include "ports/serial/ComPortPanel.h"

#include <QPointer>
#include <QVariant>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;

namespace kx {
class kxSerialControl;
}

class frmCOMPort : public ComPortPanel, public kx::HostWindow {
    Q_OBJECT
public:
    explicit frmCOMPort(QWidget *parent = nullptr);
    // Closes the port, ignoring failures.
    ~frmCOMPort() override;

    static constexpr const char *kCaption = "COM port control";

    void Init() override {}
    // Closes the port; a number other than 0 opens that port with the current
    // selections. Port in use (8005): message box, selector back to "None".
    void SelectPort(int port) override;
    // Applies "rate,P,d,s", byte input, a receive event per byte, DTR and RTS off.
    void SetPort(int rate, int parity, int dataBits, int stopBits);
    kx::kxSerialControl *Port() const override { return MSComm; }
    void Send(const QString &data) override;
    void SetSignal(int signal, int value) override;
    // 0 when the line at that pin is asserted, else 1 (the check-box convention).
    qint32 GetSignal(int pin) const;
    QString lineOf(const QObject *box) const override;
    bool takeLineRefusal() override;
    bool readLine(const QObject *box) override;

    // Device links and the I2C master's callback: accepted, without effect.
    void SetGeneratedValue(QObject *&targetControl, const QVariant &value) override;
    QVariant GenericMeterReadout(QObject *&sourceControl) override;
    void I2CCallback(QObject *&control, QVariant &signal, QVariant &direction, QVariant &value) override;

    // Drag and drop of a control from another window (the drag's source).
    // Over the background: handed to the library-wide holder and focused.
    void DragOverPanel(QObject *source);
    // Over a byte box or a signal check box: that box gets the focus.
    void DragOverCtrl(QWidget *target);
    // Dropped on a signal check box or byte box.
    void DropOnCtrl(QWidget *target);

    // The TxD break state the TxD box last switched.
    bool TxDBreak() const { return m_txdBreak; }
    QCheckBox *chkD(int index) const { return m_chkD[index]; }

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;

private:
    void buildControls();
    void panelLoad();
    void applyCurrentSettings();
    void onPortSelected();
    void onSettingSelected();
    void onSignalClicked(int index);
    // Shows an output line (TxD, DTR, RTS, by its box's index) as the control has it.
    void showOutputLine(int index);
    int boxIndex(const QObject *box) const;
    void onComm();
    // Shows the current level of CD, CTS or DSR (by its event code) in its box.
    void showInputLine(int commEvent);
    void onDeviceLost(const QString &description);
    void mirrorDecimal(QLineEdit *dec, QLineEdit *hex);
    void mirrorHex(QLineEdit *hex, QLineEdit *dec);
    void showSettingsError(const QString &description);
    bool isSignalBox(QObject *o) const;
    bool isByteBox(QObject *o) const;

    QComboBox *cmbPort = nullptr;
    QComboBox *cmbBaud = nullptr;
    QComboBox *cmbParity = nullptr;
    QComboBox *cmbDatabits = nullptr;
    QComboBox *cmbStopbits = nullptr;
    QCheckBox *m_chkD[9] = {};
    QLineEdit *txtTxD = nullptr;
    QLineEdit *txtTxDhex = nullptr;
    QLineEdit *txtRxD = nullptr;
    QLineEdit *txtRxDhex = nullptr;
    QGroupBox *frConnector = nullptr;
    QGroupBox *frSettings = nullptr;
    QListWidget *lstCmd = nullptr;
    kx::kxSerialControl *MSComm = nullptr;

    bool m_update = false;    // the panel writes its own controls
    // The port selector's entry the user picked, before a port that did not
    // open put it back on "None"; -1 until a pick begins a change.
    int m_portPicked = -1;
    bool m_txdBreak = false;
    bool m_lineRefused = false;   // a box's change did not reach its line
    bool m_showingLine = false;   // a box shows its line: no change of it
    kx::ControlDragDrop m_dragDrop{[this](QWidget *target) { DragOverCtrl(target); },
                                   [this](QWidget *target, QObject *) { DropOnCtrl(target); }};
};
