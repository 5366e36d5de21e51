/*
 * Collects text in a blank-filled buffer that grows in clusters, and gives it back from a position
 * or unit by unit between delimiters. m_used counts the characters of data; whatever follows them
 * in m_buffer is free space. m_pointer is the 1-based reading position, 0 until the first Add.
 * SetBuffer starts over and drops the data held.
 */
#include "clsTString.h"

#include "core/runtime/UtiLib.h"
#include "core/runtime/kxVariant.h"
#include "kxError.h"

clsTString::clsTString(QObject *parent) : QObject(parent) { SetBuffer(); }

clsTString::~clsTString() = default;

void clsTString::SetBuffer(qint32 BaseBufSize, qint32 ClusterSize, const QString &Delimiter) {
    m_cluster = ClusterSize;
    if (BaseBufSize < 0)
        kx::Error::raise(kx::errInvalidArgument, QStringLiteral("clsTString.SetBuffer"));
    m_buffer = QString(BaseBufSize, QLatin1Char(' '));
    m_delimiter = Delimiter;
    m_used = 0;
    m_pointer = 0;
}

void clsTString::Add(const QString &strData) {
    const qint64 need = qint64(m_used) + strData.size();
    if (need > std::numeric_limits<qint32>::max())
        kx::Error::raise(kx::errOverflow, QStringLiteral("clsTString.Add"));
    // Adding an empty text to a full buffer also grows it, by one step.
    if (need > m_buffer.size() || (strData.isEmpty() && m_used == m_buffer.size())) {
        // Grow in whole clusters; a cluster size below 1 grows just enough.
        const qint64 step = m_cluster > 0 ? m_cluster : qMax<qint64>(1, need - m_buffer.size());
        qint64 cap = m_buffer.size();
        do
            cap += step;
        while (cap < need);
        if (cap > std::numeric_limits<qint32>::max())
            kx::Error::raise(kx::errOverflow, QStringLiteral("clsTString.Add"));
        m_buffer.append(QString(qsizetype(cap - m_buffer.size()), QLatin1Char(' ')));
    }
    // Overwrites as many blanks as it inserts characters, so the buffer keeps its length.
    m_buffer.replace(m_used, strData.size(), strData);
    m_used += qint32(strData.size());
    if (m_pointer == 0)
        setPointer(1);
}

void clsTString::ReadFromFile(const QString &FileSpec) { Add(UtiLib::ReadFile(FileSpec)); }

QString clsTString::GetStr(const QVariant &Pos) {
    try {
        // A position above 0 moves the cursor for later reads too; 0 or less reads from where it
        // stands. A Pos that cannot be read as a number gives "".
        if (kx::toNumber(Pos) > 0)
            setPointer(kx::toLong(Pos));
    } catch (const kx::Error &) {
        return QString();
    }
    if (m_pointer <= 0 || Length() <= 0)
        return QString();
    return m_buffer.mid(m_pointer - 1, Length());
}

QString clsTString::GetNextUnit() {
    // The end is flagged by the call after the last unit, which tells it from an empty unit
    // between two delimiters.
    if (m_pointer > m_used || m_pointer == 0) {
        m_eof = true;
        return QString();
    }
    if (m_pointer < 0)
        kx::Error::raise(kx::errInvalidArgument, QStringLiteral("clsTString.GetNextUnit"));
    qsizetype at = m_used;  // 0-based position just past the data
    // An empty delimiter would never move the cursor: the rest is one unit.
    if (!m_delimiter.isEmpty()) {
        const qsizetype found = m_buffer.indexOf(m_delimiter, m_pointer - 1, Qt::CaseSensitive);
        // A delimiter of blanks would also match in the free space, so a hit there is ignored.
        if (found >= 0 && found < m_used)
            at = found;
    }
    const QString unit = m_buffer.mid(m_pointer - 1, at - (m_pointer - 1));
    // For "a;b" and ";" the cursor goes 1, 3, 5, and 5 lies past the 3 characters of data. A
    // delimiter at the very end adds no empty unit.
    m_pointer = qint32(at) + 1 + qint32(m_delimiter.size());
    return unit;
}

void clsTString::StripOut(const QString &ToBeStrippedOut, const QString &ReplaceByString) {
    // Only the data is searched, so blanks of the free space never count.
    const QString data = UtiLib::StrTran(m_buffer.left(m_used), ToBeStrippedOut, ReplaceByString);
    // The buffer never shrinks; shorter data is filled up with blanks again.
    const qsizetype capacity = qMax(m_buffer.size(), data.size());
    m_used = qint32(data.size());
    m_buffer = data + QString(capacity - data.size(), QLatin1Char(' '));
}
