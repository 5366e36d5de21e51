#pragma once
// What the log interpreter's engine shows on its window: the current line, a
// line it rewrote, the status line, the run/halt buttons and the mouse pointer;
// and what it asks of it: the step count chosen there, the focus on the list
// and a turn of the event loop between steps. The window implements it; tests
// fake it (sim/SimLogInterpretPanel.h).
#include <QString>

class LogInterpretPanel {
public:
    virtual ~LogInterpretPanel() = default;

    enum Pointer { DefaultPointer, ArrowHourglass, Hourglass };

    // The current line moved: show it in the list, the pointer box and the scroll bar.
    virtual void ShowCurrentLine() = 0;
    // The engine rewrote a line of the log (a repeat count): redraw the rows
    // shown and mark the log as changed.
    virtual void ShowRewrittenLine() = 0;
    // The status line; pending events run after the text is shown.
    virtual void SetStatus(const QString &text) = 0;
    // The number of steps chosen in the window (cmbSteps).
    virtual qint32 GetStepsToDo() = 0;
    // The run/halt control's run, pause and stop buttons.
    virtual void SetRunHaltButtons(bool run, bool pause, bool stop) = 0;
    virtual void SetMousePointer(Pointer pointer) = 0;
    virtual void FocusList() = 0;
    // Pending events run here between steps: clicks, keys and timers act on a running log.
    virtual void ProcessEvents() = 0;
};
