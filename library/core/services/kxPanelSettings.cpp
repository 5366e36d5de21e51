/*
 * Keeps a box's choice in dynamic properties on the box itself, so it needs no table and goes when
 * the box does.
 */
#include "kxPanelSettings.h"

#include <QComboBox>
#include <QWidget>

namespace kx {

clsSaveLoadSettings &panelSettings(QWidget *form, QPointer<clsSaveLoadSettings> &slot) {
    // The QPointer turns null when the object is destroyed, so the next call makes a new one.
    if (!slot)
        slot = new clsSaveLoadSettings(form);
    slot->Init(form);
    return *slot;
}

namespace {
const char *const kKeepsChoice = "kxKeepsChoice";
const char *const kKeptChoice = "kxKeptChoice";
} // namespace

void keepChoice(QComboBox *box) { box->setProperty(kKeepsChoice, true); }

bool keepsChoice(const QObject *ctl) { return ctl && ctl->property(kKeepsChoice).toBool(); }

void setKeptChoice(QComboBox *box, const QString &text) { box->setProperty(kKeptChoice, text); }

QString keptChoice(const QComboBox *box) {
    const QVariant kept = box->property(kKeptChoice);
    return kept.isValid() ? kept.toString() : QString();
}

} // namespace kx
