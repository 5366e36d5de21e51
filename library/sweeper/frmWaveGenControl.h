#pragma once
// The window of the pattern sender: the four channels with their patterns and
// target lines, the send button, the time window and the position.
#include "clsLPT.h"
#include "clsWaveGen.h"

#include <QPointer>
#include <QWidget>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;
class hTimerCls;

class frmWaveGenControl : public QWidget {
    Q_OBJECT
public:
    static constexpr int kChannels = 4;
    static constexpr int kLastPosition = 46;

    explicit frmWaveGenControl(QWidget *parent = nullptr);
    ~frmWaveGenControl() override;

    // The window of a facade (nullptr before its Init).
    static frmWaveGenControl *of(const clsWaveGen &owner) {
        return qobject_cast<frmWaveGenControl *>(owner.mvarfrmWaveGen.data());
    }

    void setLPT(clsLPT *lpt) { m_lpt = lpt; }
    // The load step, once, before the window is first shown.
    void Load();
    bool isLoaded() const { return m_loaded; }
    // Unloads by code: stops sending and deletes the window later.
    void Unload();

    static qint16 BitIndex(enumLPTSignals Signal);
    static qint16 RegIndex(enumLPTSignals Signal);
    // Up to eight signals of one register set at once (value 0 low, else high)
    // by one read-modify-write; signals of two registers raise error 5.
    void SetSignal(enumLPTSignals Signal1, int Value1,
                   enumLPTSignals Signal2 = sig_NoSignal, int Value2 = 0,
                   enumLPTSignals Signal3 = sig_NoSignal, int Value3 = 0,
                   enumLPTSignals Signal4 = sig_NoSignal, int Value4 = 0,
                   enumLPTSignals Signal5 = sig_NoSignal, int Value5 = 0,
                   enumLPTSignals Signal6 = sig_NoSignal, int Value6 = 0,
                   enumLPTSignals Signal7 = sig_NoSignal, int Value7 = 0,
                   enumLPTSignals Signal8 = sig_NoSignal, int Value8 = 0);

    void cmdSend_Click();
    void tmrClock_Timer();
    bool PatternRunning() const { return m_patternRunning; }
    int position() const;
    // The step timer; it lives as long as the window.
    hTimerCls &tmrClock() const { return *m_tmrClock; }

signals:
    void UnloadRequest();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void build();
    void applyTimeWindow();
    void onTimeWindowChange();
    void onCounterChange();
    void onStartingPatternChange();
    void setPosition(int p);
    void stopSending();
    void outputStep(int p);
    // Sets the masked lines of one register to bits by a read-modify-write.
    void writeBits(enumLPTRegOffset reg, quint8 mask, quint8 bits);
    enumLPTSignals channelSignal(int channel) const;
    clsLPT &lpt() const;

    QPointer<clsLPT> m_lpt;
    std::unique_ptr<hTimerCls> m_tmrClock;
    bool m_loaded = false;
    bool m_unloading = false;
    bool m_patternRunning = false;
    bool m_inCounterChange = false;
    bool m_inStartChange = false;

    QPushButton *m_cmdSend = nullptr;
    QLineEdit *m_txtTimeWindow = nullptr;
    QLineEdit *m_txtChanel[kChannels] = {};
    QLabel *m_lblChanel[kChannels] = {};
    QComboBox *m_cmbLPTSignal[kChannels] = {};
    QScrollBar *m_scrlCounter = nullptr;
    QLineEdit *m_txtStartingPattern = nullptr;
};
