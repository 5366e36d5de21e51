// The LIN commander in the form table.
#include "FormTable.h"

#include "frmM801LiNCommands.h"

#include <QRadioButton>

namespace {

using kx::forms::OpenedForm;

// The LIN commander without a master, as each chip variant lays it out, with
// a log line wider than the list.
OpenedForm openLinCommander(const QString &mode) {
    auto *form = new kxgui::frmM801LiNCommands;
    form->Init(nullptr, nullptr, nullptr, nullptr);
    form->findChild<QRadioButton *>(QStringLiteral("optZEPH") + mode)->setChecked(true);
    form->M801LiNLogEntry(QStringLiteral("T<:000000:3C 80 81 85 FF FF FF FF FF 72'GetFullStatus"));
    form->M801LiNLogEntry(QStringLiteral("R>:      :3C 80 81 85 FF FF FF FF FF") + QString(200, QLatin1Char(' ')) + "|");
    return OpenedForm::own(form);
}

[[maybe_unused]] const int rows = kx::forms::addFormRows({
    {QStringLiteral("frmM801LiNCommands"), {QStringLiteral("51801"), QStringLiteral("51803"), QStringLiteral("51807")},
     openLinCommander},
});

} // namespace
