// The library's forms in the form table.
#include "FormTable.h"

#include "LptRegisterFile.h"
#include "buses/i2c/frmI2C.h"
#include "buses/lin/frmLIN.h"
#include "clsI2C.h"
#include "clsLIN.h"
#include "core/windows/frmAbout.h"
#include "core/windows/frmDisplay.h"
#include "core/windows/frmFind.h"
#include "core/windows/frmOptions.h"
#include "core/windows/frmSelector.h"
#include "core/windows/frmWinQuillCC.h"
#include "kxEnums.h"
#include "ports/lpt/frmLPT.h"
#include "ports/rizira/frmSetRizIra.h"
#include "ports/serial/frmCOMPort.h"
#include "w2tap/frmLogInterpret.h"
#include "w2tap/frmW2TAP.h"
#include "clsLPT.h"
#include "clsLogInterpret.h"
#include "clsW2TAP.h"

#include <QAction>
#include <QCheckBox>
#include <QMenu>
#include <QMenuBar>

namespace {

using kx::forms::OpenedForm;

// A window and the object that owns it, released together.
template <typename Owner>
OpenedForm owned(std::shared_ptr<Owner> owner, QWidget *window) {
    return {window, std::move(owner)};
}

// An action that is not found is passed over in silence, so after a renaming the form would open
// without the change and no error would tell.
void trigger(QWidget *form, const char *actionName) {
    if (auto *a = form->findChild<QAction *>(QLatin1String(actionName)))
        a->trigger();
}

// The mode name is read in parts: "Pro USB" takes both branches, "Easy USB" just the second, and
// "Easy" neither, which leaves the panel as Init set it up.
OpenedForm openLIN(const QString &mode) {
    auto lin = std::make_shared<clsLIN>();
    lin->Init(nullptr, false);
    auto *panel = static_cast<frmLIN *>(lin->F());
    if (mode.contains(QLatin1String("Pro")))
        panel->mnuMode_Pro->trigger();
    if (mode.contains(QLatin1String("USB")))
        panel->SetTarget(lintarget_USBhid);
    return owned(lin, panel);
}

OpenedForm openI2C(const QString &mode) {
    auto i2c = std::make_shared<clsI2C>();
    i2c->Init();
    QWidget *panel = i2c->F();
    if (mode.contains(QLatin1String("Pro")))
        trigger(panel, "mnuGUI_Pro");
    // In the table USB comes only together with Pro for this form, so the Pro layout is already on
    // when the target changes.
    if (mode.contains(QLatin1String("USB"))) {
        auto *f = static_cast<frmI2C *>(panel);
        f->showComSettings(false);
        f->ShowTarget(i2ctarget_USBHID);
    }
    return owned(i2c, panel);
}

OpenedForm openLPT(const QString &mode) {
    auto *panel = new frmLPT;
    panel->InitPanel(true, true, true);
    panel->ShowPort(1, 0x378);
    // "Bits" needs no step of its own. The mask editor is reached by ticking its check box, so the
    // form's own handling of the box runs.
    if (mode == QLatin1String("Mask editor"))
        panel->findChild<QCheckBox *>(QStringLiteral("chkSetInversionMask"))->setChecked(true);
    return OpenedForm::own(panel);
}

OpenedForm openConsole(const QString &mode) {
    auto console = std::make_shared<kx::LogConsole>();
    kx::frmWinQuillCC *w = console->window(true);
    w->addText(QStringLiteral("A line of the log console"));
    if (mode == QLatin1String("Editable"))
        w->action("ccmakeeditable")->trigger();
    // The window goes with its console.
    auto keep = std::shared_ptr<void>(nullptr, [console, w = QPointer<QWidget>(w)](void *) { delete w.data(); });
    // The keeper points at nothing and exists for its deleter, which a shared_ptr runs even for a
    // null pointer. When the last copy goes, the window is deleted first, and the console captured
    // beside it is released after that. The QPointer turns null if the window has gone earlier,
    // and deleting null does nothing.
    return {w, keep};
}

OpenedForm openViewer(const QString &) {
    auto *v = new kx::frmDisplay;
    v->setContent(QStringLiteral("Details of the last operation\r\nSecond line"));
    return OpenedForm::own(v);
}

OpenedForm openSelector(const QString &) {
    auto *s = new kx::frmSelector;
    s->setHeader(QStringLiteral("Select a port"));
    s->AddItem(QStringLiteral("COM1"));
    s->AddItem(QStringLiteral("COM2"));
    return OpenedForm::own(s);
}

OpenedForm openLogInterpret(const QString &mode) {
    auto log = std::make_shared<clsLogInterpret>();
    log->Init(true);
    frmLogInterpret *w = frmLogInterpret::of(*log);
    if (mode == QLatin1String("Lines")) {
        // The number is written as two hex digits with a leading zero, so the forty lines run from
        // "ADWR: 00" to "ADWR: 27".
        for (int i = 0; i < 40; ++i)
            w->Entry(QStringLiteral("ADWR: %1").arg(i, 2, 16, QLatin1Char('0')));
        w->Jump(3);
    }
    return owned(log, w);
}

OpenedForm openW2TAP(const QString &) {
    // The window on the simulated port: no test touches a real one.
    struct Owner {
        // Members are destroyed in reverse order, so tap goes before the lpt it was given, and the
        // simulated port goes last. The port is also built first, so it is in place before
        // lpt.Init runs.
        kx::sim::LptRegisterFile port;
        clsLPT lpt;
        clsW2TAP tap;
    };
    auto owner = std::make_shared<Owner>();
    owner->lpt.Init(port2_LPT1);
    owner->tap.Init(&owner->lpt);
    // The form is loaded before frmW2TAP::of asks the tap for its window below.
    owner->tap.LoadForm();
    return owned(owner, frmW2TAP::of(owner->tap));
}

// Openers of forms with an empty mode list ignore their argument. For the others the names must
// agree with the text the opener tests: "Mask editor", "Lines" and "Editable" are compared whole,
// while the LIN and I2C openers search for "Pro" and "USB" inside the name.
[[maybe_unused]] const int rows = kx::forms::addFormRows({
    {QStringLiteral("frmAbout"), {}, [](const QString &) { return OpenedForm::own(new kx::frmAbout); }},
    {QStringLiteral("frmCOMPort"), {}, [](const QString &) { return OpenedForm::own(new frmCOMPort); }},
    {QStringLiteral("frmDisplay"), {}, openViewer},
    {QStringLiteral("frmFind"), {}, [](const QString &) { return OpenedForm::own(new kx::frmFind); }},
    {QStringLiteral("frmI2C"), {QStringLiteral("Easy"), QStringLiteral("Pro"), QStringLiteral("Pro USB")}, openI2C},
    {QStringLiteral("frmLIN"),
     {QStringLiteral("Easy"), QStringLiteral("Pro"), QStringLiteral("Easy USB"), QStringLiteral("Pro USB")},
     openLIN},
    {QStringLiteral("frmLPT"), {QStringLiteral("Bits"), QStringLiteral("Mask editor")}, openLPT},
    {QStringLiteral("frmLogInterpret"), {QStringLiteral("Empty"), QStringLiteral("Lines")}, openLogInterpret},
    {QStringLiteral("frmOptions"), {}, [](const QString &) { return OpenedForm::own(new kx::frmOptions); }},
    {QStringLiteral("frmSelector"), {}, openSelector},
    {QStringLiteral("frmSetRizIra"), {}, [](const QString &) { return OpenedForm::own(new frmSetRizIra(nullptr)); }},
    {QStringLiteral("frmW2TAP"), {}, openW2TAP},
    {QStringLiteral("frmWinQuillCC"), {QStringLiteral("List"), QStringLiteral("Editable")}, openConsole},
});

} // namespace
