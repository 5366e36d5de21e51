#include "buses/lin/LinReceiver.h"

#include "kxLinFrame.h"

void LinReceiver::resetFrame() { m_bytes.clear(); }

bool LinReceiver::IsIdleData(const QByteArray &chunk, bool inTransfer) {
    return !chunk.isEmpty() && !inTransfer && chunk.at(0) != 0;
}

int LinReceiver::feed(const QByteArray &chunk, bool inTransfer, bool dummyActive) {
    if (m_breakSeen && !IsIdleData(chunk, inTransfer)) {
        m_expectSync = true;
        m_breakSeen = false;
    }
    int syncs = 0;
    for (char c : chunk) {
        const quint8 b = quint8(c);
        if (m_expectSync) {
            // The break's 0 character and anything else before the sync byte is
            // not part of the frame.
            if (b != m_sync)
                continue;
            ++syncs;
            // A dummy frame keeps waiting for a sync byte, so its bytes stay out
            // of the received text.
            if (!dummyActive) {
                m_expectSync = false;
                m_bytes.clear();
            }
            continue;
        }
        if (m_bytes.size() < m_capacity)
            m_bytes.append(char(b));
    }
    return syncs;
}

QString LinReceiver::text() const {
    const int shown = m_bytes.size() >= 2 ? int(m_bytes.size()) - 1 : int(m_bytes.size());
    return LinFrame::FormatDataBytes(m_bytes, shown);
}

quint8 LinReceiver::sum() const {
    quint8 s = 0;
    for (int i = 1; i < m_bytes.size(); ++i)
        s = LinFrame::ChecksumAdd(s, quint8(m_bytes.at(i)));
    return s;
}
