/*
 * Keeps the assigned LIN identifiers and answers which of them serves a command or ROM pointer at
 * an address. Add stamps each assignment with a rising number, and lookUp compares the stamps of
 * the matching entries, so assigning an old entry again makes it the latest without moving it. The
 * stamps are held by entry pointer beside the collection, so both must change together.
 */
#include "colM801AssignedIds.h"

#include "kxError.h"
#include "kxMainMDI.h"
#include "kxPrompter.h"

namespace kxgui {

namespace {

bool isByte(qint32 v) { return v >= 0 && v <= 255; }

} // namespace

colM801AssignedIds::colM801AssignedIds(QObject *parent) : QObject(parent) {}

// Released with the window: the entries go without events.
colM801AssignedIds::~colM801AssignedIds() { qDeleteAll(m_entries.items()); }

int colM801AssignedIds::lookUp(qint32 value, quint8 Adr, bool byCommand) const {
    int found = -1;
    quint64 latest = 0;
    for (const clsM801AssignedId *a : m_entries.items()) {
        const qint32 v = byCommand ? a->Cmd() : a->ROMptr();
        if (v != value || (a->Adr() != Adr && a->Broad() != 1))
            continue;
        const quint64 assigned = m_assigned.value(a);
        // With 1F assigned first and 05 second for the same pointer and address, 05 has the higher
        // stamp and is returned; found below 0 admits the first match.
        if (found < 0 || assigned > latest) {
            found = a->Id();
            latest = assigned;
        }
    }
    return found;
}

int colM801AssignedIds::GetIdOfCmd(qint32 Cmd, quint8 Adr) const { return lookUp(Cmd, Adr, true); }

int colM801AssignedIds::GetIdOfROMptr(qint32 ROMptr, quint8 Adr) const { return lookUp(ROMptr, Adr, false); }

bool colM801AssignedIds::IdIsAssigned(qint32 Id) const { return m_entries.findKey(QString::number(Id)) >= 0; }

QString colM801AssignedIds::List() const {
    QString text;
    for (const clsM801AssignedId *a : m_entries.items())
        text += a->List() + QStringLiteral("\r\n");
    return text;
}

QList<clsM801AssignedId *> colM801AssignedIds::NewEnum() const { return m_entries.items(); }

clsM801AssignedId *colM801AssignedIds::Add(qint32 Id, qint32 Adr, qint32 Broad, qint32 Cmd, qint32 ROMptr,
                                           const QString &Description) {
    // Checked ahead of any change, because the quint8 casts below would turn 256 into 0.
    for (qint32 v : {Id, Adr, Broad, Cmd, ROMptr})
        if (!isByte(v))
            kx::Error::raise(kx::errOverflow, QStringLiteral("colM801AssignedIds"));
    const QString key = QString::number(Id);
    const qsizetype at = m_entries.findKey(key);
    const bool known = at >= 0;
    clsM801AssignedId *a = known ? m_entries.at(at) : new clsM801AssignedId;
    a->setId(quint8(Id));
    a->setAdr(quint8(Adr));
    a->setBroad(quint8(Broad));
    a->setCmd(quint8(Cmd));
    a->setROMptr(quint8(ROMptr));
    a->setDescription(Description);
    m_assigned.insert(a, ++m_assignments);
    // An identifier assigned again keeps its position and raises nothing.
    if (known)
        return nullptr;
    // Added before the signal goes out, so a receiver already finds the entry in the collection.
    m_entries.add(a, key);
    emit NewIdAssigned(Id, quint8(Adr), quint8(Broad), Cmd, ROMptr, Description);
    return a;
}

clsM801AssignedId *colM801AssignedIds::Item(const QVariant &vntIndexKey) const {
    try {
        return m_entries.item(vntIndexKey);
    } catch (const kx::Error &) {
        kx::prompter().msgBox(QStringLiteral("Device ") + vntIndexKey.toString() + QStringLiteral("\r\ndoesn't exist"),
                              kx::vbOKOnly, kxMainMDI::kTitle);
        return nullptr;
    }
}

void colM801AssignedIds::Remove(const QVariant &vntIndexKey) {
    // An argument that names no entry raises here, before anything has changed; take gives the
    // entry up, so it is deleted below.
    const clsM801AssignedId *a = m_entries.take(m_entries.indexOf(vntIndexKey));
    m_assigned.remove(a);
    delete a;
    emit AssignedIdRemoved(qint32(vntIndexKey.toLongLong()));
}

} // namespace kxgui
