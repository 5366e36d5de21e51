// The GUI program's forms in the form table.
#include "FormTable.h"

#include "frm5180xHexConverter.h"
#include "frm5180xTranslator.h"

namespace {

using kx::forms::OpenedForm;

// Adds the hex converter and the translator to the form table. Init runs in both converter modes;
// only "Decoded" then converts two strings of nine hex bytes, so "Empty" shows the form just as
// Init leaves it.
OpenedForm openHexConverter(const QString &mode) {
    auto *form = new kxgui::frm5180xHexConverter;
    form->Init();
    if (mode == QLatin1String("Decoded"))
        form->ConvertGetFullStatus(QStringLiteral("00 C5 52 31 02 00 00 00 00"),
                                   QStringLiteral("00 00 00 00 00 00 00 00 00"));
    return OpenedForm::own(form);
}

[[maybe_unused]] const int rows = kx::forms::addFormRows({
    {QStringLiteral("frm5180xHexConverter"), {QStringLiteral("Empty"), QStringLiteral("Decoded")}, openHexConverter},
    {QStringLiteral("frm5180xTranslator"), {},
     [](const QString &) { return OpenedForm::own(new kxgui::frm5180xTranslator); }},
});

} // namespace
