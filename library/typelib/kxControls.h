#pragma once
// Controls by name and index. A control array is a set of widgets sharing one
// objectName, each carrying the integer dynamic property "index"; a form is a
// widget marked with the dynamic property "kxForm".
#include <QList>
#include <QString>
#include <functional>

class QObject;
class QWidget;

namespace kx {

// Control arrays.
void setCtrlIndex(QObject *control, int index);
// Names a control built in code and, with an index of 0 or more, makes it that
// element of its array.
template <typename T>
T *named(T *control, const QString &name, int index = -1) {
    control->setObjectName(name);
    if (index >= 0)
        setCtrlIndex(control, index);
    return control;
}
bool isCtrlArray(const QObject *control);
// The element's index; -1 when the control is not part of an array.
int ctrlIndex(const QObject *control);
// The same, telling apart an array element whose index reads -1.
int ctrlIndex(const QObject *control, bool *inArray);
// The elements of the array named `name` on `form`, ordered by index.
QList<QObject *> ctrlArray(const QWidget *form, const QString &name);
// The element with this index, or nullptr.
QObject *ctrlArrayElement(const QWidget *form, const QString &name, int index);

// Forms. A marked form fits its screen whenever it shows as a window (kxScreen.h).
void markForm(QWidget *form, const QString &name);
bool isForm(const QObject *w);
// Library windows register themselves so GetFormByName can find them.
void registerLibraryForm(QWidget *form);
QList<QWidget *> libraryForms();
// The host program's windows, when it handed them over.
void setHostForms(std::function<QList<QWidget *>()> provider);
QList<QWidget *> hostForms();

// The controls of a form in creation order: named widgets, actions and timers.
QList<QObject *> formControls(const QWidget *form);

} // namespace kx
