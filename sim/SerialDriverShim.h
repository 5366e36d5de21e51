#pragma once
// The driver of a serial adapter under the real lines of the product's tty.
// While it lives, every line call of every serial port (break, DTR, RTS, the
// modem-line and error-counter polls) goes through it instead of ioctl(2): a
// call it is told to refuse fails with that errno, as the adapter's driver
// answers; the break goes on to the real ioctl of the pseudo-terminal, and the
// modem lines and counters that a pseudo-terminal lacks are answered as a UART
// with these lines does (optionally wired to a simulated device).
//
//   kx::sim::SerialDriverShim driver;
//   driver.refuse[TIOCSBRK] = ENOTTY;   // the USB-serial core without break support
#include "ports/serial/kxSerialControl.h"

#include <QHash>
#include <QList>
#include <cerrno>
#include <functional>
#include <linux/serial.h>
#include <sys/ioctl.h>

namespace kx::sim {

class SerialDriverShim {
public:
    SerialDriverShim() {
        kxSerialControl::setTtyIoctl([this](int fd, unsigned long request, void *arg) {
            return call(fd, request, arg);
        });
    }
    ~SerialDriverShim() { kxSerialControl::setTtyIoctl(nullptr); }
    SerialDriverShim(const SerialDriverShim &) = delete;
    SerialDriverShim &operator=(const SerialDriverShim &) = delete;

    // Request -> the errno it fails with.
    QHash<unsigned long, int> refuse;
    // Answer the modem lines and counters (false: the pseudo-terminal answers them).
    bool modemLines = true;
    int outputBits = 0;   // TIOCM_DTR and TIOCM_RTS as set
    int inputBits = 0;    // TIOCM_CD, TIOCM_CTS, TIOCM_DSR, TIOCM_RI as the device gives them
    // A device on the lines: told every output change and every break change
    // that went through; asked for the input bits when set.
    std::function<void(int outputBits)> onOutputs;
    std::function<void(bool on)> onBreak;
    std::function<int()> inputs;
    // Every request made, in order.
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
        default: return "?";
        }
    }

private:
    int call(int fd, unsigned long request, void *arg) {
        calls << request;
        if (const auto it = refuse.constFind(request); it != refuse.cend()) {
            errno = *it;
            return -1;
        }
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
            *static_cast<serial_icounter_struct *>(arg) = {};
            return 0;
        default:
            break;
        }
        return ::ioctl(fd, request, arg);
    }
};

} // namespace kx::sim
