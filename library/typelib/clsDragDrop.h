#pragma once
// Holds one control that the user is dragging, with the window it belongs to, so
// that the window where the mouse button is released can pick it up although it
// never got the drop itself. The control expires DragDropTimeout milliseconds
// after the latest store of the control or of its parent; the parent never does.
#include <QObject>
#include <QPointer>
#include <QVariant>

class clsDragDrop : public QObject {
    Q_OBJECT
public:
    explicit clsDragDrop(QObject *parent = nullptr);
    ~clsDragDrop() override;

    // The held control (with its expiry rule) / the held parent, as tagged values
    // holding a QObject*, empty when nothing is held.
    QVariant DragDropGet();
    QVariant DragDropGetParent() const;
    void DragDropSet(QObject *Ctrl) { setDragDropCtrl(Ctrl); }
    void DragDropSetParent(QObject *F) { setDragDropCtrlParent(F); }
    // Empties control and parent; the store time stays.
    void DragDropClear();

    // nullptr once the control has expired; an expired control is dropped.
    QObject *DragDropCtrl();
    // Stores a control, its window and the time. An object that is not a control
    // raises error 13 and leaves the holder unchanged; nullptr empties the control.
    void setDragDropCtrl(QObject *Ctrl);
    QObject *DragDropCtrlParent() const { return m_parent.data(); }
    // Stores any object as the parent and restarts the time.
    void setDragDropCtrlParent(QObject *F);

    qint32 DragDropTimeout() const { return m_timeoutMs; }
    void setDragDropTimeout(qint32 ms) { m_timeoutMs = ms; }

private:
    QPointer<QObject> m_ctrl;
    QPointer<QObject> m_parent;
    quint32 m_storedTick = 0;
    qint32 m_timeoutMs = 5000;
};
