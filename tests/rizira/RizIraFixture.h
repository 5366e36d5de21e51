#pragma once
// A simulated box installed as the HID back end for each test, the log console
// switched on so log lines can be checked, and helpers for byte patterns.
#include "kxTestFixture.h"

#include "SimRizIraBox.h"
#include "SimVoradIradiriServer.h"
#include "clsRizIra.h"
#include "core/windows/frmWinQuillCC.h"
#include "kxLineListModel.h"
#include "ports/hid/UsbHid.h"
#include "ports/rizira/RizIraShared.h"
#include "ports/rizira/frmSetRizIra.h"

#include <QByteArray>
#include <initializer_list>
#include <memory>

namespace kx::test {

// The command part of a report padded with zeros to n bytes.
inline QByteArray padded(std::initializer_list<int> list, int n) {
    QByteArray b = bytes(list);
    b.append(QByteArray(n - b.size(), '\0'));
    return b;
}

class RizIraTest : public KxTest {
protected:
    std::unique_ptr<sim::SimRizIraBox> box = std::make_unique<sim::SimRizIraBox>();
    std::unique_ptr<clsRizIra> riz;
    QList<int> events;

    void SetUp() override {
        logConsole().setLogEnabled(true);
        if (auto *w = logConsole().window(false))
            w->lines().clear();
    }
    void TearDown() override {
        riz.reset();
        box.reset();
        sim::SimVoradIradiriServer::uninstall();
        logConsole().setLogEnabled(false);
    }

    // A box object of the test's own on the HID back end, its events recorded.
    clsRizIra &hidBox() {
        riz = std::make_unique<clsRizIra>();
        QObject::connect(riz.get(), &clsRizIra::eventRizIra, riz.get(),
                         [this](eRizIraEvents e) { events.append(int(e)); });
        riz->InitHID();
        box->clearRecords();
        return *riz;
    }

    QStringList logLines() const {
        auto *w = logConsole().window(false);
        return w ? w->lines().lines() : QStringList();
    }
    // The console keeps lines without their outer blanks.
    bool logged(const QString &line) const { return logLines().contains(line.trimmed()); }

    // Command parts (report byte 0 dropped) of every report written since the last clear.
    QList<QByteArray> commands() const {
        QList<QByteArray> out;
        for (const QByteArray &r : box->written())
            out.append(r.mid(1));
        return out;
    }
};

// The box's set-up window shown at "None", the box present but not open.
class RizIraSetupWindowTest : public RizIraTest {
protected:
    frmSetRizIra *form = nullptr;
    void SetUp() override {
        RizIraTest::SetUp();
        hidBox();
        form = riz->setupForm();
        ASSERT_NE(form, nullptr);
        riz->Show();
        UsbHid::CloseHidHandles();   // the window starts at "None"
        box->clearRecords();
    }
};

} // namespace kx::test
