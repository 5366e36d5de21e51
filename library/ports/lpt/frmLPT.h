#pragma once
// The parallel port's panel: the three registers as rows of bit boxes with
// decimal and hexadecimal boxes, the port menu with its address boxes, the
// options, the inversion-mask editor and the status read-out timer. It never
// touches the port: every user action becomes a request to its owner, which
// calls back to show the result.
#include "kxControlDragDrop.h"
#include "kxHostWindow.h"
#include "ports/lpt/LptPanel.h"

#include <QList>
#include <QVariant>
#include <QWidget>
#include <memory>

class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenuBar;
class QPushButton;
class QTimer;
class clsSaveLoadSettings;

class frmLPT : public LptPanel, public kx::HostWindow {
    Q_OBJECT
public:
    explicit frmLPT(QWidget *parent = nullptr);
    ~frmLPT() override;

    // Operations of the owner.
    void InitPanel(bool Enabled, bool IsNT, bool DLPortUsed) override;
    void UpdateReg(int RegOffset, quint8 D7D0, bool InSync) override;
    void ShowAllRegisters(quint8 Data, quint8 Ctrl, quint8 Status);
    void GetPortAddress(qint16 Port, qint32 &Address) override;
    void ShowPort(qint16 Port, qint32 Address) override;
    QString PortCaption() const override;
    // Raises error 380 for a negative period, which the timer cannot take.
    void SetAutoReadOutPeriod(qint16 Period) override;
    void SetAutoReadOut(bool Enabled) override;
    void SetInversionMaskEnabled(bool Value) override;
    void SetDirectOutput(bool Value) override;
    void SetSuppressLog(bool Value) override;
    void SetSuppressEcho(bool Value) override;
    void SetDLPortUsed(bool Value) override;
    // Leaves the mask editor when it is on (the toggle's release handling runs).
    void UncheckMaskToggle() override;
    // The owner is about to release the panel: its controls are saved.
    void Unload() override;

    // Called by name from other subsystems on the window of one of its controls.
    void SetGeneratedValue(QObject *&targetControl, const QVariant &value) override;
    QVariant GenericMeterReadout(QObject *&sourceControl) override;
    void I2CCallback(QObject *&control, QVariant &signal, QVariant &direction, QVariant &value) override;
    // One line per enabled element: "===>" for the element Index, two blanks, its tooltip.
    static QString ToolTipList(const QList<QObject *> &Ctrls, int Index);

    // State the tests and the owner look at.
    int timerInterval() const;
    bool timerRunning() const;
    quint8 dataMask() const { return m_dataMask; }
    quint8 ctrlMask() const { return m_ctrlMask; }
    quint8 statusMask() const { return m_statusMask; }
    static const QColor &yellow();

    // Drag and drop: something dragged over the background goes to the
    // library-wide holder; over a bit or decimal box it gives that box the focus;
    // dropped on a bit box it toggles the box, which then acts as clicked.
    void DragOverPanel(QObject *source);
    void DragOverCtrl(QWidget *target);
    void DropOnCtrl(QWidget *target);

protected:
    void closeEvent(QCloseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();
    void setBoxes(const QList<QCheckBox *> &boxes, quint8 value);
    static quint8 boxesValue(const QList<QCheckBox *> &boxes);
    void paintBits(const QList<QCheckBox *> &boxes, quint8 mask);
    static bool isYellow(const QCheckBox *box);
    static void setYellow(QCheckBox *box, bool yellow);
    void sendRegister(int regOffset, bool strobe);
    void onBitClick(int regOffset, int index);
    void onDecimalEdit(int regOffset);
    void onStrobe();
    void onMaskToggle(bool down);
    void sendInversionMask(int regOffset);
    void onMaskDefault();
    void refreshRegisters();
    void onPortItem(int index);
    void onOption(int index, bool checkedNow);
    void onTimerTick();
    void setOptionChecks();
    void updateToolTips();
    void applyTimer();
    QList<QCheckBox *> &boxesOf(int regOffset);
    QLineEdit *addressBox(int port) const;
    bool isBitBox(const QObject *o) const;
    bool isDragBox(const QObject *o) const;

    QMenuBar *m_menu = nullptr;
    QGroupBox *m_frData = nullptr;
    QGroupBox *m_frCtrl = nullptr;
    QGroupBox *m_frStatus = nullptr;
    QList<QCheckBox *> m_chkD, m_chkC, m_chkS;
    QLineEdit *m_txtD = nullptr, *m_txtDhex = nullptr, *m_txtC = nullptr, *m_txtS = nullptr, *m_txtShex = nullptr;
    QCheckBox *m_chkOutOfSync = nullptr;
    QPushButton *m_cmdStrobe = nullptr;
    QCheckBox *m_chkSetInversionMask = nullptr;
    QPushButton *m_cmdInvMaskDefault = nullptr;
    QList<QLineEdit *> m_txtPortAdr;  // indexes 1 to 4 at positions 0 to 3
    QList<QAction *> m_mnuLPTs;
    QList<QAction *> m_mnuOptions;
    QAction *m_mnuAbout = nullptr;
    QAction *m_mnuGuide = nullptr;
    QTimer *m_tmrReadOut = nullptr;
    bool m_timerOn = false;

    quint8 m_dataMask = 0, m_ctrlMask = 0, m_statusMask = 0;
    bool m_busy = false;
    bool m_inOptions = false, m_inToggle = false, m_inStrobe = false;
    bool m_inBits[3] = {false, false, false};
    bool m_savedInvEnabled = false, m_savedAutoReadout = false;
    bool m_unloading = false;
    std::unique_ptr<clsSaveLoadSettings> m_settings;
    kx::ControlDragDrop m_dragDrop{[this](QWidget *target) { DragOverCtrl(target); },
                                   [this](QWidget *target, QObject *) { DropOnCtrl(target); }};
};
