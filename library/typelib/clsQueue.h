#pragma once
// A queue of tagged values.
#include <QList>
#include <QObject>
#include <QVariant>

class clsQueue : public QObject {
    Q_OBJECT
public:
    explicit clsQueue(QObject *parent = nullptr) : QObject(parent) {}
    void QueueIn(const QVariant &Value);
    // The head item, removed; error 5 on an empty queue.
    QVariant QueueOut();
    QVariant Top() const;
    QVariant Count() const { return qint32(m_items.size()); }
    void Clear() { m_items.clear(); }
    // Every item from the head to the tail, each followed by CR LF.
    QVariant List() const;

private:
    QList<QVariant> m_items;
};
