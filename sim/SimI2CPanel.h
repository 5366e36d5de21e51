#pragma once
// The I2C master's window as the master sees it, for tests and benchmarks: a
// bare widget that records what the master shows, hands out the box speed the
// caller sets, and lets the caller raise the window's requests. Put it in place
// with kx::i2c::setPanelMaker; the master owns it as it owns its real window.
#include "buses/i2c/I2CPanel.h"
#include "clsI2C.h"

#include <QList>
#include <QPair>
#include <QStringList>
#include <array>

namespace kx::sim {

class SimI2CPanel : public I2CPanel {
public:
    // The owner's calls that end or save the window, in order; kept outside the
    // panel so they can be read after the owner deleted it.
    explicit SimI2CPanel(QStringList *lifeCalls = nullptr) : m_lifeCalls(lifeCalls) {}

    clsI2C *owner = nullptr;
    bool loadSettings = false;
    // Target-menu marks; Init selects the first marked entry above 0, as the window does.
    std::array<bool, 4> marks{false, true, false, false};
    QString speed = QStringLiteral("10000");

    QStringList lines;              // frame-log lines, the direction cut or filled to three characters
    QString settings[3];
    bool logFrameOnly = false;
    QList<QPair<int, int>> levels;  // signal, value, as shown
    std::array<QVariant, 4> options;
    std::array<QObject *, 5> pinTargets{};  // 1..4 as last shown
    QList<int> targets;             // every target shown
    bool busControlsEnabled = true;
    bool comSettingsShown = true;
    QList<int> comPorts;            // every open port shown (0 none)
    int chosenPort = 0;             // the port the panel names as the user's
    QStringList sent, received;
    QStringList listeners;

    void Init(clsI2C *Owner, bool LoadSettings) override {
        owner = Owner;
        loadSettings = LoadSettings;
        int first = 0;
        for (int i = 1; i < 4 && !first; ++i)
            first = marks[size_t(i)] ? i : 0;
        owner->I2Ctarget(first);
    }
    void Destroy() override {
        owner = nullptr;
        record(QStringLiteral("Destroy"));
    }
    void unload() override { record(QStringLiteral("unload")); }
    void saveSettings() override { record(QStringLiteral("saveSettings")); }

    void logentry(const QString &Direction = QString(), const QString &Description = QString()) override {
        lines << Direction.leftJustified(3, QLatin1Char(' '), true) + Description;
    }
    void Settings(int Index, const QVariant &Value) override {
        if (Index >= 0 && Index <= 2)
            settings[Index] = Value.toString();
    }
    void setLogFrameOnlyBox(bool on) override { logFrameOnly = on; }
    void DisplayI2CValue(int signal, int value) override { levels << qMakePair(signal, value); }
    void DisplayOptions(const std::array<QVariant, 4> &o) override {
        options = o;
        for (size_t i = 0; i < 4; ++i)
            marks[i] = o[i].isValid() && o[i].toBool();
    }
    void setTargetMenuChecked(int index, bool on) override { marks[size_t(index)] = on; }
    void SetTargetControlI2C(QObject *Ctrl, int signal) override {
        if (signal >= 1 && signal <= 4)
            pinTargets[size_t(signal)] = Ctrl;
    }
    void ShowTarget(int target) override { targets << target; }
    void ShowListener(const QString &name) override { listeners << name; }
    void setBusControlsEnabled(bool on) override { busControlsEnabled = on; }
    void showComSettings(bool on) override { comSettingsShown = on; }
    void showComPort(int port) override { comPorts << port; }
    int chosenComPort() const override { return chosenPort; }
    void chooseComPort(int port) override { chosenPort = port; }
    void showPatternToSend(const QString &text) override { sent << text; }
    void showPatternReceived(const QString &text) override { received << text; }
    QString speedText() const override { return speed; }

private:
    void record(const QString &call) {
        if (m_lifeCalls)
            *m_lifeCalls << call;
    }
    QStringList *m_lifeCalls;
};

} // namespace kx::sim
