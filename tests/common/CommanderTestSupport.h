#pragma once
// What the tests of both chip commanders share: a window's controls by name,
// the typing and clicks of a user, the options dialog the windows read at
// start-up, and the checks both windows pass alike.
#include "CommandLog.h"
#include "CommanderWindow.h"
#include "kxCommandFields.h"
#include "kxControls.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

namespace kx::test {

// The window's controls by name, for a fixture that holds the window.
class CommanderAccess {
public:
    virtual ~CommanderAccess() = default;
    virtual kxgui::CommanderWindow &win() const = 0;

    kxgui::CommandFields &fields() const { return win().fields(); }
    template <typename W>
    W *ctl(const char *name, int index = -1) const {
        if (index < 0)
            return win().findChild<W *>(QLatin1String(name));
        return qobject_cast<W *>(kx::ctrlArrayElement(&win(), QLatin1String(name), index));
    }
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

    // N1A narrows SecPos to 8 bits and widens it back to 11, the value back to
    // 0 each time. typed is a secure position above 8 bits, value its number.
    void expectN1ASetsTheSecurePositionRange(const QString &typed, int value) {
        typeEnter(txt(9137), typed);
        ASSERT_EQ(bar(9137)->value(), value);
        click(n1a());
        EXPECT_EQ(bar(9137)->value(), 0);
        EXPECT_EQ(bar(9137)->maximum(), 255);
        EXPECT_EQ(txt(9137)->text(), "00");
        typeEnter(txt(9137), "80");
        click(n1a());
        EXPECT_EQ(bar(9137)->value(), 0);
        EXPECT_EQ(bar(9137)->maximum(), 2047);
        EXPECT_EQ(txt(9137)->text(), "000");
    }
};

// The options dialog as the program holds it: a form with its check boxes,
// all ticked, found by the windows while it lives.
class OptionsForm {
public:
    OptionsForm() {
        m_form.setObjectName("frmOptions");
        kx::markForm(&m_form, "frmOptions");
        for (int i = 0; i < 5; ++i) {
            boxes[i] = new QCheckBox(&m_form);
            boxes[i]->setObjectName("chkLoadSettings");
            kx::setCtrlIndex(boxes[i], i);
            boxes[i]->setChecked(true);
        }
        kx::setHostForms([this] { return QList<QWidget *>{&m_form}; });
    }
    ~OptionsForm() { kx::setHostForms({}); }
    OptionsForm(const OptionsForm &) = delete;
    OptionsForm &operator=(const OptionsForm &) = delete;
    QCheckBox *boxes[5];

private:
    QWidget m_form;
};

} // namespace kx::test
