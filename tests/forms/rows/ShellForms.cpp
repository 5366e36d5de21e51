// The main window and its small windows in the form table.
#include "FormTable.h"

#include "frmAbout.h"
#include "frmOptions.h"
#include "frmSplash.h"
#include "frmStartUpTip.h"
#include "kxInstanceLock.h"
#include "kxMainMDI.h"

#include <QRadioButton>

namespace {

using kx::forms::OpenedForm;

// Adds the main window and its options, about, splash and tip windows to the form table. The about
// and splash windows are built from the same two fixed texts, so what they show does not change
// with the program's real version. Only the options form has modes.
const QString kVersion = QStringLiteral("S.4.0.0");
const QString kDescription = QStringLiteral("I2C, LIN, Small Version");

OpenedForm openOptions(const QString &mode) {
    auto *form = new kxgui::frmOptions;
    // "Easy" keeps the choice the form is constructed with; "Standard" checks the button at index
    // 1.
    if (mode == QLatin1String("Standard"))
        form->optToolbar[1]->setChecked(true);
    return OpenedForm::own(form);
}

[[maybe_unused]] const int rows = kx::forms::addFormRows({
    {QStringLiteral("frmOptions"), {QStringLiteral("Easy"), QStringLiteral("Standard")}, openOptions},
    {QStringLiteral("frmAbout"), {},
     [](const QString &) { return OpenedForm::own(new kxgui::frmAbout(kVersion, kDescription)); }},
    {QStringLiteral("frmSplash"), {},
     [](const QString &) { return OpenedForm::own(new kxgui::frmSplash(kVersion, kDescription)); }},
    {QStringLiteral("frmStartUpTip"), {}, [](const QString &) { return OpenedForm::own(new kxgui::frmStartUpTip); }},
    // The frame before loading: toolbar and menus as designed.
    {QStringLiteral("kxMainMDI"), {},
     [](const QString &) {
         // The lock pointer is empty and the Setup holds its defaults, so the frame opens without
         // an instance lock.
         return OpenedForm::own(new kxgui::kxMainMDI(std::unique_ptr<kxgui::kxInstanceLock>(), kxgui::kxMainMDI::Setup{}));
     }},
});

} // namespace
