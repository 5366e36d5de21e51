#pragma once
// The log interpreter's window as its engine sees it, for tests and
// benchmarks: a step count the caller sets, and a record of what was shown.
#include "kxClock.h"
#include "w2tap/LogInterpretPanel.h"

#include <QList>
#include <QStringList>

namespace kx::sim {

class SimLogInterpretPanel : public LogInterpretPanel {
public:
    qint32 stepsToDo = 1;

    int currentLineShown = 0;      // ShowCurrentLine calls
    int rewrittenLinesShown = 0;   // ShowRewrittenLine calls
    QStringList statuses;
    QList<QList<bool>> runHalt;    // run, pause, stop
    QList<Pointer> pointers;
    int focusCount = 0;
    int eventTurns = 0;

    void ShowCurrentLine() override { ++currentLineShown; }
    void ShowRewrittenLine() override { ++rewrittenLinesShown; }
    void SetStatus(const QString &text) override {
        statuses << text;
        ProcessEvents();
    }
    qint32 GetStepsToDo() override { return stepsToDo; }
    void SetRunHaltButtons(bool run, bool pause, bool stop) override { runHalt << QList<bool>{run, pause, stop}; }
    void SetMousePointer(Pointer pointer) override { pointers << pointer; }
    void FocusList() override { ++focusCount; }
    void ProcessEvents() override {
        ++eventTurns;
        currentClock().waitForEvents(0);
    }
};

} // namespace kx::sim
