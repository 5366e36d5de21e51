#pragma once
// The LIN commander opened as the main window opens it, with the controls a
// test reaches by name, and the typing and clicks of a user.
#include "CommanderTestSupport.h"
#include "QtPrinters.h"
#include "colM801AssignedIds.h"
#include "frmM801LiNCommands.h"
#include "kxCommandFields.h"
#include "kxControls.h"
#include "CommandLog.h"
#include "kxTestFixture.h"
#include "kxTwips.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>
#include <memory>

namespace kx::test {

// The LIN window's controls by name, for a fixture that holds the window.
class LinWindowAccess : public CommanderAccess {
public:
    kxgui::frmM801LiNCommands &win() const override = 0;
    QPushButton *button(int index) const { return ctl<QPushButton>("cmdM80x", index); }
};

// The window without a master: everything but the bus.
class M801LinWindowTest : public KxTest, public LinWindowAccess {
public:
    std::unique_ptr<kxgui::frmM801LiNCommands> window;

    kxgui::frmM801LiNCommands &win() const override { return *window; }

    void SetUp() override { makeWindow(); }
    void TearDown() override { window.reset(); }
    void makeWindow() {
        window = std::make_unique<kxgui::frmM801LiNCommands>();
        window->Init(nullptr, nullptr, nullptr, nullptr);
        window->show();
        QApplication::processEvents();
    }
};

} // namespace kx::test
