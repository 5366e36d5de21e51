/*
 * Runs the slave as a state machine fed by line changes. Each drive or level query goes through
 * settle, which recomputes both lines and turns a change of SCL into a clock edge and a change of
 * SDA under high SCL into a start or stop. Rising edges sample SDA; falling edges move the state
 * on and set what the slave drives for the next clock. No timer runs, so a clock stretch ends at
 * the first call after its deadline.
 */
#include "SimI2CSlave.h"

#include "kxClock.h"

namespace kx::sim {

namespace {
QString hex2(quint8 b) { return QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper(); }
}

SimI2CSlave::SimI2CSlave(quint8 address7, QObject *parent)
    : QObject(parent), m_address(address7), m_regs(256, '\0') {}

void SimI2CSlave::masterDrive(int line, int level) {
    (line == SDA ? m_masterSda : m_masterScl) = level ? 1 : 0;
    settle();
}

int SimI2CSlave::level(int line) {
    settle();
    return line == SDA ? m_sda : m_scl;
}

bool SimI2CSlave::busIdle() {
    settle();
    return m_sda == 1 && m_scl == 1;
}

void SimI2CSlave::releaseStretchIfDue() {
    if (m_stretchUntil >= 0 && currentClock().nowMs() >= m_stretchUntil) {
        m_slaveScl = 1;
        m_stretchUntil = -1;
    }
}

// A one-time stretch takes precedence over the permanent one and is used up here. This runs on a
// falling edge with SCL already low, so holding the line adds no edge of its own.
void SimI2CSlave::beginStretch() {
    const double ms = m_stretchOnceMs > 0 ? m_stretchOnceMs : m_stretchMs;
    m_stretchOnceMs = 0;
    if (ms > 0) {
        m_slaveScl = 0;
        m_stretchUntil = currentClock().nowMs() + ms;
    }
}

void SimI2CSlave::settle() {
    releaseStretchIfDue();
    const int oldSda = m_sda, oldScl = m_scl;
    m_sda = m_masterSda & m_slaveSda;
    m_scl = m_masterScl & m_slaveScl;
    // SCL is looked at first. If a stretch runs out in the same call in which the master moves
    // SDA, both lines change at once, and that counts as a clock edge, not as a start or stop.
    if (m_scl != oldScl) {
        if (m_scl)
            onSclRise();
        else
            onSclFall();
    } else if (m_scl && m_sda != oldSda) {
        if (m_sda)
            onStop();
        else
            onStart();
    }
    // The slave's own reaction changes lines only while SCL is low, which is no condition.
    m_sda = m_masterSda & m_slaveSda;
    m_scl = m_masterScl & m_slaveScl;
    // Compared with the levels on entry, so one signal covers the master's change and the slave's
    // reaction.
    if (m_sda != oldSda || m_scl != oldScl)
        emit linesChanged();
}

quint8 SimI2CSlave::readByte() const {
    if (!m_device)
        return quint8(m_regs[m_pointer]);
    return m_readPos < m_toRead.size() ? quint8(m_toRead[m_readPos]) : 0xFF;
}

// The 8-bit pointer wraps from FF to 00, which keeps it inside the 256 registers.
void SimI2CSlave::nextReadByte() {
    if (m_device)
        ++m_readPos;
    else
        ++m_pointer;
}

void SimI2CSlave::endTransaction() {
    if (m_device && m_state == State::Write)
        m_device->written(m_written);
    m_written.clear();
}

void SimI2CSlave::onStart() {
    // Must come before the state changes: endTransaction hands bytes over only while the state is
    // still Write.
    endTransaction();
    m_state = State::Address;
    m_bits = 0;
    m_shift = 0;
    m_inAckSlot = false;
    m_slaveSda = 1;
    m_firstData = true;
    m_trace << QStringLiteral("S");
}

void SimI2CSlave::onStop() {
    endTransaction();
    m_state = State::Idle;
    m_inAckSlot = false;
    m_slaveSda = 1;
    m_trace << QStringLiteral("P");
}

void SimI2CSlave::onSclRise() {
    switch (m_state) {
    case State::Address:
    case State::Write:
        if (!m_inAckSlot && m_bits < 8) {
            // Most significant bit first, taken from the bus level and not from what the master
            // drives.
            m_shift = quint8((m_shift << 1) | m_sda);
            ++m_bits;
        }
        break;
    case State::Read:
        if (m_inAckSlot)
            m_masterNak = m_sda == 1;
        break;
    default:
        break;
    }
}

bool SimI2CSlave::answerByte(const char *tag, bool ack) {
    m_trace << QStringLiteral("%1:%2%3").arg(QLatin1String(tag), hex2(m_shift), ack ? "+" : "-");
    if (!ack) {
        // The slave then stays off the bus until the next start.
        m_state = State::Ignore;
        return false;
    }
    m_slaveSda = 0;
    m_inAckSlot = true;
    return true;
}

void SimI2CSlave::leaveAckSlot() {
    m_inAckSlot = false;
    m_slaveSda = 1;
    m_bits = 0;
    beginStretch();
}

void SimI2CSlave::onSclFall() {
    switch (m_state) {
    case State::Address:
        if (!m_inAckSlot && m_bits == 8) {
            // With address 60, the byte C0 matches (C0 >> 1 = 60) and asks for a write; C1 matches
            // too and asks for a read. The fall right after a start comes with m_bits at 0 and
            // does nothing.
            answerByte("A", (m_shift >> 1) == m_address && m_ack);
        } else if (m_inAckSlot) {
            leaveAckSlot();
            if (m_shift & 1) {
                m_state = State::Read;
                if (m_device) {
                    m_toRead = m_device->toRead();
                    m_readPos = 0;
                }
                // Bit 7 has to be on the line now, since the master samples it at the next rise.
                m_slaveSda = (readByte() >> 7) & 1;
            } else {
                m_state = State::Write;
                m_shift = 0;
            }
        }
        break;
    case State::Write:
        if (!m_inAckSlot && m_bits == 8) {
            if (!answerByte("W", m_ack))
                return;
            if (m_device)
                m_written.append(char(m_shift));
            else if (m_firstData)
                m_pointer = m_shift;
            else
                m_regs[m_pointer++] = char(m_shift);
            m_firstData = false;
        } else if (m_inAckSlot) {
            leaveAckSlot();
            m_shift = 0;
        }
        break;
    case State::Read:
        if (!m_inAckSlot) {
            // Bit 7 went out before the first clock, so the n-th fall puts out bit 7 - n. The
            // eighth releases SDA for the master's acknowledge.
            ++m_bits;
            if (m_bits < 8) {
                m_slaveSda = (readByte() >> (7 - m_bits)) & 1;
            } else {
                m_slaveSda = 1;
                m_inAckSlot = true;
            }
        } else {
            m_inAckSlot = false;
            // Traced before the step, because readByte depends on the position. The step is taken
            // even after a refusal, so a later register read goes on behind the last byte sent.
            m_trace << QStringLiteral("R:%1%2").arg(hex2(readByte()), m_masterNak ? "-" : "+");
            nextReadByte();
            if (m_masterNak) {
                m_state = State::Ignore;
                m_slaveSda = 1;
            } else {
                m_bits = 0;
                m_slaveSda = (readByte() >> 7) & 1;
            }
        }
        break;
    default:
        break;
    }
}

} // namespace kx::sim
