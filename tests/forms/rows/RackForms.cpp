// The rack's container window in the form table.
#include "FormTable.h"

#include "gpib/rack/frmDevices.h"

namespace {

using kx::forms::OpenedForm;

OpenedForm openEmpty(const QString &) {
    auto *w = new frmDevices;
    w->setSizeTwips(4100, 2200);
    return OpenedForm::own(w);
}

[[maybe_unused]] const int rows = kx::forms::addFormRows({
    {QStringLiteral("frmDevices"), {}, openEmpty},
});

} // namespace
