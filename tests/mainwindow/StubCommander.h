#pragma once
// A chip commander that stands in for the real ones: it keeps what Init gave
// it, saves a default settings file on Unload, and can sit inside a transfer
// whose wait processes events, as a real command or replay does.
#include "clsSaveLoadSettings.h"
#include "kxClock.h"
#include "kxCommander.h"

#include <QLineEdit>
#include <QStringList>
#include <functional>

namespace kx::test {

class StubCommander : public kxgui::kxCommander {
public:
    StubCommander(const QString &formName, QStringList *journal) : m_journal(journal) {
        setObjectName(formName);
        auto *field = new QLineEdit(this);
        field->setObjectName(QStringLiteral("txtCmd"));
        field->setText(formName);
    }

    void Init(QObject *master, clsGPIBCore *core, colGPIBDevices *devices, QWidget *parent) override {
        this->master = master;
        this->core = core;
        this->devices = devices;
        if (parent)
            setParent(parent);
        ++inits;
    }

    void Unload() override {
        if (onUnload)
            onUnload();
        hide();
        emit UnloadRequest();
        clsSaveLoadSettings settings;
        settings.Init(this);
        settings.DefaultSaveForm();
        m_journal->append(objectName() + QStringLiteral(" saved"));
    }

    bool IsBusy() const override { return m_busy; }
    void StopPlayer() override { m_stopAsked = true; }

    // Waits like a transfer: until StopPlayer or the time-out.
    void runTransfer(int timeoutMs) {
        m_busy = true;
        m_stopAsked = false;
        kx::waitUntil([this] { return m_stopAsked; }, timeoutMs);
        // Touching the window after the wait is what a deleted window cannot survive.
        setWindowTitle(windowTitle());
        m_busy = false;
        m_journal->append(objectName() + QStringLiteral(" transfer ended"));
    }

    QObject *master = nullptr;
    clsGPIBCore *core = nullptr;
    colGPIBDevices *devices = nullptr;
    int inits = 0;
    std::function<void()> onUnload;

private:
    QStringList *m_journal;
    bool m_busy = false;
    bool m_stopAsked = false;
};

} // namespace kx::test
