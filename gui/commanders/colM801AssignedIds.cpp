#include "colM801AssignedIds.h"

#include "kxError.h"
#include "kxMainMDI.h"
#include "kxPrompter.h"

namespace kxgui {

namespace {

const QString kSource = QStringLiteral("colM801AssignedIds");

bool isByte(qint32 v) { return v >= 0 && v <= 255; }

} // namespace

colM801AssignedIds::colM801AssignedIds(QObject *parent) : QObject(parent) {}

// Released with the window: the entries go without events.
colM801AssignedIds::~colM801AssignedIds() = default;

int colM801AssignedIds::lookUp(qint32 value, quint8 Adr, bool byCommand) const {
    int found = -1;
    quint64 latest = 0;
    for (const Entry &e : m_entries) {
        const clsM801AssignedId &a = *e.id;
        const qint32 v = byCommand ? a.Cmd() : a.ROMptr();
        if (v != value || (a.Adr() != Adr && a.Broad() != 1))
            continue;
        if (found < 0 || e.assigned > latest) {
            found = a.Id();
            latest = e.assigned;
        }
    }
    return found;
}

int colM801AssignedIds::GetIdOfCmd(qint32 Cmd, quint8 Adr) const { return lookUp(Cmd, Adr, true); }

int colM801AssignedIds::GetIdOfROMptr(qint32 ROMptr, quint8 Adr) const { return lookUp(ROMptr, Adr, false); }

bool colM801AssignedIds::IdIsAssigned(qint32 Id) const {
    for (const Entry &e : m_entries)
        if (e.id->Id() == Id)
            return true;
    return false;
}

QString colM801AssignedIds::List() const {
    QString text;
    for (const Entry &e : m_entries)
        text += e.id->List() + QStringLiteral("\r\n");
    return text;
}

QList<clsM801AssignedId *> colM801AssignedIds::NewEnum() const {
    QList<clsM801AssignedId *> out;
    for (const Entry &e : m_entries)
        out << e.id.get();
    return out;
}

clsM801AssignedId *colM801AssignedIds::Add(qint32 Id, qint32 Adr, qint32 Broad, qint32 Cmd, qint32 ROMptr,
                                           const QString &Description) {
    for (qint32 v : {Id, Adr, Broad, Cmd, ROMptr})
        if (!isByte(v))
            kx::Error::raise(kx::errOverflow, kSource);
    auto fill = [&](clsM801AssignedId &a) {
        a.setId(quint8(Id));
        a.setAdr(quint8(Adr));
        a.setBroad(quint8(Broad));
        a.setCmd(quint8(Cmd));
        a.setROMptr(quint8(ROMptr));
        a.setDescription(Description);
    };
    const int at = find(QString::number(Id));
    if (at >= 0) {
        Entry &e = m_entries[size_t(at)];
        fill(*e.id);
        e.assigned = ++m_assignments;
        return nullptr;
    }
    Entry e;
    e.id = std::make_unique<clsM801AssignedId>();
    fill(*e.id);
    e.assigned = ++m_assignments;
    clsM801AssignedId *added = e.id.get();
    m_entries.push_back(std::move(e));
    emit NewIdAssigned(Id, quint8(Adr), quint8(Broad), Cmd, ROMptr, Description);
    return added;
}

int colM801AssignedIds::find(const QVariant &vntIndexKey) const {
    if (vntIndexKey.typeId() == QMetaType::QString) {
        const QString key = vntIndexKey.toString();
        for (size_t i = 0; i < m_entries.size(); ++i)
            if (QString::number(m_entries[i].id->Id()) == key)
                return int(i);
        return -1;
    }
    bool ok = false;
    const qint64 position = vntIndexKey.toLongLong(&ok);
    return ok && position >= 1 && position <= qint64(m_entries.size()) ? int(position - 1) : -1;
}

clsM801AssignedId *colM801AssignedIds::Item(const QVariant &vntIndexKey) const {
    const int at = find(vntIndexKey);
    if (at < 0) {
        kx::prompter().msgBox(QStringLiteral("Device ") + vntIndexKey.toString() + QStringLiteral("\r\ndoesn't exist"),
                              kx::vbOKOnly, kxMainMDI::kTitle);
        return nullptr;
    }
    return m_entries[size_t(at)].id.get();
}

void colM801AssignedIds::Remove(const QVariant &vntIndexKey) {
    const int at = find(vntIndexKey);
    if (at < 0)
        kx::Error::raise(kx::errInvalidArgument, kSource);
    m_entries.erase(m_entries.begin() + at);
    emit AssignedIdRemoved(qint32(vntIndexKey.toLongLong()));
}

} // namespace kxgui
