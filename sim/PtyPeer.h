#pragma once
// The far end of a serial line, on a pseudo-terminal pair. The product opens
// slavePath() like any serial device (KXLIB_COM<n> or the control's path); the
// test or a simulated device drives the master side: it reads what the product
// wrote, writes what a device answers, and closes the master to make the device
// vanish.
#include <QByteArray>
#include <QObject>
#include <QString>

class QSocketNotifier;

namespace kx::sim {

class PtyPeer : public QObject {
    Q_OBJECT
public:
    explicit PtyPeer(QObject *parent = nullptr);
    ~PtyPeer() override;

    // False when no pseudo-terminal could be made (the reason in errorText()).
    bool isOpen() const { return m_master >= 0; }
    QString errorText() const { return m_error; }
    // The device path the product opens (e.g. /dev/pts/3).
    QString slavePath() const { return m_slavePath; }
    int masterFd() const { return m_master; }

    // Sets KXLIB_COM<port> to slavePath() for this peer's lifetime.
    void mapToPort(int port);

    // What the product wrote and is waiting now, without waiting.
    QByteArray readAvailable();
    // Waits (real time, letting events run) until `count` bytes came or
    // timeoutMs passed; returns what came, possibly fewer.
    QByteArray read(int count, int timeoutMs = 1000);
    // Waits until nothing more arrives for quietMs (at most timeoutMs in all).
    QByteArray readUntilQuiet(int quietMs = 30, int timeoutMs = 1000);
    // Device answer: the bytes reach the product's input at once.
    bool write(const QByteArray &bytes);

    // Turns on readyRead (a notifier on the master side) for simulated devices
    // that answer as bytes arrive.
    void setNotify(bool on);

    // The device vanishes: the master side is closed; the product's next read
    // or poll of the slave fails.
    void closeMaster();

signals:
    void readyRead();

private:
    int m_master = -1;
    int m_slave = -1;   // held so the line stays up while the product reopens
    QString m_slavePath;
    QString m_error;
    QByteArray m_envName;
    QSocketNotifier *m_notifier = nullptr;
};

} // namespace kx::sim
