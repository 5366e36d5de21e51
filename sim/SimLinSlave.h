#pragma once
// A LIN slave behind a serial LIN transceiver, on the master side of a
// pseudo-terminal. The product opens slavePath() as its serial port. The slave
// sees the product's bytes (a break on the line arrives as a 0x00 character, as
// a transceiver reads it), checks sync byte, protected identifier and classic
// checksum, echoes the bus back as a transceiver does, and answers headers
// whose identifier is in its response table, or hands the frames to a node
// behind it (a simulated chip) that answers headers and takes every frame.
//
//   kx::sim::SimLinSlave slave;
//   slave.setResponse(0x3D, QByteArray("\x11\x22\x33", 3));  // checksum added
//   slave.setChunks({1});                                     // byte by byte
//   qputenv("KXLIB_COM1", slave.slavePath().toUtf8());
//
// A pseudo-terminal carries no break, so the break reaches the slave through
// lineBreak(), which the in-memory serial lines of the product's port call
// (installOnPort() puts them in place for every port opened afterwards).
#include "PtyPeer.h"
#include "ports/serial/kxSerialControl.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QTimer>
#include <memory>

namespace kx::sim {

class SimLinSlave : public QObject {
    Q_OBJECT
public:
    struct Frame {
        bool syncOk = false;        // the byte after the break was the sync byte
        int pid = -1;               // the protected identifier received (-1: none)
        bool pidOk = false;         // its parity bits were right
        QByteArray data;            // bytes after the identifier (checksum included)
        bool answered = false;      // the slave answered the header
        bool ended = false;         // handed to the node as complete
        // The last data byte is the classic checksum of the others.
        bool checksumOk() const;
    };

    // A device behind the transceiver that decides what the frames mean.
    class Node {
    public:
        virtual ~Node() = default;
        // Data bytes a master sends after a header with this identifier (bits
        // 0-5), the checksum not counted; -1: not known, the frame then ends at
        // the next break.
        virtual int frameLength(quint8 id) = 0;
        // The answer to a header with a good sync byte and parity: data bytes,
        // to which the slave adds the classic checksum; empty: no answer.
        virtual QByteArray response(quint8 id) = 0;
        // Every frame once: when it was answered, when its data and checksum
        // are in, or at the next break when it ended before.
        virtual void frameEnded(const Frame &frame) = 0;
    };

    SimLinSlave();
    ~SimLinSlave() override;

    // With a node the response table is not used. Not owned; nullptr: the table again.
    void setNode(Node *node) { m_node = node; }

    QString slavePath() const { return m_peer.slavePath(); }
    // Maps port number `port` to this slave and gives every serial port opened
    // from now on lines whose break reaches this slave (undone on destruction).
    void installOnPort(int port);

    // Answers of headers: identifier bits 0-5 → data bytes; the slave appends
    // the classic checksum. A raw answer goes out exactly as given.
    void setResponse(quint8 id, const QByteArray &data) { m_responses[id & 0x3F] = {data, false}; }
    void setRawResponse(quint8 id, const QByteArray &bytes) { m_responses[id & 0x3F] = {bytes, true}; }
    void clearResponses() { m_responses.clear(); }
    // Output cut into chunks of these sizes (cycled), each written alone after a
    // short pause; empty: everything that is ready goes out at once.
    void setChunks(const QList<int> &sizes) { m_chunks = sizes; m_chunkPos = 0; }
    void setWrongChecksum(bool on) { m_wrongChecksum = on; }
    // Silent: no answers (the echo remains). No echo: nothing at all comes back,
    // as with no transceiver on the port.
    void setSilent(bool on) { m_silent = on; }
    void setEcho(bool on) { m_echo = on; }

    // Puts bytes on the bus as another node would, outside any frame.
    void sendRaw(const QByteArray &bytes) { send(bytes); }

    // The break state of the product's transmit line.
    void lineBreak(bool on);
    // Serial lines for the product's port that pass its break to this slave.
    std::shared_ptr<kx::SerialLines> makeLines();

    // Every byte the product wrote, a break counted as one 0x00.
    const QByteArray &received() const { return m_received; }
    // Frames seen so far (the current one included).
    QList<Frame> frames() const;
    int breaks() const { return m_breaks; }
    void clearRecords();

private:
    enum class State { Idle, Sync, Pid, Data };
    void onReadable();
    void take(quint8 b);
    void answerHeader(Frame &f, quint8 pid);
    void endFrame(Frame &f);
    void send(const QByteArray &bytes);
    void flush();

    PtyPeer m_peer;
    bool m_installed = false;
    QTimer m_flushTimer;
    QByteArray m_out;
    QList<int> m_chunks;
    int m_chunkPos = 0;
    QMap<int, std::pair<QByteArray, bool>> m_responses;
    Node *m_node = nullptr;
    int m_expected = -1;  // data bytes and checksum the current frame still needs to end
    bool m_wrongChecksum = false;
    bool m_silent = false;
    bool m_echo = true;
    bool m_breakOn = false;
    State m_state = State::Idle;
    QList<Frame> m_frames;
    QByteArray m_received;
    int m_breaks = 0;
};

} // namespace kx::sim
