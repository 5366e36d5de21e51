#pragma once
// The ordered keyed collection behind the library's collection classes: items
// in order of insertion, each under an optional key that is unique without
// regard to case. Items are found by key (a text) or by 1-based position (a
// number); a missing one is error 5, a key in use error 457. The collection does
// not own its items: the class around it decides how they end.
#include "kxError.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <cmath>

namespace kx {

template <typename T>
class KeyedCollection {
public:
    explicit KeyedCollection(QString source) : m_source(std::move(source)) {}

    qsizetype size() const { return m_entries.size(); }
    bool isEmpty() const { return m_entries.isEmpty(); }

    // Appends item, under key when it is not empty.
    void add(T *item, const QString &key) {
        if (!key.isEmpty() && findKey(key) >= 0)
            throw Error(errKeyInUse, Error::runtimeDescription(errKeyInUse), m_source);
        m_entries.append({key, item});
    }

    // 0-based index of the item with this key, -1 when there is none (an empty key
    // matches nothing).
    qsizetype findKey(const QString &key) const {
        if (key.isEmpty())
            return -1;
        for (qsizetype i = 0; i < m_entries.size(); ++i)
            if (m_entries[i].key.compare(key, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }

    // 0-based index of the item a key (text) or a 1-based position (number) names;
    // error 5 when there is none, 13 for a value that is neither.
    qsizetype indexOf(const QVariant &indexOrKey) const {
        qsizetype i = -1;
        if (indexOrKey.metaType().id() == QMetaType::QString) {
            i = findKey(indexOrKey.toString());
        } else if (indexOrKey.isValid() && indexOrKey.canConvert<double>()) {
            // Positions round halves to even, as the platform's conversion did.
            const double pos = std::nearbyint(indexOrKey.toDouble());
            if (pos >= 1 && pos <= double(m_entries.size()))
                i = qsizetype(pos) - 1;
        } else if (indexOrKey.isValid()) {
            Error::raise(errTypeMismatch, m_source);
        }
        if (i < 0)
            Error::raise(errInvalidArgument, m_source);
        return i;
    }

    T *item(const QVariant &indexOrKey) const { return m_entries[indexOf(indexOrKey)].item; }
    T *at(qsizetype i) const { return m_entries[i].item; }
    const QString &keyAt(qsizetype i) const { return m_entries[i].key; }
    // Takes the item out and hands it to the caller.
    T *take(qsizetype i) { return m_entries.takeAt(i).item; }
    T *takeFirst() { return m_entries.takeFirst().item; }
    // Moves the item at from (0-based) to the place to, with its key.
    void move(qsizetype from, qsizetype to) { m_entries.move(from, to); }

    // The items in order, for iteration (a copy: the loop may change the collection).
    QList<T *> items() const {
        QList<T *> out;
        out.reserve(m_entries.size());
        for (const Entry &e : m_entries)
            out << e.item;
        return out;
    }

private:
    struct Entry {
        QString key;
        T *item;
    };
    QList<Entry> m_entries;
    QString m_source;
};

} // namespace kx
