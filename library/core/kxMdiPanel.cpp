#include "kxMdiPanel.h"

#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

namespace kx {
namespace {

// Follows the panel's own show and hide: ShowToParent and HideToParent arrive
// even while the sub-window is hidden, unlike Show and Hide.
class PanelFollower final : public QObject {
public:
    PanelFollower(QWidget *panel, QMdiSubWindow *sub) : QObject(sub), m_panel(panel), m_sub(sub) {
        panel->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override {
        if (watched != m_panel || !m_sub)
            return false;
        if (event->type() == QEvent::ShowToParent) {
            m_sub->show();
            if (QMdiArea *area = m_sub->mdiArea())
                area->setActiveSubWindow(m_sub);
        } else if (event->type() == QEvent::HideToParent) {
            m_sub->hide();
        }
        return false;
    }

private:
    QPointer<QWidget> m_panel;
    QPointer<QMdiSubWindow> m_sub;
};

QMdiSubWindow *subWindowOf(QWidget *panel) {
    return qobject_cast<QMdiSubWindow *>(panel->parentWidget());
}

} // namespace

QMdiSubWindow *attachPanel(QWidget *panel, QWidget *parent) {
    if (!panel)
        return nullptr;
    const bool wasShown = !panel->isHidden();
    auto *area = qobject_cast<QMdiArea *>(parent);
    QMdiSubWindow *current = subWindowOf(panel);
    if (area && current && current->mdiArea() == area)
        return current;
    if (!area) {
        if (current) {
            panel->setParent(parent, Qt::Window);
            current->deleteLater();
        } else if (panel->parentWidget() != parent || !panel->isWindow()) {
            panel->setParent(parent, Qt::Window);
        }
        panel->setVisible(wasShown);
        return nullptr;
    }

    // The sub-window must not delete itself on close: the panel's owner hides
    // it and unloads it only at the end.
    auto *sub = new QMdiSubWindow;
    sub->setAttribute(Qt::WA_DeleteOnClose, false);
    sub->setWidget(panel);
    sub->setWindowTitle(panel->windowTitle());
    sub->setWindowIcon(panel->windowIcon());
    area->addSubWindow(sub);
    new PanelFollower(panel, sub);
    QObject::connect(panel, &QObject::destroyed, sub, &QObject::deleteLater);
    if (current)
        current->deleteLater();
    panel->setVisible(wasShown);
    sub->setVisible(wasShown);
    return sub;
}

} // namespace kx
