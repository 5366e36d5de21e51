#pragma once
// What the sweep engine and the results table read from and write to the
// sweeper window: its value boxes, check boxes and option marks, the status,
// time and progress displays, the run/halt buttons, the mouse pointer and the
// results grid. The window implements it; tests fake it.
#include "enumSweeperOptions.h"

#include <QString>
#include <QStringList>

class QTableView;

class SweepPanel {
public:
    virtual ~SweepPanel() = default;

    // The window's caption and name, the titles of its boxes.
    static QString Caption() { return QStringLiteral("kxLib - Sweeper"); }
    static QString FormName() { return QStringLiteral("frmSweeper"); }

    // The generator boxes; index 0 is the top cycle, 1 the inner cycle.
    virtual QString StartText(int index) const = 0;
    virtual QString StepText(int index) const = 0;
    virtual QString FinishText(int index) const = 0;
    virtual QString CurrentText(int index) const = 0;
    virtual void SetStepText(int index, const QString &text) = 0;
    virtual void SetCurrentText(int index, const QString &text) = 0;
    // Both current-value boxes: locked while a sweep runs, open during a pause.
    virtual void SetCurrentLocked(bool locked) = 0;

    virtual QString RepeatValueList() const = 0;    // txtRepeatValueList
    virtual QString DelayText() const = 0;          // txtDelay, the settle delay
    virtual QString DelayNextSweepText() const = 0; // txtDelayNextSweep, the gap between steps

    enum Check { SingleSweep, ClearBeforeStart, ReturnToZero, Forever };
    virtual bool IsChecked(Check box) const = 0;
    // The check mark of a record option (mnuOptions).
    virtual bool OptionChecked(enumSweeperOptions option) const = 0;

    // txtStatus: the text, red when highlighted, else the button face colour.
    virtual void SetStatus(const QString &text, bool highlight) = 0;
    virtual void SetStartTime(const QString &text) = 0;
    virtual void SetFinishTime(const QString &text) = 0;
    virtual void SetFinishTimeLabel(const QString &text) = 0;
    // ProgressBar1 from its minimum 0 to its maximum 1.
    virtual void SetProgress(double value) = 0;
    // cmdCtrlSweep's run, pause and stop buttons.
    virtual void SetRunHaltButtons(bool run, bool pause, bool stop) = 0;

    // The mouse pointer over the window: 0 default, 1 arrow, 11 hourglass,
    // 13 arrow with hourglass.
    virtual int MousePointer() const = 0;
    virtual void SetMousePointer(int pointer) = 0;

    // The generator selectors cmbSrc(0) and cmbSrc(1) get the generators, the
    // meter selector cmbY every device.
    virtual void SetDeviceSelectors(const QStringList &generators, const QStringList &devices) = 0;

    // dgrSweeper, or nullptr while there is none.
    virtual QTableView *Grid() const = 0;
    // Copies the stored display formats onto the grid's columns; called after
    // every requery of the results.
    virtual void ApplyColumnFormats() = 0;
};
