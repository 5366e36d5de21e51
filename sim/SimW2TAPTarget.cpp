/*
 * Plays the target end of a clocked serial link, driven either directly through the line setters
 * or by writes to a parallel port's registers. A falling clock edge samples the host's data and
 * the next rising edge feeds that bit to a state machine, which decodes frames and decides what
 * the target drives. Once the instruction bits are in, a frame is added to the record and later
 * states fill in that last entry. The selected address and the register contents outlive a frame,
 * so data frames use the address set earlier.
 */
#include "SimW2TAPTarget.h"

#include <QStringList>

namespace kx::sim {

namespace {

// Control pins that the port's hardware inverts (strobe, auto feed, select in),
// and the inverted status pin (busy).
constexpr quint8 kCtrlHardwareInversion = 0x0B;
constexpr quint8 kStatusHardwareInversion = 0x80;

// The quint8 cast keeps a byte such as 0xAB from being formatted as a negative number where char
// is signed.
QString hexBytes(const QByteArray &bytes) {
    QStringList parts;
    for (char c : bytes)
        parts << QStringLiteral("%1").arg(quint8(c), 2, 16, QLatin1Char('0')).toUpper();
    return parts.join(QLatin1Char(' '));
}

} // namespace

// A finished two-byte write answered on its first poll reads "DW[1] 34 12 p1"; the brackets hold
// the length code, not the byte count.
QString SimW2TAPTarget::Frame::text() const {
    const QString hex = QStringLiteral("%1").arg(address, 2, 16, QLatin1Char('0')).toUpper();
    QString t;
    switch (kind) {
    case AddressWrite: t = QStringLiteral("AW ") + hex; break;
    case AddressRead: t = QStringLiteral("AR ") + hex; break;
    case DataWrite:
    case DataRead:
        t = QStringLiteral("%1[%2]").arg(kind == DataWrite ? "DW" : "DR").arg(lengthCode);
        if (!bytes.isEmpty())
            t += QLatin1Char(' ') + hexBytes(bytes);
        t += QStringLiteral(" p%1").arg(polls);
        break;
    case Reset: t = QStringLiteral("RESET"); break;
    }
    return complete ? t : t + QStringLiteral(" (cut)");
}

SimW2TAPTarget::SimW2TAPTarget() = default;

SimW2TAPTarget::~SimW2TAPTarget() { detach(); }

// The base address is the data register, with status at +1 and control at +2. Both output
// registers are copied first, so a later write to one is judged with the real level of the other.
void SimW2TAPTarget::attach(LptRegisterFile &port, quint32 baseAddress) {
    detach();
    m_port = &port;
    m_base = baseAddress;
    m_data = port.value(baseAddress);
    m_ctrl = port.value(baseAddress + 2);
    port.setLinePeer(this);
}

void SimW2TAPTarget::detach() {
    if (m_port)
        m_port->setLinePeer(nullptr);
    m_port = nullptr;
}

void SimW2TAPTarget::setSignals(int clock, int dataIn, int dataOut, int reset) {
    m_clockSignal = clock;
    m_dataInSignal = dataIn;
    m_dataOutSignal = dataOut;
    m_resetSignal = reset;
}

// Abandons a frame in progress. Its entry stays incomplete and prints with "(cut)", while the
// address and registers are kept.
void SimW2TAPTarget::resync() {
    m_state = State::Idle;
    m_bitCount = 0;
    releaseLine();
}

// Call it between frames, since the states after the instruction work on the last recorded frame.
void SimW2TAPTarget::clearRecord() {
    m_frames.clear();
    m_sampled.clear();
    m_pulses = 0;
}

QStringList SimW2TAPTarget::frameTexts() const {
    QStringList out;
    for (const Frame &f : m_frames)
        out << f.text();
    return out;
}

// ---- Lines ---------------------------------------------------------------------------

void SimW2TAPTarget::setClock(int level) {
    level = level ? 1 : 0;
    // Port writes often repeat the same clock level; only a change counts as an edge.
    if (level == m_clock)
        return;
    m_clock = level;
    if (level == 0)
        fallingEdge();
    else
        risingEdge();
}

void SimW2TAPTarget::pulse() {
    setClock(0);
    setClock(1);
}

void SimW2TAPTarget::setDataOut(int level) { m_dataOut = level ? 1 : 0; }

void SimW2TAPTarget::setReset(int level) {
    level = level ? 1 : 0;
    if (level == m_reset)
        return;
    m_reset = level;
    if (level == 0) {
        // Runs before the reset entry is added, so an interrupted frame stays in the record just
        // ahead of it.
        resync();
        Frame f;
        f.kind = Frame::Reset;
        f.complete = true;
        m_frames << f;
    }
}

void SimW2TAPTarget::resetPulse() {
    setReset(0);
    setReset(1);
}

// The shared line is high only when neither side pulls it low.
int SimW2TAPTarget::dataIn() const { return m_dataOut & m_drive; }

// ---- Protocol --------------------------------------------------------------------------

void SimW2TAPTarget::fallingEdge() {
    // Data changed while the clock is low has no effect until the next falling edge.
    m_sample = m_dataOut;
    m_sampled << m_sample;
}

int SimW2TAPTarget::frameBytes() const {
    // Without an override, length codes 0 to 3 mean 1 to 4 bytes.
    return m_dataBytes ? *m_dataBytes : m_frames.last().lengthCode + 1;
}

void SimW2TAPTarget::startFrame(Frame::Kind kind) {
    Frame f;
    f.kind = kind;
    f.address = m_address;
    f.pulses = 3;  // start and the two instruction bits
    m_frames << f;
}

void SimW2TAPTarget::risingEdge() {
    ++m_pulses;
    const int bit = m_sample;
    // The first three pulses are preset by startFrame(). An address write thus ends at 12: 3, plus
    // 8 address bits, plus the stop.
    if (m_state != State::Idle && m_state != State::Instruction && !m_frames.isEmpty())
        ++m_frames.last().pulses;
    switch (m_state) {
    case State::Idle:
        m_state = State::Instruction;
        m_bitCount = 0;
        m_instruction = 0;
        break;
    case State::Instruction:
        // Bits arrive lowest first, so a 1 followed by a 0 gives instruction 1, a data write.
        m_instruction |= bit << m_bitCount;
        if (++m_bitCount < 2)
            break;
        m_bitCount = 0;
        m_shift = 0;
        switch (m_instruction) {
        case 3: startFrame(Frame::AddressWrite); m_state = State::AddressIn; break;
        case 2: startFrame(Frame::AddressRead); m_state = State::Turnaround; break;
        case 1: startFrame(Frame::DataWrite); m_state = State::LengthBits; break;
        default: startFrame(Frame::DataRead); m_state = State::LengthBits; break;
        }
        break;
    case State::AddressIn:
        m_shift |= bit << m_bitCount;
        if (++m_bitCount == 8)
            m_state = State::AddressStop;
        break;
    case State::AddressStop:
        // The new address counts only from the stop pulse; a frame cut earlier leaves the old one
        // selected.
        m_address = m_shift;
        m_frames.last().address = m_address;
        m_frames.last().complete = true;
        m_state = State::Idle;
        break;
    case State::Turnaround:
        m_outBit = 0;
        m_drive = m_address & 1;
        m_state = State::AddressOut;
        break;
    case State::AddressOut:
        // The turnaround already put bit 0 on the line, so each pulse here moves to the next bit
        // and the eighth ends the frame.
        if (++m_outBit < 8) {
            m_drive = (m_address >> m_outBit) & 1;
        } else {
            releaseLine();
            m_frames.last().complete = true;
            m_state = State::Idle;
        }
        break;
    case State::LengthBits:
        m_frames.last().lengthCode |= bit << m_bitCount;
        if (++m_bitCount < 2)
            break;
        m_bitCount = 0;
        m_shift = 0;
        // Reads, and writes whose byte count is overridden to zero, have no incoming data and skip
        // ahead.
        m_state = m_frames.last().kind == Frame::DataWrite && frameBytes() > 0 ? State::DataIn : State::WriteStop;
        break;
    case State::DataIn:
        m_shift |= bit << m_bitCount;
        if (++m_bitCount < 8)
            break;
        m_frames.last().bytes.append(char(m_shift));
        m_bitCount = 0;
        m_shift = 0;
        if (m_frames.last().bytes.size() >= frameBytes())
            m_state = State::WriteStop;
        break;
    case State::WriteStop:
        // The stop pulse of a write, the turnaround of a read: the polls follow.
        m_pollsDone = 0;
        // Zero lets the very first poll find the answer. A negative setting holds the line low
        // through every poll, as a target that never answers.
        m_drive = m_pollsBeforeAnswer == 0 ? 1 : 0;
        m_state = State::Polls;
        break;
    case State::Polls: {
        Frame &f = m_frames.last();
        ++f.polls;
        if (m_drive == 0) {
            ++m_pollsDone;
            // With a setting of 2, two polls find the line low and the third takes the answer, so
            // the frame shows p3.
            if (m_pollsBeforeAnswer >= 0 && m_pollsDone >= m_pollsBeforeAnswer)
                releaseLine();
            break;
        }
        // The host has read the answer.
        if (f.kind == Frame::DataWrite) {
            QByteArray &reg = m_registers[m_address];
            // Stored only now, so a write cut off during its polls changes nothing. The old
            // contents are replaced whole, even by fewer bytes.
            reg = f.bytes;
            f.complete = true;
            m_state = State::Idle;
            break;
        }
        const int n = frameBytes();
        // Fits the register to the frame: 34 12 read as four bytes gives 34 12 00 00, and a longer
        // value is cut.
        m_out = m_registers.value(m_address).left(n);
        m_out.append(QByteArray(n - m_out.size(), '\0'));
        // Recorded before shifting starts, so even a cut read shows all its bytes.
        f.bytes = m_out;
        m_outBit = 0;
        if (n == 0) {
            f.complete = true;
            m_state = State::Idle;
        } else {
            m_drive = quint8(m_out.at(0)) & 1;
            m_state = State::DataOut;
        }
        break;
    }
    case State::DataOut:
        if (++m_outBit < m_out.size() * 8) {
            // Bytes go out in order, lowest bit first: bit 9 is bit 1 of the second byte.
            m_drive = (quint8(m_out.at(m_outBit / 8)) >> (m_outBit % 8)) & 1;
        } else {
            releaseLine();
            m_frames.last().complete = true;
            m_state = State::Idle;
        }
        break;
    }
}

// ---- The port ---------------------------------------------------------------------------

int SimW2TAPTarget::portPin(int signal) const {
    // A signal number is register times ten plus bit, so 23 is control bit 3. That pin is
    // inverted: writing 0x08 to control makes it low.
    const int reg = signal / 10, bit = signal % 10;
    if (reg == 0)
        return (m_data >> bit) & 1;
    if (reg == 2)
        return (quint8(m_ctrl ^ kCtrlHardwareInversion) >> bit) & 1;
    return 1;
}

void SimW2TAPTarget::written(quint32 address, quint8 value) {
    if (address == m_base)
        m_data = value;
    else if (address == m_base + 2)
        m_ctrl = value;
    else
        return;
    // Negative numbers and status-register signals are not pins the host can drive through a
    // write.
    auto onPort = [](int signal) { return signal >= 0 && signal / 10 != 1; };
    if (onPort(m_dataOutSignal))
        setDataOut(portPin(m_dataOutSignal));
    if (onPort(m_resetSignal))
        setReset(portPin(m_resetSignal));
    // The clock comes last so that one write changing data and clock together is sampled with the
    // new data.
    if (onPort(m_clockSignal))
        setClock(portPin(m_clockSignal));
}

bool SimW2TAPTarget::supplies(quint32 address, quint8 &value) {
    if (address != m_base + 1)
        return false;
    // Only status bits 3 to 7 are pins; the low three read as 0.
    quint8 pins = 0xF8;
    if (m_dataInSignal / 10 == 1 && m_dataInSignal % 10 >= 3) {
        const quint8 bit = quint8(1u << (m_dataInSignal % 10));
        pins = dataIn() ? quint8(pins | bit) : quint8(pins & ~bit);
    }
    // The busy bit reads inverted. With data on signal 17, a high line gives 0x78 and a low line
    // gives 0xF8.
    value = quint8(pins ^ kStatusHardwareInversion);
    return true;
}

} // namespace kx::sim
