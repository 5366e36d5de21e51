#pragma once
// An I2C slave on the bit level: SDA and SCL are open-drain lines (wired-AND of
// what the master and the slave drive), the slave answers its 7-bit address with
// an acknowledge, takes the first written byte as its register pointer, writes
// further bytes into its register file and answers reads from it, both with
// auto-increment. It can refuse to acknowledge and can stretch the clock for a
// time measured on the clock in force. A device put behind it takes the place of
// the register file.
#include <QByteArray>
#include <QObject>
#include <QStringList>

namespace kx::sim {

class SimI2CSlave : public QObject {
    Q_OBJECT
public:
    enum Line { SDA = 1, SCL = 2 };

    // A chip behind the bus logic: it gets the bytes of each write transaction
    // whole and gives the bytes that a read transaction returns.
    class Device {
    public:
        virtual ~Device() = default;
        // Every byte written after the address, handed over at the stop or the
        // repeated start that ends the transaction (also when there were none).
        virtual void written(const QByteArray &bytes) = 0;
        // The bytes of a read, asked for when its address is acknowledged; the
        // master reading beyond them gets FF (a released line).
        virtual QByteArray toRead() = 0;
    };

    explicit SimI2CSlave(quint8 address7, QObject *parent = nullptr);

    quint8 address() const { return m_address; }
    void setAddress(quint8 address7) { m_address = address7; }
    // nullptr puts the register file back. Not owned.
    void setDevice(Device *device) { m_device = device; }

    // The master drives a line: 0 pulls it low, anything else releases it.
    void masterDrive(int line, int level);
    // The level on the line (both sides released: 1).
    int level(int line);
    // Both lines released (a slave left mid-byte is resynchronised by the next start).
    bool busIdle();

    // Register file (256 registers) and its pointer.
    QByteArray &registers() { return m_regs; }
    quint8 pointer() const { return m_pointer; }

    // false: the slave acknowledges nothing, not even its address.
    void setAcknowledge(bool on) { m_ack = on; }
    // Holds SCL low for ms after the acknowledge clock of every byte addressed
    // to it (0: never); stretchOnce does it after the next such byte only.
    void setStretchMs(double ms) { m_stretchMs = ms; }
    void stretchOnce(double ms) { m_stretchOnceMs = ms; }

    // What happened on the bus: "S", "P", "A:C0+" (address byte, + acknowledged,
    // - not), "W:81+", "R:12+" (byte read, + master acknowledged), in order.
    const QStringList &trace() const { return m_trace; }
    void clearTrace() { m_trace.clear(); }
    int starts() const { return m_trace.count(QStringLiteral("S")); }
    int stops() const { return m_trace.count(QStringLiteral("P")); }

signals:
    void linesChanged();

private:
    enum class State { Idle, Address, Write, Read, Ignore };
    void settle();
    void onSclRise();
    void onSclFall();
    void onStart();
    void onStop();
    void releaseStretchIfDue();
    void beginStretch();
    // The eighth bit of a byte is in: traces it and pulls SDA for the
    // acknowledge, or lets go of the bus (false) when it is not answered.
    bool answerByte(const char *tag, bool ack);
    // The acknowledge clock is over: SDA released, a new byte begins.
    void leaveAckSlot();
    // The byte a read sends now, and the step to the next one.
    quint8 readByte() const;
    void nextReadByte();
    // Hands a finished write transaction to the device.
    void endTransaction();

    quint8 m_address;
    Device *m_device = nullptr;
    QByteArray m_written;  // of the write transaction in progress
    QByteArray m_toRead;   // of the read in progress
    int m_readPos = 0;
    QByteArray m_regs;
    quint8 m_pointer = 0;
    bool m_ack = true;
    double m_stretchMs = 0;
    double m_stretchOnceMs = 0;

    int m_masterSda = 1, m_masterScl = 1;
    int m_slaveSda = 1, m_slaveScl = 1;
    int m_sda = 1, m_scl = 1;
    double m_stretchUntil = -1;

    State m_state = State::Idle;
    int m_bits = 0;          // bits of the current byte clocked so far
    quint8 m_shift = 0;
    bool m_inAckSlot = false;
    bool m_firstData = true;  // next written byte is the register pointer
    bool m_masterNak = false;
    QStringList m_trace;
};

} // namespace kx::sim
