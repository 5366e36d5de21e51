// Enter and Esc in the dialogs of the library and of the program: Enter
// presses the default button, also while a box that does not use the key has
// the focus, and Esc the cancel button.
#include "MainWindowTestSupport.h"
#include "QtPrinters.h"
#include "core/windows/frmAbout.h"
#include "core/windows/frmFind.h"
#include "core/windows/frmOptions.h"
#include "frmAbout.h"
#include "frmStartUpTip.h"

#include <QApplication>
#include <QComboBox>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>

namespace kx::test {
namespace {

struct DialogCase {
    const char *name;
    std::function<QWidget *()> open;
    const char *defaultButton;  // nullptr: Enter is not tried
    const char *cancelButton;   // nullptr: Esc only closes (a QDialog's reject)
    const char *focus;          // the control that has the focus, nullptr: as the window chose
};

class DialogKeysTest : public MainWindowTest {};

TEST_F(DialogKeysTest, EnterPressesTheDefaultButtonAndEscTheCancelButton) {
    const DialogCase cases[] = {
        {"library about box", [] { return new kx::frmAbout; }, "cmdOK", "cmdOK", nullptr},
        {"library about box, text focused", [] { return new kx::frmAbout; }, "cmdOK", "cmdOK", "txtDescription"},
        {"find dialog",
         [] {
             auto *find = new kx::frmFind;
             find->cboFindWhat()->setEditText(QStringLiteral("needle"));
             return find;
         },
         "cmdFind", nullptr, "cboFindWhat"},
        {"options template", [] { return new kx::frmOptions; }, nullptr, "cmdCancel", nullptr},
        {"options", [] { return new kxgui::frmOptions; }, "cmdOK", "cmdCancel", nullptr},
        {"options, box focused", [] { return new kxgui::frmOptions; }, "cmdOK", "cmdCancel", "chkStartUpTip"},
        {"program about box", [] { return new kxgui::frmAbout(QStringLiteral("S.4.0.0"), QStringLiteral("x")); },
         "cmdOK", "cmdOK", nullptr},
        {"start-up tip", [] { return new kxgui::frmStartUpTip; }, "OKButton", "OKButton", nullptr},
    };
    const struct {
        const char *name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool enter;
    } keys[] = {{"Return", Qt::Key_Return, Qt::NoModifier, true},
                {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier, true},
                {"Esc", Qt::Key_Escape, Qt::NoModifier, false}};
    for (const DialogCase &c : cases) {
        for (const auto &k : keys) {
            const char *expected = k.enter ? c.defaultButton : c.cancelButton;
            if (k.enter && !c.defaultButton)
                continue;
            SCOPED_TRACE(testing::Message() << c.name << ", " << k.name);
            QPointer<QWidget> window = c.open();
            window->show();
            window->activateWindow();
            (void)QTest::qWaitForWindowActive(window);  // the key goes to the focus either way
            QWidget *target = window->focusWidget() ? window->focusWidget() : window.data();
            if (c.focus) {
                target = window->findChild<QWidget *>(QLatin1String(c.focus));
                ASSERT_TRUE(target);
                target->setFocus();
            }
            QList<std::pair<QString, std::shared_ptr<QSignalSpy>>> spies;
            for (QPushButton *b : window->findChildren<QPushButton *>())
                spies.append({b->objectName(), std::make_shared<QSignalSpy>(b, &QPushButton::clicked)});
            QTest::keyClick(target, k.key, k.modifiers);
            flushDeletes();
            QStringList clicked;
            for (const auto &[name, spy] : spies)
                if (spy->count() > 0)
                    clicked << name;
            EXPECT_EQ(clicked, expected ? QStringList{QLatin1String(expected)} : QStringList{});
            EXPECT_TRUE(!window || !window->isVisible()) << "the dialog closed";
            delete window.data();
        }
    }
}

} // namespace
} // namespace kx::test
