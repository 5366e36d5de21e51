#pragma once
// Either commander on a simulated bus, for tests that press its commands and
// look at what went out: the I2C commander with a real I2C master driving the
// simulated chip's pins (on the virtual clock), the LIN commander with a real
// LIN master handing its frames to the simulated interface box.
#include "CommanderTestSupport.h"
#include "M801LinFrames.h"
#include "Sim5180xChip.h"
#include "SimRizIraBox.h"
#include "buses/lin/frmLIN.h"
#include "clsI2C.h"
#include "clsLIN.h"
#include "colM801AssignedIds.h"
#include "frmM801Commands.h"
#include "frmM801LiNCommands.h"
#include "kxTestFixture.h"

#include <QApplication>
#include <QByteArray>
#include <QList>
#include <QStringList>
#include <memory>

namespace kx::test {

// The write frames in an I2C slave's trace ("C0 8B FF FF 44 6E FF FF"): the
// address byte and the bytes written after it, from start to start or stop.
inline QStringList i2cWriteFrames(const QStringList &trace) {
    QStringList frames, current;
    bool writing = false;
    for (const QString &t : trace) {
        if (t == "S" || t == "P") {
            if (writing && !current.isEmpty())
                frames << current.join(' ');
            current.clear();
            writing = false;
        } else if (t.startsWith("A:")) {
            const QString b = t.mid(2, 2);
            writing = (b.toInt(nullptr, 16) & 1) == 0;
            current << b;
        } else if (t.startsWith("W:") && writing) {
            current << t.mid(2, 2);
        }
    }
    return frames;
}

// The LIN frames a master handed to the interface box ("3C 80 8A FB 05 FF FF
// FF 6F"): a transmit's identifier, data and checksum, a receive's header.
inline QStringList linBoxFrames(const QList<QByteArray> &reports) {
    QStringList out;
    for (const QByteArray &report : reports) {
        const QByteArray c = report.mid(1);  // after the report id
        if (c.size() < 4 || quint8(c.at(0)) != 0x5A)
            continue;
        if (c.at(1) == 0x10)
            out << QString::fromLatin1(c.mid(3, quint8(c.at(2)) + 3).toHex(' ').toUpper());
        else if (c.at(1) == 0x11)
            out << QString::fromLatin1(c.mid(3, 1).toHex(' ').toUpper());
    }
    return out;
}

class CommanderRigTest : public KxTest, public CommanderAccess {
public:
    enum class Commander { I2C, LIN };

    std::unique_ptr<clsI2C> i2c;
    std::unique_ptr<sim::Sim5180xChip> chip;
    std::unique_ptr<sim::SimRizIraBox> box;
    std::unique_ptr<clsLIN> lin;
    std::unique_ptr<kxgui::CommanderWindow> window;
    Commander commander = Commander::I2C;

    kxgui::CommanderWindow &win() const override { return *window; }
    bool isLin() const { return commander == Commander::LIN; }
    kxgui::frmM801LiNCommands &linWindow() const { return static_cast<kxgui::frmM801LiNCommands &>(*window); }

    // The master on its simulated bus, and the commander on it.
    void start(Commander c) {
        commander = c;
        if (isLin()) {
            box = std::make_unique<sim::SimRizIraBox>();
            lin = std::make_unique<clsLIN>();
            lin->Init(nullptr, false);
            lin->LinTarget(lintarget_USBhid);
            ASSERT_EQ(lin->LinTargetCurrent(), lintarget_USBhid);
            static_cast<frmLIN *>(lin->F())->chkSendDummyFrames->setChecked(false);
        } else {
            if (!vclock)
                useVirtualClock();
            i2c = std::make_unique<clsI2C>();
            i2c->Init();
            chip = std::make_unique<sim::Sim5180xChip>(sim::Sim5180xChip::ZEPH51804, 0, false);
            chip->attach(*i2c);
        }
        openWindow();
    }
    void openWindow() {
        if (isLin())
            window = std::make_unique<kxgui::frmM801LiNCommands>();
        else
            window = std::make_unique<kxgui::frmM801Commands>();
        window->Init(isLin() ? static_cast<QObject *>(lin.get()) : i2c.get(), nullptr, nullptr, nullptr);
        window->show();
        QApplication::processEvents();
    }
    // The user leaves the window (its settings are saved) and opens it again.
    void reopenWindow() {
        window->Unload();
        window.reset();
        openWindow();
    }
    void TearDown() override {
        window.reset();
        lin.reset();
        box.reset();
        chip.reset();
        i2c.reset();
    }

    QAbstractButton *command(int index) const {
        return ctl<QAbstractButton>(isLin() ? "cmdM80x" : "cmdM801", index);
    }
    // Presses a command and gives what went out. The zap's question (or the
    // box of its refusal) is answered OK.
    QStringList press(QAbstractButton *b) {
        if (isLin())
            box->clearRecords();
        else
            chip->slave().clearTrace();
        if (kx::ctrlIndex(b) == 144)
            prompter.answerMsgBox(kx::vbOK);
        click(b);
        return isLin() ? linBoxFrames(box->written()) : i2cWriteFrames(chip->slave().trace());
    }
    QStringList press(int index) { return press(command(index)); }

    static void typeWithoutEnter(QLineEdit *e, const QString &text) {
        e->selectAll();
        QTest::keyClicks(e, text);
    }
};

} // namespace kx::test
