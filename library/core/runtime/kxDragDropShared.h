#pragma once
// The library-wide drag-and-drop holder, created on first use: the library's
// panels store a control dragged over them, the drop fields read it.
#include <QVariant>

class QObject;
class clsDragDrop;

namespace kxGlobals {
// The library-wide holder's control (with its expiry rule), or an empty value.
QVariant GetDragDropCtrl();
void SetDragDropCtrl(QObject *ctl);
// The holder itself.
clsDragDrop &SharedDragDrop();
} // namespace kxGlobals
