#include "kxToolWindows.h"

namespace kxgui {

QMdiSubWindow *addToolWindow(QMdiArea *area, QWidget *form) {
    auto *sub = area->addSubWindow(form, Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                             Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setWindowTitle(form->windowTitle());
    // Sized once around the form's fixed client area (its minimum, not its
    // layout's wish); the border cannot resize it.
    sub->setFixedSize(sub->minimumSizeHint());
    return sub;
}

} // namespace kxgui
