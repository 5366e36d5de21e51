#pragma once
// The I2C commander wired to a real I2C master whose pins drive the simulated
// driver chip, with the frames the chip saw and the master's log recorded.
#include "CommandLog.h"
#include "CommandLogTools.h"
#include "CommanderRig.h"
#include "CommanderTestSupport.h"
#include "RunHaltCtrl.h"
#include "Sim5180xChip.h"
#include "clsI2C.h"
#include "core/services/kxGlobals.h"
#include "frmM801Commands.h"
#include "kxCommandFields.h"
#include "kxControls.h"
#include "kxLineListModel.h"
#include "kxTestFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <memory>

namespace kx::test {

// Public: table cases prepare the fixture through it.
class M801Test : public KxTest, public CommanderAccess {
public:
    std::unique_ptr<clsI2C> master;
    std::unique_ptr<sim::Sim5180xChip> chip;
    std::unique_ptr<kxgui::frmM801Commands> window;
    QStringList log;  // the master's frame-log lines

    void SetUp() override {
        kxGlobals::SetAppPath(tempDir.path());
        useVirtualClock();
        master = std::make_unique<clsI2C>();
        master->Init();
        chip = std::make_unique<sim::Sim5180xChip>(sim::Sim5180xChip::ZEPH51804, 0, false);
        chip->attach(*master);
        QObject::connect(master.get(), qOverload<const QVariant &>(&clsI2C::logentry),
                         [this](const QVariant &line) { log << line.toString(); });
        makeWindow();
    }

    void TearDown() override {
        window.reset();
        chip.reset();
        master.reset();
    }

    void makeWindow() {
        window = std::make_unique<kxgui::frmM801Commands>();
        window->Init(master.get(), nullptr, nullptr, nullptr);
        window->show();
    }

    // A chip at another motor address or variant, in place of the first.
    void replaceChip(sim::Sim5180xChip::Variant v, int motorAddress, bool n1a) {
        chip = std::make_unique<sim::Sim5180xChip>(v, motorAddress, n1a);
        chip->attach(*master);
    }

    kxgui::frmM801Commands &win() const override { return *window; }
    QPushButton *button(int index) const { return ctl<QPushButton>("cmdM801", index); }
    void clickCommand(int index) { click(button(index)); }

    // The write frames the chip saw on the bus ("C0 8B FF FF 44 6E FF FF").
    QStringList busFrames() const { return i2cWriteFrames(chip->slave().trace()); }
    // ---- The command log ------------------------------------------------------------
    kxgui::CommandLogModel &logModel() const { return window->logModel(); }
    kxgui::CommandLogTools &logTools() const { return window->logTools(); }
    // Replaces the log and puts the cursor on line `cursor`, as the user would
    // by clicking it.
    void setLog(const QStringList &lines, int cursor = 0) {
        logModel().setLines(lines);
        if (cursor >= 0 && cursor < lines.size())
            logModel().selectLine(cursor);
        else
            logModel().setCursor(cursor);
        processEvents();
    }
    QAbstractButton *logButton(const char *name, int index = -1) const { return ctl<QAbstractButton>(name, index); }
    // The run control's three buttons: "cmdRun", "cmdPause", "cmdStop".
    QToolButton *runButton(const char *name) const {
        return ctl<RunHaltCtrl>("cmdCtrlRun")->findChild<QToolButton *>(QLatin1String(name));
    }

    QStringList logWithTag(const QString &tag) const {
        QStringList out;
        for (const QString &l : log)
            if (l.startsWith(tag))
                out << l;
        return out;
    }
};

} // namespace kx::test
