#pragma once
// The driver of a serial adapter under the real lines of the product's tty.
// While it lives, every line call of every serial port (break, DTR, RTS, the
// modem-line and error-counter polls) goes through it instead of ioctl(2), and
// every read and write of the port through it instead of read(2) and write(2):
// a call it is told to refuse fails with that errno, as the adapter's driver
// answers; the break, the reads and the writes go on to the pseudo-terminal,
// and the modem lines and counters that a pseudo-terminal lacks are answered
// as a UART with these lines does (optionally wired to a simulated device).
//
//   kx::sim::SerialDriverShim driver;
//   driver.refuse[TIOCSBRK] = ENOTTY;   // the USB-serial core without break support
//   driver.refuseOnce(SerialDriverShim::Write, EINTR);   // one write interrupted
#include "ports/serial/kxSerialControl.h"

#include <QHash>
#include <QList>
#include <cerrno>
#include <functional>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace kx::sim {

class SerialDriverShim {
public:
    // The reads and the writes of the port, as requests of their own.
    static constexpr unsigned long Read = ~0ul;
    static constexpr unsigned long Write = ~0ul - 1;

    SerialDriverShim() {
        kxSerialControl::setTtyIoctl([this](int fd, unsigned long request, void *arg) {
            return call(fd, request, arg);
        });
        kxSerialControl::setTtyTransfers(
            [this](int fd, char *data, long size) -> long {
                if (refused(Read, nullptr))
                    return -1;
                return long(::read(fd, data, size_t(size)));
            },
            [this](int fd, const char *data, long size) -> long {
                if (refused(Write, nullptr))
                    return -1;
                return long(::write(fd, data, size_t(size)));
            });
    }
    ~SerialDriverShim() {
        kxSerialControl::setTtyIoctl(nullptr);
        kxSerialControl::setTtyTransfers(nullptr, nullptr);
    }
    SerialDriverShim(const SerialDriverShim &) = delete;
    SerialDriverShim &operator=(const SerialDriverShim &) = delete;

    // Request -> the errno it fails with, at every call.
    QHash<unsigned long, int> refuse;
    // DTR or RTS (TIOCM_DTR, TIOCM_RTS): only changes of these are refused by
    // TIOCMBIS and TIOCMBIC (0: every change).
    int refuseLines = 0;
    // The request fails with err once, at its call after `after` more that go
    // through (a change of `lines` only, as refuseLines).
    void refuseOnce(unsigned long request, int err, int after = 0, int lines = 0) {
        m_once.append({request, err, after, lines});
    }
    bool refusalsPending() const { return !m_once.isEmpty(); }
    // Answer the modem lines and counters (false: the pseudo-terminal answers them).
    bool modemLines = true;
    int outputBits = 0;   // TIOCM_DTR and TIOCM_RTS as set
    int inputBits = 0;    // TIOCM_CD, TIOCM_CTS, TIOCM_DSR, TIOCM_RI as the device gives them
    serial_icounter_struct counters{};  // the line errors the device counted
    // A device on the lines: told every output change and every break change
    // that went through; asked for the input bits when set.
    std::function<void(int outputBits)> onOutputs;
    std::function<void(bool on)> onBreak;
    std::function<int()> inputs;
    // Every request made, in order (reads and writes too).
    QList<unsigned long> calls;

    int count(unsigned long request) const { return int(calls.count(request)); }
    static const char *name(unsigned long request) {
        switch (request) {
        case TIOCSBRK: return "TIOCSBRK";
        case TIOCCBRK: return "TIOCCBRK";
        case TIOCMBIS: return "TIOCMBIS";
        case TIOCMBIC: return "TIOCMBIC";
        case TIOCMGET: return "TIOCMGET";
        case TIOCGICOUNT: return "TIOCGICOUNT";
        case TIOCINQ: return "TIOCINQ";
        case Read: return "read";
        case Write: return "write";
        default: return "?";
        }
    }

private:
    struct Once {
        unsigned long request;
        int err;
        int after;
        int lines;
    };
    QList<Once> m_once;

    static bool changesLines(unsigned long request, const void *arg, int lines) {
        if (lines == 0 || (request != TIOCMBIS && request != TIOCMBIC))
            return true;
        return arg && (*static_cast<const int *>(arg) & lines);
    }
    // Records the call; true (errno set) when it is to fail.
    bool refused(unsigned long request, const void *arg) {
        calls << request;
        for (qsizetype i = 0; i < m_once.size(); ++i) {
            Once &o = m_once[i];
            if (o.request != request || !changesLines(request, arg, o.lines))
                continue;
            if (o.after > 0) {
                --o.after;
                break;
            }
            errno = o.err;
            m_once.removeAt(i);
            return true;
        }
        if (const auto it = refuse.constFind(request); it != refuse.cend() && changesLines(request, arg, refuseLines)) {
            errno = *it;
            return true;
        }
        return false;
    }

    int call(int fd, unsigned long request, void *arg) {
        if (refused(request, arg))
            return -1;
        switch (request) {
        case TIOCSBRK:
        case TIOCCBRK: {
            const int rc = ::ioctl(fd, request, arg);
            if (rc == 0 && onBreak)
                onBreak(request == TIOCSBRK);
            return rc;
        }
        case TIOCMBIS:
        case TIOCMBIC:
            if (!modemLines)
                break;
            if (request == TIOCMBIS)
                outputBits |= *static_cast<int *>(arg);
            else
                outputBits &= ~*static_cast<int *>(arg);
            if (onOutputs)
                onOutputs(outputBits);
            return 0;
        case TIOCMGET:
            if (!modemLines)
                break;
            *static_cast<int *>(arg) = outputBits | (inputs ? inputs() : inputBits);
            return 0;
        case TIOCGICOUNT:
            if (!modemLines)
                break;
            *static_cast<serial_icounter_struct *>(arg) = counters;
            return 0;
        default:
            break;
        }
        return ::ioctl(fd, request, arg);
    }
};

} // namespace kx::sim
