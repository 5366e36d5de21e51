#pragma once
// The box set-up window: open the box over USB HID by hand, read its status,
// select its channel, set its bus speeds. Its window is also the one that
// device-change notices are delivered to while it is hooked.
#include <QWidget>

class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

class frmSetRizIra : public QWidget {
    Q_OBJECT
public:
    explicit frmSetRizIra(QWidget *parent = nullptr);
    ~frmSetRizIra() override;

    // What the box object writes into the window.
    void setPortText(const QString &text);
    void setStatusText(int index, const QString &text);
    QString statusText(int index) const;

protected:
    // A close by the user only hides the window: the box object owns it and the
    // device-change hook stays on it.
    void closeEvent(QCloseEvent *event) override;

private:
    void onPortSelected();
    void onGetStatus();
    void onSelectChannel();
    void onSetSpeed(int index);
    void enableBoxFrames(bool on);

    QComboBox *m_port = nullptr;
    QGroupBox *m_frmStatus = nullptr;
    QGroupBox *m_frmChannel = nullptr;
    QGroupBox *m_frmSpeed = nullptr;
    QLineEdit *m_status[6] = {};
    QRadioButton *m_opt[2] = {};
    QLineEdit *m_linRate = nullptr;
    QLineEdit *m_i2cSpeed = nullptr;
    QList<QWidget *> m_boxControls;
    bool m_inPort = false;
};
