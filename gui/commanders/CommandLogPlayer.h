#pragma once
// The command-log player of both commanders: replays the log from its cursor,
// re-sending every frame line with the pause recorded before it, honouring
// wait lines, nested repeat blocks (counted or for ever) and breakpoints, one
// line at a time when stepping; the LIN commander also re-enters assigned
// identifiers from "Lid:" lines. It runs inside the run control's events on
// the user-interface thread; its waits let events run, so the user can pause,
// stop, edit the log or send commands while it plays. The walk over the log
// is the library's replay loop (kx::CommandReplay); the player is its script.
#include "CommandLog.h"
#include "kxCommandReplay.h"

#include <QPointer>
#include <QString>

class QCheckBox;
class RunHaltCtrl;
class clsStack;

namespace kxgui {

// One "Lid:" line's assigned identifier.
struct AssignedIdLine {
    qint32 id = 0;
    quint8 adr = 0;
    quint8 broad = 0;
    qint32 cmd = 0;
    qint32 romPtr = 0;
    QString description;
};

class CommandLogPlayer : public kx::CommandReplay {
    Q_OBJECT
public:
    // What the player needs of its window.
    class Host {
    public:
        virtual ~Host() = default;
        // Sends one logged frame through the window's bus master; the answer is
        // not used. The LIN window ignores bytesToReceive; recorded says the line
        // is the master's own record of the frame (see Parsed), which the I2C
        // window has no use for.
        virtual void sendLoggedFrame(const QString &frame, int bytesToReceive, const QString &description,
                                     bool recorded) = 0;
        // LIN: the master's periodic dummy frames, switched off for a wait line.
        virtual bool dummyFrames() const { return false; }
        virtual void setDummyFrames(bool) {}
        // LIN: a replayed "Lid:" line.
        virtual void addAssignedId(const AssignedIdLine &) {}
    };

    // A played line taken apart.
    struct Parsed {
        QString text;         // cut at its first apostrophe, trimmed
        qint32 pause = 0;     // field 2, 0 for the first line of a run
        qint16 bytesToReceive = 0;  // I2C: the leading number of field 4
        QString description;  // between the first and the second apostrophe
        // The frame field ends directly at the description's apostrophe, as the
        // LIN master writes every transmit line: the line is the master's record
        // of the bytes that went out, checksum included. A LabVIEW import and a
        // line typed without that mark hold the frame's data only.
        bool recorded = false;
    };

    CommandLogPlayer(CommandLogModel &log, Host &host, QObject *parent = nullptr);
    ~CommandLogPlayer() override;

    // The run control and the "Step" box; the control's events drive the player.
    void bind(RunHaltCtrl *control, QCheckBox *singleStep);

    // ---- The control's events (pause/resume is the replay's own) -------------------
    // Run: refused while a run is active.
    void runEvent() override;
    void stopEvent() override;

    void RunLog(bool resume);

    bool playing() const { return m_log.playing(); }
    // runState() is mintRunState: 1 running, 0 halted.
    // mvarRepeatStack: passes still to make per open block, innermost on top.
    clsStack &repeatStack() const;

    // ---- Pure rules ---------------------------------------------------------------
    // Lines the player plays: "T", "W", "B", "Repeat", "End Repeat", and for the
    // LIN commander "Lid".
    static bool isPlayable(CommanderDialect dialect, const QString &line);
    static Parsed parse(CommanderDialect dialect, const QString &line, bool firstLine);
    // The entry of a "Lid:" line (cut at its apostrophe) and its description.
    static AssignedIdLine parseLid(const QString &text, const QString &description);
    // The Repeat line that opens the block the End Repeat line at `endRepeat`
    // closes; -1 when there is none.
    int FindMatchingRepeat(int endRepeat) const;

signals:
    // A run began or ended (the window's busy state follows).
    void runningChanged(bool running);

private:
    void endRepeat(QString &lineText, const Parsed &p);
    // Waits ms, cut short when the run state drops to 0; false when the
    // player was deleted meanwhile (nothing of it may be used then).
    bool waitMs(qint32 ms);
    QString errorTitle() const;

    // The replay's script: the command log.
    void resumeRun() override { RunLog(true); }
    int cursor() const override { return m_log.cursor(); }
    void setCursor(int line) override { m_log.setCursor(line); }
    int endLine() const override { return m_log.count(); }
    QString lineAt(int i) const override { return m_log.lineAt(i); }
    bool isExecutable(const QString &line) const override { return isPlayable(m_log.dialect(), line); }
    // The walk goes on after a line the user clicked during the run.
    bool playsClickedLine() const override { return false; }
    bool singleStep() const override;
    bool pauseWhenIdle() const override { return true; }
    void beginRun(bool resume) override;
    void markLine(int at) override;
    Outcome playLine(QString &lineText, bool firstLine) override;
    Outcome malformedLine(kx::BusyPointer &pointer, int at) override;
    void unmarkLine(int executedLast) override;
    void reportError(kx::BusyPointer &pointer, const QString &text) override;
    QString errorText(const kx::Error &e) const override;
    void endRun(bool failed, int executedLast, const QString &line) override;

    CommandLogModel &m_log;
    Host &m_host;
    QPointer<QCheckBox> m_singleStep;
    clsStack *m_repeatStack;
};

} // namespace kxgui
