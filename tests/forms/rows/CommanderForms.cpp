// The chip commanders in the form table.
#include "FormTable.h"

#include "CommandLog.h"
#include "frmM801Commands.h"

#include <QRadioButton>

namespace {

using kx::forms::OpenedForm;

// The I2C commander without a master, as each chip variant lays it out, with
// a log that holds lines wider than the list.
OpenedForm openI2CCommander(const QString &mode) {
    auto *form = new kxgui::frmM801Commands;
    form->Init(nullptr, nullptr, nullptr, nullptr);
    form->findChild<QRadioButton *>(QStringLiteral("optZEPH") + mode)->setChecked(true);
    form->M801LogEntry(QStringLiteral("T<:000000:C0 81:8 'GetFullStatus"));
    form->M801LogEntry(QStringLiteral("R>:      :C1 60 00 00 00 00 00 FF 00") + QString(200, QLatin1Char(' ')) + "|");
    form->InsertRepeat(3);
    return OpenedForm::own(form);
}

[[maybe_unused]] const int rows = kx::forms::addFormRows({
    {QStringLiteral("frmM801Commands"), {QStringLiteral("51802"), QStringLiteral("51804")}, openI2CCommander},
});

} // namespace
