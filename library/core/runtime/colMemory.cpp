/*
 * Owns a keyed collection of clsMemory objects: Add creates them, Remove and the destructor delete
 * them, and pointers from Item or NewEnum dangle after that.
 */
#include "colMemory.h"

colMemory::colMemory(QObject *parent) : QObject(parent), m_items(QStringLiteral("colMemory")) {}

colMemory::~colMemory() {
    while (!m_items.isEmpty())
        delete m_items.takeFirst();
}

clsMemory *colMemory::Add(const QString &Content, const QString &sKey) {
    auto *m = new clsMemory();
    try {
        m_items.add(m, sKey);
    } catch (...) {
        // The collection did not take the object, so it is freed here.
        delete m;
        throw;
    }
    m->setContent(Content);
    return m;
}

clsMemory *colMemory::Item(const QVariant &vntIndexKey) const { return m_items.item(vntIndexKey); }

void colMemory::Remove(const QVariant &vntIndexKey) { delete m_items.take(m_items.indexOf(vntIndexKey)); }

QList<clsMemory *> colMemory::NewEnum() const { return m_items.items(); }
