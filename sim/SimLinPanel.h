#pragma once
// The LIN master's panel as the master sees it, for tests and benchmarks: no
// window of boxes, only a bare widget for geometry and the serial control, and a
// record of everything the master shows. Put in place with setLinPanelFactory
// before the master's Init; it stays the test's (release lets it be).
#include "buses/lin/LinMasterPanel.h"
#include "buses/lin/LinTiming.h"
#include "clsLIN.h"
#include "clsSaveLoadSettings.h"
#include "kxError.h"
#include "ports/serial/kxSerialControl.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>

namespace kx::sim {

class SimLinPanel : public LinMasterPanel {
public:
    // The target item checked when the master's Init asks for it (0: none).
    int checkedTarget = 1;

    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    kx::kxSerialControl comm{window.get()};
    LinPanelOwner *owner = nullptr;
    QPointer<clsSaveLoadSettings> settings;

    // What the master showed.
    QStringList logLines;  // tag padded to three characters, then the text
    QStringList plainLines;
    QStringList messages;
    QStringList patternsToSend, patternsReceived, sums;
    QList<int> targets;
    bool itemCom = true, itemUsb = false;
    bool serialControlsEnabled = true;
    bool sendChecksum = true;
    bool sendDummyFrames = true;
    int settingWrites = 0;  // showSetting calls, whatever the setting
    QString shown[int(LinSetting::UsbLinRate) + 1];
    QList<qint32> calibrations;
    int inits = 0, unloads = 0, releases = 0;

    // The user types into a box.
    void type(LinSetting setting, const QString &text) {
        shown[int(setting)] = text;
        if (owner)
            owner->settingEdited(setting, text);
    }
    void clickSendDummyFrames(bool on) {
        sendDummyFrames = on;
        if (owner)
            owner->sendDummyFramesClicked(on);
    }

    QWidget *widget() override { return window.get(); }
    void attach(LinPanelOwner *o) override {
        owner = o;
        QObject::disconnect(&comm, &kx::kxSerialControl::OnComm, window.get(), nullptr);
        if (!o)
            return;
        // The serial control's events go to the master as the window hands them on.
        QObject::connect(&comm, &kx::kxSerialControl::OnComm, window.get(), [this] {
            const int ev = comm.CommEvent();
            QByteArray data;
            if (ev == kx::comEvReceive) {
                try {
                    data = comm.Input().toByteArray();
                } catch (const kx::Error &) {
                    // Input the control cannot hand over is no event.
                    return;
                }
            }
            if (owner)
                owner->commEvent(comm.CommPort(), ev, data);
        });
    }
    void Init(clsLIN *Owner, bool) override {
        ++inits;
        if (owner)
            owner->dummyTimerFollowsSwitch();
        Owner->LinTarget(checkedTarget);
    }
    void Unload() override {
        ++unloads;
        if (owner)
            owner->panelUnloaded();
    }
    void release() override { ++releases; }
    clsSaveLoadSettings *objSaveLoad() const override { return settings; }
    void setObjSaveLoad(clsSaveLoadSettings *s) override { settings = s; }

    kx::kxSerialControl &MSComm() override { return comm; }
    int openPortShown = 0;  // showOpenPort calls
    void showOpenPort() override { ++openPortShown; }
    // Runs before each character goes out; may throw as a failing control does.
    std::function<void(quint8)> beforeWriteByte;
    void WriteByte(quint8 Data) override {
        if (beforeWriteByte)
            beforeWriteByte(Data);
        comm.Output(QByteArray(1, char(Data)));
    }
    void Calibrate(qint32 Loops) override {
        calibrations << Loops;
        if (owner)
            owner->timing().Calibrate(Loops);
    }

    void DisplayMsg(const QString &Text) override { messages << Text; }
    void setPatternToSend(const QString &t) override { patternsToSend << t; }
    void setPatternReceived(const QString &t) override { patternsReceived << t; }
    void showBoxAnswer(const QString &t) override { patternsReceived << t; }
    void setSumReceived(const QString &t) override { sums << t; }
    void LiNLogEntry(const QString &Tag, const QString &Text) override {
        logLines << Tag.leftJustified(3, QLatin1Char(' ')) + Text;
    }
    void addToLog(const QString &line) override { plainLines << line; }

    void SetTarget(qint32 Target) override {
        targets << Target;
        itemCom = Target == 1;
        itemUsb = Target == 3;
    }
    void showTargetItems(bool com, bool usb) override {
        itemCom = com;
        itemUsb = usb;
    }
    void setSerialControlsEnabled(bool enabled) override { serialControlsEnabled = enabled; }
    void checkSendChecksum() override { sendChecksum = true; }
    void showSetting(LinSetting setting, const QString &text) override {
        ++settingWrites;
        shown[int(setting)] = text;
    }
    void showSendDummyFrames(bool on) override { sendDummyFrames = on; }
};

} // namespace kx::sim
