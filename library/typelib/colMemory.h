#pragma once
// A keyed collection of text items (positions count from 1).
#include "clsMemory.h"
#include "kxKeyedCollection.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

class colMemory : public QObject {
    Q_OBJECT
public:
    explicit colMemory(QObject *parent = nullptr);
    ~colMemory() override;
    // Adds an item at the end, under sKey when it is not empty; error 457 for a key in use.
    clsMemory *Add(const QString &Content, const QString &sKey = QString());
    // By position from 1 or by key (case-insensitive); error 5 when there is none.
    clsMemory *Item(const QVariant &vntIndexKey) const;
    qint32 Count() const { return qint32(m_items.size()); }
    void Remove(const QVariant &vntIndexKey);
    // The items in order, for iteration.
    QList<clsMemory *> NewEnum() const;

private:
    kx::KeyedCollection<clsMemory> m_items;
};
