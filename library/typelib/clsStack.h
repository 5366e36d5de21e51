#pragma once
// A stack of tagged values (the script players keep nested repeats in one).
#include <QList>
#include <QObject>
#include <QVariant>

class clsStack : public QObject {
    Q_OBJECT
public:
    explicit clsStack(QObject *parent = nullptr) : QObject(parent) {}
    void Push(const QVariant &Value);
    // The top item, removed; error 5 on an empty stack.
    QVariant Pop();
    QVariant Top() const;
    QVariant Count() const { return qint32(m_items.size()); }
    void Clear() { m_items.clear(); }
    // Every item from the bottom to the top, each followed by CR LF.
    QVariant List() const;

private:
    QList<QVariant> m_items;
};
