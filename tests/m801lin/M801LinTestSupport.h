#pragma once
// The LIN commander opened as the main window opens it, with the controls a
// test reaches by name, and the typing and clicks of a user.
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

// The window's controls by name, for a fixture that holds the window.
class LinWindowAccess {
public:
    virtual ~LinWindowAccess() = default;
    virtual kxgui::frmM801LiNCommands &win() const = 0;

    kxgui::CommandFields &fields() const { return win().fields(); }
    template <typename W>
    W *ctl(const char *name, int index = -1) const {
        if (index < 0)
            return win().findChild<W *>(QLatin1String(name));
        return qobject_cast<W *>(kx::ctrlArrayElement(&win(), QLatin1String(name), index));
    }
    QPushButton *button(int index) const { return ctl<QPushButton>("cmdM80x", index); }
    QLineEdit *txt(int index) const { return fields().text(index); }
    QScrollBar *bar(int index) const { return fields().bar(index); }
    QCheckBox *chk(int index) const { return ctl<QCheckBox>("chkCmd", index); }
    QRadioButton *radio(const char *name, int index = -1) const { return ctl<QRadioButton>(name, index); }
    QCheckBox *n1a() const { return ctl<QCheckBox>("chkN1A"); }
    QStringList logLines() const { return win().logModel().lines(); }

    // A click where the button reacts: the centre of a push button, the
    // indicator of a check or option button.
    static void click(QAbstractButton *b) {
        const bool push = qobject_cast<QPushButton *>(b) != nullptr;
        QTest::mouseClick(b, Qt::LeftButton, {}, push ? b->rect().center() : QPoint(b->height() / 2, b->height() / 2));
    }
    // Replaces a box's text by typing and presses Enter.
    static void typeEnter(QLineEdit *box, const QString &text) {
        box->selectAll();
        if (text.isEmpty())
            QTest::keyClick(box, Qt::Key_Delete);
        else
            QTest::keyClicks(box, text);
        QTest::keyClick(box, Qt::Key_Return);
    }
    static bool red(const QLineEdit *box) { return kxgui::CommandFields::isRed(box); }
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
