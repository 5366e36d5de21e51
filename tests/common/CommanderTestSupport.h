#pragma once
// What the tests of both chip commanders share: a window's controls by name,
// the typing and clicks of a user, the options dialog the windows read at
// start-up, and the checks both windows pass alike.
#include "CommandLog.h"
#include "CommanderWindow.h"
#include "kxCommandFields.h"
#include "kxControls.h"
#include "kxTwips.h"
#include "kxWheel.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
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

    // The wheel over the command panel moves VScroll1 and the panel with it,
    // over a list or a field's scroll bar of the panel too: neither changes
    // unless it has the focus, which the wheel never gives it. list needs an
    // item after its current one.
    void expectWheelScrollsThePanel(QComboBox *list) {
        kxgui::CommanderWindow &w = win();
        w.resize(w.width(), w.height() / 2);
        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        QApplication::processEvents();
        QScrollBar *s = w.scrollBar();
        QWidget *panel = w.commandPanel();
        QScrollBar *fieldBar = bar(9137);
        ASSERT_GT(s->maximum(), 1000);
        const int item = list->currentIndex();
        const int fieldValue = fieldBar->value();
        const struct {
            const char *what;
            QWidget *under;
        } places[] = {{"the panel", panel->parentWidget()}, {"a list", list}, {"a field's bar", fieldBar}};
        for (const auto &p : places) {
            SCOPED_TRACE(p.what);
            s->setValue(0);
            w.logView()->setFocus();
            turnWheel(p.under, 2);
            EXPECT_GT(s->value(), 0);
            EXPECT_EQ(panel->y(), -kx::twipsToPixels(s->value()));
            EXPECT_EQ(list->currentIndex(), item);
            EXPECT_EQ(fieldBar->value(), fieldValue);
            turnWheel(p.under, -2);
            EXPECT_EQ(s->value(), 0);
            EXPECT_EQ(panel->y(), 0);
            EXPECT_FALSE(list->hasFocus());
        }
        // A sideways turn is the panel's own sideways scrolling, never VScroll1's.
        turnWheel(list, 1, true);
        EXPECT_EQ(s->value(), 0);
        EXPECT_EQ(list->currentIndex(), item);

        list->setFocus();
        ASSERT_TRUE(list->hasFocus());
        turnWheel(list, 1);
        EXPECT_EQ(list->currentIndex(), item + 1);
        EXPECT_EQ(s->value(), 0);

        for (QWidget *box : panel->findChildren<QWidget *>()) {
            if (qobject_cast<QComboBox *>(box) || qobject_cast<QAbstractSpinBox *>(box) ||
                qobject_cast<QAbstractSlider *>(box)) {
                EXPECT_NE(box->focusPolicy() & Qt::WheelFocus, Qt::WheelFocus) << box->objectName().toStdString();
            }
        }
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
