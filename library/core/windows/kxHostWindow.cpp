/*
 * Finds the form or host window a control belongs to by climbing its parents, and supplies
 * HostWindow members that only raise errNoSuchMember.
 */
#include "kxHostWindow.h"

#include "kxControls.h"
#include "kxError.h"

#include <QWidget>

namespace kx {

void HostWindow::SetGeneratedValue(QObject *&, const QVariant &) {
    Error::raise(errNoSuchMember, QStringLiteral("SetGeneratedValue"));
}

QVariant HostWindow::GenericMeterReadout(QObject *&) {
    Error::raise(errNoSuchMember, QStringLiteral("GenericMeterReadout"));
}

void HostWindow::I2CCallback(QObject *&, QVariant &, QVariant &, QVariant &) {
    Error::raise(errNoSuchMember, QStringLiteral("I2CCallback"));
}

// Prefers the nearest form above the control, never the control itself. Failing that, it takes the
// top-level window of the control or of its first widget ancestor, or null without one.
QWidget *formOf(QObject *control) {
    for (QObject *o = control; o; o = o->parent()) {
        if (o != control && isForm(o))
            return static_cast<QWidget *>(o);
    }
    if (auto *w = qobject_cast<QWidget *>(control))
        return w->window();
    for (QObject *o = control ? control->parent() : nullptr; o; o = o->parent())
        if (auto *w = qobject_cast<QWidget *>(o))
            return w->window();
    return nullptr;
}

HostWindow &hostWindowOf(QObject *control) {
    for (QObject *o = control ? control->parent() : nullptr; o; o = o->parent()) {
        // Tested before isForm, so a form that is itself a host is found; the search ends at the
        // first form.
        if (auto *h = dynamic_cast<HostWindow *>(o))
            return *h;
        if (isForm(o))
            break;
    }
    Error::raise(errNoSuchMember, QStringLiteral("hostWindowOf"));
}

} // namespace kx
