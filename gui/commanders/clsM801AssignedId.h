#pragma once
// One LIN frame identifier that AssignId gave a ROM pointer of the chip at an
// address (or, broadcast, of every chip), and its entry text as "Lid:" lines
// of the command log and the log files hold it.
#include <QString>

namespace kxgui {

class clsM801AssignedId {
public:
    quint8 Id() const { return m_id; }
    void setId(quint8 v) { m_id = v; }
    quint8 Adr() const { return m_adr; }
    void setAdr(quint8 v) { m_adr = v; }
    // 1: assigned by broadcast, the entry applies to every address.
    quint8 Broad() const { return m_broad; }
    void setBroad(quint8 v) { m_broad = v; }
    // The command the ROM pointer's frames carry, 0 for those without one.
    quint8 Cmd() const { return m_cmd; }
    void setCmd(quint8 v) { m_cmd = v; }
    quint8 ROMptr() const { return m_romPtr; }
    void setROMptr(quint8 v) { m_romPtr = v; }
    QString Description() const { return m_description; }
    void setDescription(const QString &v) { m_description = v; }

    // "Id=1Fh; Adr=05h; Broad=0h; Cmd=00h; ROMptr=00h 'General purp. 2bytes":
    // the replay reads it back by its field order and two-digit widths.
    QString List() const;

private:
    quint8 m_id = 0;
    quint8 m_adr = 0;
    quint8 m_broad = 0;
    quint8 m_cmd = 0;
    quint8 m_romPtr = 0;
    QString m_description;
};

} // namespace kxgui
