#pragma once
// The run/halt control: one control with a run, a pause and a stop button, used
// by the bus-master panels' sequencers, the commanders, the sweeper and the log
// interpreter. Pressing an available button raises its numbered event (9 run,
// 10 pause or resume, 11 stop); a click that no available button takes (a button
// switched off, or the gaps) raises Click with the pointer position in the
// parent's coordinates, so a host that decides by position (thirds of the
// control's width) never acts twice on one click.
#include <QWidget>

class QToolButton;

class RunHaltCtrl : public QWidget {
    Q_OBJECT
public:
    enum Event { EventRun = 9, EventPause = 10, EventStop = 11 };

    explicit RunHaltCtrl(QWidget *parent = nullptr);
    ~RunHaltCtrl() override;

    // "On" makes a button available, "off" unavailable.
    void RunOn();
    void RunOff();
    void PauseOn();
    void PauseOff();
    void StopOn();
    void StopOff();

    bool RunEnabled() const;
    bool PauseEnabled() const;
    bool StopEnabled() const;

    QSize sizeHint() const override;

signals:
    void Run();
    void PauseResume();
    void Stop();
    // The same three events by number.
    void ControlEvent(int eventNumber);
    // A click that raised none of the numbered events.
    void Click(int x, int y);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QToolButton *m_run;
    QToolButton *m_pause;
    QToolButton *m_stop;
};
