#pragma once
// The LIN master of the tests: its panel keeps its settings in the test's
// temporary folder, its log events are collected, and it is gone before the
// next test.
#include "kxTestFixture.h"

#include "buses/lin/frmLIN.h"
#include "clsLIN.h"
#include "core/kxGlobals.h"
#include "kxClock.h"

#include <QStringList>
#include <memory>

class LinMasterTest : public kx::test::KxTest {
protected:
    std::unique_ptr<clsLIN> lin;
    QStringList events;

    void startMaster(bool loadSettings = false) {
        kxGlobals::SetAppPath(tempDir.path());  // the panel keeps its settings file there
        lin = std::make_unique<clsLIN>();
        QObject::connect(lin.get(), &clsLIN::LiNLogEntry, [this](const QVariant &v) { events << v.toString(); });
        lin->Init(nullptr, loadSettings);
    }
    void TearDown() override {
        lin.reset();
        processEvents();
    }
    frmLIN &panel() { return *static_cast<frmLIN *>(lin->F()); }
    // Lets events run for ms on the current clock.
    static void idle(int ms) { kx::waitUntil([] { return false; }, ms); }
};
