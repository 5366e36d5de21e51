/*
 * Finds a window's controls by name and index, and keeps track of which widgets count as forms.
 * markForm() enters a widget in a shared set, and formControls() walks the object tree, using that
 * set to stop at nested forms. The control array look-ups filter that walk by name and by the
 * index stored as a dynamic property. A form must therefore be marked before its parent is walked,
 * or its controls are counted as the parent's.
 */
#include "kxControls.h"

#include "kxScreen.h"
#include "kxWheelRule.h"

#include <QAction>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QVariant>
#include <QWidget>
#include <algorithm>
#include <utility>

namespace kx {
namespace {
const char *const kIndexProp = "index";
const char *const kFormProp = "kxForm";

QList<QPointer<QWidget>> &libForms() {
    static QList<QPointer<QWidget>> forms;
    return forms;
}

// The marked forms, so that telling a form from a control (asked for every
// object of every walk of a window) is a set look-up, not a property search.
QSet<const QObject *> &markedForms() {
    static QSet<const QObject *> forms;
    return forms;
}

std::function<QList<QWidget *>()> &hostProvider() {
    static std::function<QList<QWidget *>()> p;
    return p;
}
} // namespace

void setCtrlIndex(QObject *control, int index) { control->setProperty(kIndexProp, index); }

bool isCtrlArray(const QObject *control) {
    bool inArray = false;
    ctrlIndex(control, &inArray);
    return inArray;
}

int ctrlIndex(const QObject *control) {
    bool inArray = false;
    return ctrlIndex(control, &inArray);
}

// A control outside an array yields -1, but so would a stored -1; only inArray tells the two
// apart.
int ctrlIndex(const QObject *control, bool *inArray) {
    const QVariant index = control ? control->property(kIndexProp) : QVariant();
    *inArray = index.isValid();
    return *inArray ? index.toInt() : -1;
}

QList<QObject *> ctrlArray(const QWidget *form, const QString &name) {
    // Each member's index read once, not at every comparison of the sort.
    QList<std::pair<int, QObject *>> members;
    for (QObject *o : formControls(form)) {
        if (o->objectName() != name)
            continue;
        bool inArray = false;
        const int index = ctrlIndex(o, &inArray);
        if (inArray)
            members.append({index, o});
    }
    // Controls sharing an index keep their walk order: indexes 2, 0, 2 come out as 0, then the two
    // 2s as they were met.
    std::stable_sort(members.begin(), members.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    QList<QObject *> out;
    out.reserve(members.size());
    for (const auto &m : std::as_const(members))
        out << m.second;
    return out;
}

// With duplicate indexes the first one in walk order wins; null means no such element.
QObject *ctrlArrayElement(const QWidget *form, const QString &name, int index) {
    for (QObject *o : formControls(form))
        if (o->objectName() == name && isCtrlArray(o) && ctrlIndex(o) == index)
            return o;
    return nullptr;
}

void markForm(QWidget *form, const QString &name) {
    form->setObjectName(name);
    form->setProperty(kFormProp, true);
    // Marking a form again may rename it, but must not connect the destroyed handler twice. That
    // handler drops the address, which a later object could reuse and then pass for a form.
    if (!markedForms().contains(form)) {
        markedForms().insert(form);
        QObject::connect(form, &QObject::destroyed, [](QObject *gone) { markedForms().remove(gone); });
    }
    fitOnShow(form);
    guardValueBoxesOnWheel();
}

bool isForm(const QObject *w) { return w && markedForms().contains(w); }

void registerLibraryForm(QWidget *form) {
    auto &forms = libForms();
    // A destroyed form leaves a null QPointer behind; these are purged here, and libraryForms()
    // skips any that appear since.
    forms.removeAll(QPointer<QWidget>());
    if (!forms.contains(form))
        forms.append(form);
}

QList<QWidget *> libraryForms() {
    QList<QWidget *> out;
    for (const auto &p : libForms())
        if (p)
            out << p.data();
    return out;
}

void setHostForms(std::function<QList<QWidget *>()> provider) { hostProvider() = std::move(provider); }

QList<QWidget *> hostForms() { return hostProvider() ? hostProvider()() : QList<QWidget *>(); }

QList<QObject *> formControls(const QWidget *form) {
    QList<QObject *> out;
    if (!form)
        return out;
    // Depth-first in creation order, stopping at nested forms (they own their controls).
    std::function<void(const QObject *)> walk = [&](const QObject *parent) {
        for (QObject *child : parent->children()) {
            if (isForm(child))
                continue;
            // Objects that fail this test or the name test are left out themselves, yet their
            // children are still walked, so a named control inside an unnamed container is found.
            const bool control = child->isWidgetType() || qobject_cast<QAction *>(child) || qobject_cast<QTimer *>(child);
            if (control && !child->objectName().isEmpty()
                && !child->objectName().startsWith(QLatin1String("qt_")))
                out << child;
            walk(child);
        }
    };
    walk(form);
    return out;
}

} // namespace kx
