#pragma once
// Assembles what the serial LIN transceiver reads back from the bus (the
// master's own echo and the slave's answer) into one frame, whatever chunks the
// serial port delivers it in: after the break and the sync byte come the
// identifier, the data bytes and the checksum byte.
#include <QByteArray>
#include <QString>

class LinReceiver {
public:
    void setSyncByte(quint8 sync) { m_sync = sync; }
    quint8 syncByte() const { return m_sync; }

    // The master put a break on the bus, or the port reported one.
    void breakSeen() { m_breakSeen = true; }
    // A new frame starts: nothing received, sum 0.
    void resetFrame();
    // The master sends a frame of this many bytes after the sync byte: room for
    // their echo and the longest answer.
    void setSentLength(int bytes) { m_capacity = qMax(kDefaultCapacity, bytes + kLongestFrame); }
    // Bytes kept after the sync byte; a bus that chatters on adds nothing more.
    int capacity() const { return m_capacity; }

    // Identifier, 8 data bytes and the checksum.
    static constexpr int kLongestFrame = 10;
    // A frame of another master: its header and the longest answer, with room to spare.
    static constexpr int kDefaultCapacity = 2 * kLongestFrame;

    // One chunk as the port delivered it. inTransfer: the master is sending a
    // frame; dummyActive: a dummy frame is under way (its bytes are not kept).
    // Returns the number of sync bytes that opened a frame.
    int feed(const QByteArray &chunk, bool inTransfer, bool dummyActive);

    // Identifier and data as "XX XX", without the checksum byte (the last byte
    // received); a lone identifier is shown as it is.
    QString text() const;
    // Add-with-carry sum of every byte after the identifier, checksum included:
    // 0xFF when the checksum is right.
    quint8 sum() const;
    const QByteArray &bytes() const { return m_bytes; }

    bool isBreakSeen() const { return m_breakSeen; }
    bool expectsSync() const { return m_expectSync; }

    // A chunk that arrives while the master is idle and does not start with the
    // break's 0 character is bus traffic of no frame of ours.
    static bool IsIdleData(const QByteArray &chunk, bool inTransfer);

private:
    quint8 m_sync = 0x55;
    bool m_breakSeen = false;
    bool m_expectSync = false;
    QByteArray m_bytes;
    int m_capacity = kDefaultCapacity;
};
