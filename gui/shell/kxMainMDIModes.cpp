// The main window's communication modes: I2C or LIN work, never both at once.
#include "clsCOMport.h"
#include "clsI2C.h"
#include "clsLIN.h"
#include "clskxUtiLib.h"
#include "frmOptions.h"
#include "kxCommander.h"
#include "kxCtrlProps.h"
#include "kxMainMDI.h"
#include "kxMdiPanel.h"
#include "kxPrompter.h"
#include "kxUtiLib.h"

#include <QAction>
#include <QMenu>

namespace kxgui {

// Dispatches by object name, ignoring case. A key without a branch does nothing.
void kxMainMDI::tbTools_ButtonClick(QAction *button) {
    const QString key = button->objectName();
    auto is = [&key](const char *k) { return key.compare(QLatin1String(k), Qt::CaseInsensitive) == 0; };
    if (is("tbI2CComm"))
        SetUpI2C();
    else if (is("tbLINComm"))
        SetUpLIN();
    else if (is("tbI2C"))
        ShowI2CMaster();
    else if (is("tbLIN"))
        ShowLINMaster();
    else if (is("tbExit"))
        mnukxLib_Exit_Click();
    else if (is("tbStopI2C"))
        StopI2C();
    else if (is("tbStopLIN"))
        StopLIN();
    else if (is("tbChipCommander")) {
        // One button serves both commanders, so the mode flags decide. LIN is tested first and
        // would win if both were set; with neither set the click has no effect.
        if (blnLINMode)
            ShowLINChipCommander();
        else if (blnI2CMode)
            ShowI2CChipCommander();
    }
}

namespace {

// Both numbers have three states: 1 switches on, 0 switches off and a negative value leaves that
// property alone. look(a, -1, 0), for example, disables the action without touching its
// visibility.
void look(QAction *a, int visible, int enabled) {
    if (visible >= 0)
        a->setVisible(visible);
    if (enabled >= 0)
        a->setEnabled(enabled);
}

} // namespace

// Only sets the mode flag and rearranges the bar; no window opens and no port is touched.
// mblnI2CStarted stays as it is, so a stop straight after this, before ShowI2CMaster, asks no
// question about loggings.
void kxMainMDI::SetUpI2C() {
    blnI2CMode = true;
    look(Button(QStringLiteral("tbStopLIN")), 0, 0);
    look(Button(QStringLiteral("tbStopI2C")), 1, 1);
    look(Button(QStringLiteral("tbI2CComm")), 0, -1);
    look(Button(QStringLiteral("tbLINComm")), 0, -1);
    look(Button(QStringLiteral("tbI2C")), 1, 1);
    // Shown but disabled: ShowI2CMaster enables it once the master window is up.
    look(Button(QStringLiteral("tbChipCommander")), 1, 0);
}

// The LIN counterpart of SetUpI2C: mblnLINStarted is likewise left to ShowLINMaster.
void kxMainMDI::SetUpLIN() {
    blnLINMode = true;
    look(Button(QStringLiteral("tbStopI2C")), 0, 0);
    look(Button(QStringLiteral("tbStopLIN")), 1, 1);
    look(Button(QStringLiteral("tbI2CComm")), 0, -1);
    look(Button(QStringLiteral("tbLINComm")), 0, -1);
    look(Button(QStringLiteral("tbLIN")), 1, 1);
    look(Button(QStringLiteral("tbChipCommander")), 1, 0);
}

// Marks I2C work as started, which makes StopI2C ask about loggings if that option is set. Reached
// from both the toolbar and the menu, so it sets the mode flag itself instead of relying on
// SetUpI2C.
void kxMainMDI::ShowI2CMaster() {
    mblnI2CStarted = true;
    blnI2CMode = true;
    // A click has already toggled this checkable button; unchecking it keeps it from looking
    // pressed. setChecked does not emit triggered, so the slot is not entered again.
    Button(QStringLiteral("tbI2C"))->setChecked(false);
    if (mvarI2C)
        mvarI2C->Show();
    look(Button(QStringLiteral("tbChipCommander")), -1, 1);
    look(Button(QStringLiteral("tbStopLIN")), 0, 0);
    look(Button(QStringLiteral("tbStopI2C")), 1, 1);
    // Disabling the LIN button and, below, the LIN menu is what keeps the two modes apart. Both
    // stay locked until StopI2C enables them again.
    look(Button(QStringLiteral("tbLIN")), -1, 0);
    findChild<QMenu *>(QStringLiteral("mnuLINComm"))->menuAction()->setEnabled(false);
    findChild<QAction *>(QStringLiteral("mnuI2CComm_Stop"))->setEnabled(true);
    findChild<QAction *>(QStringLiteral("mnuI2CComm_ChipCommander"))->setEnabled(true);
}

// Mirrors ShowI2CMaster with the buses exchanged; a change to the locking in one belongs in the
// other as well.
void kxMainMDI::ShowLINMaster() {
    mblnLINStarted = true;
    blnLINMode = true;
    Button(QStringLiteral("tbLIN"))->setChecked(false);
    if (mvarLin)
        mvarLin->Show();
    look(Button(QStringLiteral("tbChipCommander")), -1, 1);
    look(Button(QStringLiteral("tbStopLIN")), 1, 1);
    look(Button(QStringLiteral("tbStopI2C")), 0, 0);
    look(Button(QStringLiteral("tbI2C")), -1, 0);
    findChild<QMenu *>(QStringLiteral("mnuI2CComm"))->menuAction()->setEnabled(false);
    findChild<QAction *>(QStringLiteral("mnuLINComm_Stop"))->setEnabled(true);
    findChild<QAction *>(QStringLiteral("mnuLINComm_ChipCommander"))->setEnabled(true);
}

// Enters I2C mode like ShowI2CMaster but opens no master window and leaves the Chip Commander
// button and item as they are.
void kxMainMDI::StartI2CCom() {
    mblnI2CStarted = true;
    blnI2CMode = true;
    Button(QStringLiteral("tbCOM"))->setChecked(false);
    look(Button(QStringLiteral("tbI2C")), -1, 1);
    look(Button(QStringLiteral("tbStopLIN")), 0, -1);
    look(Button(QStringLiteral("tbStopI2C")), 1, -1);
    look(Button(QStringLiteral("tbLIN")), -1, 0);
    look(Button(QStringLiteral("tbStopI2C")), -1, 1);
    findChild<QAction *>(QStringLiteral("mnuI2CComm_I2CMaster"))->setEnabled(true);
    findChild<QMenu *>(QStringLiteral("mnuLINComm"))->menuAction()->setEnabled(false);
    findChild<QAction *>(QStringLiteral("mnuI2CComm_Stop"))->setEnabled(true);
}

// A commander already shown may lie behind the main window or be minimised.
void kxMainMDI::ShowI2CChipCommander() {
    Button(QStringLiteral("tbChipCommander"))->setChecked(false);
    kx::bringToFront(mvarCmdI2C);
}

void kxMainMDI::ShowLINChipCommander() {
    Button(QStringLiteral("tbChipCommander"))->setChecked(false);
    kx::bringToFront(mvarCmdLiN);
}

// True means the stop is called off. The answers follow the message text: OK keeps the mode
// running so that the loggings can be saved, Cancel goes on with the stop. No question is asked,
// and the stop proceeds, when the mode was not started, the options window is gone or the warning
// is unchecked.
bool kxMainMDI::stayForStop(bool started) {
    if (!started || !Options() || !frmOptions::isChecked(Options()->chkWarnLoggings[0]))
        return false;
    return kx::prompter().msgBox(
               QStringLiteral("You have set the Option to warn you on exit to save your loggings. If you want to save "
                              "your loggings, press OK, open the specific window(s) and save the logging(s). If you "
                              "don't want to save your loggings, press Cancel"),
               kx::vbOKCancel, QStringLiteral("Save loggings on Exit?")) == kx::vbOK;
}

// The order matters: the question comes first, while nothing has changed yet, then the replay is
// halted, then flags and controls are reset, and last the windows are hidden and the port is
// released. A failure while hiding or releasing therefore finds the menus already usable.
void kxMainMDI::StopI2C() {
    if (stayForStop(mblnI2CStarted))
        return;
    // A replay must not go on sending to a master that is being put away.
    if (mvarCmdI2C)
        mvarCmdI2C->StopPlayer();
    mblnI2CStarted = false;
    blnI2CMode = false;
    look(Button(QStringLiteral("tbStopI2C")), -1, 0);
    // In this layout the bar goes back to the two set-up buttons, from which either bus can be
    // chosen again.
    if (Options() && Options()->blnEasyToolbar) {
        look(Button(QStringLiteral("tbStopI2C")), 0, -1);
        look(Button(QStringLiteral("tbI2CComm")), 1, -1);
        look(Button(QStringLiteral("tbLINComm")), 1, -1);
        look(Button(QStringLiteral("tbI2C")), 0, -1);
        look(Button(QStringLiteral("tbChipCommander")), 0, -1);
    }
    // Lifts the lock that ShowI2CMaster or StartI2CCom put on LIN, together with the LIN menu
    // below.
    look(Button(QStringLiteral("tbLIN")), -1, 1);
    look(Button(QStringLiteral("tbChipCommander")), -1, 0);
    findChild<QAction *>(QStringLiteral("mnuI2CComm_ChipCommander"))->setEnabled(false);
    findChild<QAction *>(QStringLiteral("mnuI2CComm_Stop"))->setEnabled(false);
    findChild<QMenu *>(QStringLiteral("mnuLINComm"))->menuAction()->setEnabled(true);

    // The two hides are guarded separately, so a failure with the commander still lets the master
    // window go away.
    ignoringErrors([&] {
        if (mvarCmdI2C)
            mvarCmdI2C->hide();
    });
    ignoringErrors([&] {
        if (mvarI2C)
            mvarI2C->Hide();
    });
    i2cBackToSerial();
}

// Same sequence as StopI2C, except that the master is hidden before the commander.
void kxMainMDI::StopLIN() {
    if (stayForStop(mblnLINStarted))
        return;
    if (mvarCmdLiN)
        mvarCmdLiN->StopPlayer();
    mblnLINStarted = false;
    blnLINMode = false;
    look(Button(QStringLiteral("tbStopLIN")), -1, 0);
    if (Options() && Options()->blnEasyToolbar) {
        look(Button(QStringLiteral("tbLINComm")), 1, -1);
        look(Button(QStringLiteral("tbI2CComm")), 1, -1);
        look(Button(QStringLiteral("tbStopLIN")), 0, -1);
        look(Button(QStringLiteral("tbLIN")), 0, -1);
        look(Button(QStringLiteral("tbChipCommander")), 0, -1);
    }
    look(Button(QStringLiteral("tbI2C")), -1, 1);
    look(Button(QStringLiteral("tbChipCommander")), -1, 0);
    findChild<QAction *>(QStringLiteral("mnuLINComm_ChipCommander"))->setEnabled(false);
    findChild<QAction *>(QStringLiteral("mnuLINComm_Stop"))->setEnabled(false);
    findChild<QMenu *>(QStringLiteral("mnuI2CComm"))->menuAction()->setEnabled(true);

    ignoringErrors([&] {
        if (mvarLin)
            mvarLin->Hide();
    });
    ignoringErrors([&] {
        if (mvarCmdLiN)
            mvarCmdLiN->hide();
    });
    linBackToSerial();
}

// The target is set back even when there is no port object; only the port steps depend on mvarCOM.
void kxMainMDI::i2cBackToSerial() {
    if (mvarI2C)
        ignoringErrors([&] { mvarI2C->I2Ctarget(i2ctarget_com); });
    if (!mvarCOM)
        return;
    // value<QObject *>() gives null when the variant holds no object, and closePort and
    // selectFirst skip null.
    ignoringErrors([&] { closePort(mvarCOM->MSComm().value<QObject *>()); });
    ignoringErrors([&] { selectFirst(mvarCOM->GetCtrl(QStringLiteral("cmbPort"), comSignal_NoSignal).value<QObject *>()); });
}

// Unlike I2C, the port control and the port list are looked up by name on the LIN master's own
// panel, so everything here needs mvarLin.
void kxMainMDI::linBackToSerial() {
    if (!mvarLin)
        return;
    ignoringErrors([&] { mvarLin->LinTarget(lintarget_COM); });
    // The LIN panel names its port list "cmbPort"; names compare without case.
    ignoringErrors([&] { closePort(utiLib().GetCtrlByName(mvarLin->F(), QStringLiteral("MSComm"))); });
    ignoringErrors([&] { selectFirst(utiLib().GetCtrlByName(mvarLin->F(), QStringLiteral("cmbport"))); });
}

// Works through the property system because only a QObject is known here. The control has to
// declare PortOpen: for an undeclared name Qt would merely store a dynamic property and close
// nothing.
void kxMainMDI::closePort(QObject *serialControl) {
    if (serialControl)
        serialControl->setProperty("PortOpen", false);
}

// ListIndex counts from 0, so this selects the first entry; a null list is ignored.
void kxMainMDI::selectFirst(QObject *list) {
    if (list)
        kx::setCtrlProperty(list, QStringLiteral("ListIndex"), 0);
}

} // namespace kxgui
