#pragma once
// Replays a master's command list: sends the frame of every transmit line with
// the gap its recording shows (the first line of a run at once), waits on wait
// lines, stops at breakpoints, after one line in single-step mode, at the end
// of the lines present when the run started, or on pause or stop from the
// panel's run/halt control. Waits read the clock in force and let events run.
// The walk over the lines is the shared replay loop (kx::CommandReplay); this
// class is its script over a panel's CommandListModel.
//
// How a master panel plugs in:
//   - implement SequencerMaster (usually the panel itself): replayFrame calls
//     the master's FrameTransferStr, recordWait raises the panel's log event
//     with the wait record, singleStep reads the "Step" box; the LIN panel also
//     answers sendChecksum ("Send Check Sum") and holdDummyFrames;
//   - own one CommandListSequencer over the panel's CommandListModel and call
//     attachControl(cmdCtrlRun): events 9, 10 and 11 then run, pause/resume and
//     stop, and the sequencer switches the control's buttons.
#include "FrameLog.h"
#include "kxCommandReplay.h"

#include <QPointer>
#include <QString>

class RunHaltCtrl;

namespace kx {

class CommandListModel;

// One recorded frame to send again.
struct ReplayFrame {
    QString frame;           // the hex-text frame as recorded
    int bytesToReceive = 0;  // I2C: bytes to read after the frame
    int checkSum = -2;       // LIN: -1 calculate, -2 omit (the recorded bytes as they stand)
    QString description;
};

class SequencerMaster {
public:
    virtual ~SequencerMaster() = default;
    // I2C: FrameTransferStr(frame, bytesToReceive, description).
    // LIN: FrameTransferStr(frame, frame time-out box, false, checkSum, description).
    // Transfer errors are the master's to report; the run goes on.
    virtual void replayFrame(const ReplayFrame &frame) = 0;
    // The record of an executed wait line (tag "W=:"), raised as the panel's
    // private log event so the master writes it and raises its public event.
    virtual void recordWait(const QString &tag, const QString &text) = 0;
    // The "Step" box: one executed line per run, no waiting on wait lines.
    virtual bool singleStep() const = 0;
    // LIN "Send Check Sum" box.
    virtual bool sendChecksum() const { return false; }
    // LIN: no dummy frame during a wait line (true at its start, false after).
    virtual void holdDummyFrames(bool hold) { Q_UNUSED(hold) }
};

class CommandListSequencer : public CommandReplay {
    Q_OBJECT
public:
    CommandListSequencer(CommandListModel *list, SequencerMaster *master, QObject *parent = nullptr);
    ~CommandListSequencer() override;

    // Connects the control's three events and drives its buttons.
    void attachControl(RunHaltCtrl *control) { bindControl(control); }

    // RunCommandList: replays from the current line.
    void runCommandList() { replay(false); }
    // The control's events (pause/resume is the replay's own).
    void runEvent() override;
    void stopEvent() override;

private:
    Outcome executeLine(const QString &rawLine, bool firstLine);
    bool waitMs(qint64 ms);
    void positionForNextRun(int executedLast);
    QString errorTitle() const;

    // The replay's script: the command list.
    void resumeRun() override { runCommandList(); }
    bool scriptGone() const override;
    int cursor() const override;
    void setCursor(int line) override;
    int endLine() const override;
    QString lineAt(int i) const override;
    bool isExecutable(const QString &line) const override { return FrameLog::isExecutable(line); }
    bool playsClickedLine() const override { return true; }
    bool singleStep() const override { return m_master->singleStep(); }
    void beginRun(bool resume) override;
    void markLine(int at) override;
    Outcome playLine(QString &line, bool firstLine) override;
    Outcome malformedLine(BusyPointer &pointer, int at) override;
    void unmarkLine(int executedLast) override;
    void reportError(BusyPointer &pointer, const QString &text) override;
    void endRun(bool failed, int executedLast, const QString &line) override;

    QPointer<CommandListModel> m_list;
    SequencerMaster *m_master;
    bool m_stopped = false;
};

} // namespace kx
