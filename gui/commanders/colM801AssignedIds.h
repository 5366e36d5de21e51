#pragma once
// The LIN frame identifiers the LIN commander assigned or replayed, so that
// commands in the "AssignedId" and "General purpose Id" styles find the
// identifier of a command or a ROM pointer at an address. Entries are keyed by
// their identifier in decimal ("31" for 1F), so no identifier occurs twice,
// and keep the order in which they were first added (positions from 1).
//
// When two entries match a look-up, the one assigned last wins: a chip takes a
// new identifier for a ROM pointer in place of the old one, so commands must
// go out on the new one.
#include "clsM801AssignedId.h"
#include "kxKeyedCollection.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

namespace kxgui {

class colM801AssignedIds : public QObject {
    Q_OBJECT
public:
    explicit colM801AssignedIds(QObject *parent = nullptr);
    ~colM801AssignedIds() override;

    // The identifier assigned to the command (or ROM pointer) for the address,
    // or by broadcast; -1 when none. A number above 255 matches nothing.
    int GetIdOfCmd(qint32 Cmd, quint8 Adr) const;
    int GetIdOfROMptr(qint32 ROMptr, quint8 Adr) const;
    bool IdIsAssigned(qint32 Id) const;
    // The entries' texts, each followed by CR LF, in collection order.
    QString List() const;
    // The new entry, or nullptr when the identifier's entry was updated in
    // place (position kept, no event). A value outside 0 to 255 raises error 6
    // and records nothing.
    clsM801AssignedId *Add(qint32 Id, qint32 Adr, qint32 Broad, qint32 Cmd, qint32 ROMptr,
                           const QString &Description);
    // By key (a text: the decimal identifier) or position (a number, from 1).
    // An argument that names no entry shows "Device <argument>" / "doesn't
    // exist" and gives nullptr.
    clsM801AssignedId *Item(const QVariant &vntIndexKey) const;
    qint32 Count() const { return qint32(m_entries.size()); }
    // As Item; an argument that names no entry raises error 5.
    void Remove(const QVariant &vntIndexKey);

    // The entries in collection order (for-each).
    QList<clsM801AssignedId *> NewEnum() const;

signals:
    void NewIdAssigned(qint32 Id, quint8 Adr, quint8 Broad, qint32 Cmd, qint32 ROMptr, const QString &Description);
    // The position or key that named the removed entry, as a number.
    void AssignedIdRemoved(qint32 IndexOrKey);

private:
    int lookUp(qint32 value, quint8 Adr, bool byCommand) const;

    // Owns its entries.
    kx::KeyedCollection<clsM801AssignedId> m_entries{QStringLiteral("colM801AssignedIds")};
    // When each entry was last assigned.
    QHash<const clsM801AssignedId *, quint64> m_assigned;
    quint64 m_assignments = 0;
};

} // namespace kxgui
