/*
 * Keeps an ordered list of clsMemory objects that Add creates and this class owns until Remove or
 * the destructor deletes them. Item and Remove both look up their entry through find. Pointers
 * handed out by Add, Item and NewEnum dangle once their entry is removed.
 */
#include "colMemory.h"

#include "core/kxVariant.h"
#include "kxError.h"

colMemory::~colMemory() {
    while (!m_items.isEmpty())
        delete m_items.takeFirst().item;
}

clsMemory *colMemory::Add(const QString &Content, const QString &sKey) {
    if (!sKey.isEmpty()) {
        for (const Entry &e : m_items)
            if (e.key.compare(sKey, Qt::CaseInsensitive) == 0)
                throw kx::Error(457, QStringLiteral("This key is already associated with an element of this collection"),
                                QStringLiteral("colMemory"));
    }
    auto *m = new clsMemory();
    m->setContent(Content);
    m_items.append({sKey, m});
    return m;
}

int colMemory::find(const QVariant &k) const {
    // A string is treated as a key even if it looks numeric: "2" searches for the key "2", not the
    // second entry.
    if (k.metaType().id() == QMetaType::QString) {
        const QString key = k.toString();
        for (int i = 0; i < m_items.size(); ++i)
            if (!m_items[i].key.isEmpty() && m_items[i].key.compare(key, Qt::CaseInsensitive) == 0)
                return i;
    } else {
        // Positions count from 1, so 1 gives m_items[0]; 0 or size + 1 reaches the raise below.
        const qint32 pos = kx::toLong(k);
        if (pos >= 1 && pos <= m_items.size())
            return pos - 1;
    }
    kx::Error::raise(kx::errInvalidArgument, QStringLiteral("colMemory"));
}

clsMemory *colMemory::Item(const QVariant &vntIndexKey) const { return m_items[find(vntIndexKey)].item; }

void colMemory::Remove(const QVariant &vntIndexKey) { delete m_items.takeAt(find(vntIndexKey)).item; }

QList<clsMemory *> colMemory::NewEnum() const {
    QList<clsMemory *> out;
    for (const Entry &e : m_items)
        out << e.item;
    return out;
}
