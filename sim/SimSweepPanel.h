/*
 * Keeps plain public fields behind the SweepPanel interface, so a sweep needs no widgets beyond an
 * optional grid. Getters read the fields straight back, and the step and current setters write the
 * same entries those getters read, so the engine sees its own changes on the next read. Statuses,
 * progress, button states and pointer changes are appended instead, which lets a test check order
 * and repeats. None of the overrides empties these lists, so clear them between runs on one panel.
 */
#pragma once
// The sweeper window as the engine and the results table see it, for tests and
// benchmarks: boxes and marks the caller sets, and a record of what was shown.
#include "sweeper/SweepPanel.h"

#include <QStringList>
#include <QTableView>
#include <memory>

namespace kx::sim {

class SimSweepPanel : public SweepPanel {
public:
    QString start[2] = {QStringLiteral("0"), QStringLiteral("0")};
    QString step[2] = {QStringLiteral("1"), QStringLiteral("1")};
    QString finish[2] = {QStringLiteral("1"), QStringLiteral("1")};
    QString current[2];
    QString repeatList;
    QString delay = QStringLiteral("200");
    QString delayNextSweep = QStringLiteral("100");
    // IsChecked uses the Check value directly as the index, so this order must follow that enum.
    bool checks[4] = {true, true, false, false};  // SingleSweep, ClearBeforeStart, ReturnToZero, Forever
    bool options[3] = {false, false, false};
    bool currentLocked = false;

    QStringList statuses;           // every status text, "!" in front when highlighted
    QString startTime, finishTime, finishTimeLabel;
    QList<double> progress;
    QList<QList<bool>> runHalt;     // run, pause, stop
    int pointer = 0;
    QList<int> pointers;
    int formatsApplied = 0;
    QStringList generatorSelector, meterSelector;
    // Null until the caller puts a view here. The panel owns it, and Grid() lends out the raw
    // pointer.
    std::unique_ptr<QTableView> grid;

    QString StartText(int i) const override { return start[i]; }
    QString StepText(int i) const override { return step[i]; }
    QString FinishText(int i) const override { return finish[i]; }
    QString CurrentText(int i) const override { return current[i]; }
    void SetStepText(int i, const QString &t) override { step[i] = t; }
    void SetCurrentText(int i, const QString &t) override { current[i] = t; }
    void SetCurrentLocked(bool locked) override { currentLocked = locked; }
    QString RepeatValueList() const override { return repeatList; }
    QString DelayText() const override { return delay; }
    QString DelayNextSweepText() const override { return delayNextSweep; }
    bool IsChecked(Check box) const override { return checks[box]; }
    bool OptionChecked(enumSweeperOptions o) const override { return options[o]; }
    // A highlighted "Done" is stored as "!Done"; a plain one stays "Done".
    void SetStatus(const QString &text, bool highlight) override {
        statuses << (highlight ? QStringLiteral("!") : QString()) + text;
    }
    void SetStartTime(const QString &t) override { startTime = t; }
    void SetFinishTime(const QString &t) override { finishTime = t; }
    void SetFinishTimeLabel(const QString &t) override { finishTimeLabel = t; }
    void SetProgress(double v) override { progress << v; }
    void SetRunHaltButtons(bool run, bool pause, bool stop) override { runHalt << QList<bool>{run, pause, stop}; }
    int MousePointer() const override { return pointer; }
    // Keeps the latest shape for MousePointer() and the whole sequence in pointers, so a test can
    // see that a busy pointer was set and later restored.
    void SetMousePointer(int p) override {
        pointer = p;
        pointers << p;
    }
    void SetDeviceSelectors(const QStringList &generators, const QStringList &devices) override {
        generatorSelector = generators;
        meterSelector = devices;
    }
    QTableView *Grid() const override { return grid.get(); }
    void ApplyColumnFormats() override { ++formatsApplied; }
};

} // namespace kx::sim
