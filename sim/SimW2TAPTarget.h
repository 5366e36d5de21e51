#pragma once
// A device behind a two-wire test access port (W2TAP). It works on pin levels:
// a clock that idles high, a data line that the host drives through its data-out
// pin and reads through its data-in pin (an open-drain line: the device can only
// pull it low), and an optional active-low reset. On the falling clock edge it
// takes the data-out level, on the rising edge it acts on it and sets what the
// host reads before the next pulse.
//
// Frames: start pulse, two instruction bits (1 1 address write, 0 1 address
// read, 1 0 data write, 0 0 data read), then the address (least significant bit
// first) and a stop pulse, or a turnaround pulse and eight address bits out, or
// two length bits, the data and the acknowledge / ready polls. A data frame
// carries length code + 1 bytes unless a byte count is set for the next frames.
//
// The lines come from the simulated parallel port (attach) with the port's
// hardware inversion, or from a host that operates them itself (the TAPComm
// events): pulse(), setDataOut(), dataIn(), resetPulse().
#include "LptRegisterFile.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <optional>

namespace kx::sim {

class SimW2TAPTarget final : public LptRegisterFile::LinePeer {
public:
    struct Frame {
        enum Kind { AddressWrite, AddressRead, DataWrite, DataRead, Reset } kind;
        int address = 0;      // the address register during the frame
        int lengthCode = 0;   // data frames
        QByteArray bytes;     // written or sent
        int polls = 0;        // acknowledge / ready polls answered
        int pulses = 0;       // clock pulses of the frame, polls included
        bool complete = false;
        QString text() const;  // "AW 5A", "AR 3F", "DW[1] 01 A0 p1", "DR[2] 0A FF p3", "RESET"
    };

    SimW2TAPTarget();
    ~SimW2TAPTarget() override;

    // Port wiring as the driver's signal numbers (enumLPTSignals); -1 for a line
    // that is not on the port. Defaults: clock 23, data out 22, data in 17, no reset.
    void attach(LptRegisterFile &port, quint32 baseAddress = 0x378);
    void detach();
    void setSignals(int clock, int dataIn, int dataOut, int reset);

    // Device behaviour.
    // Polls answered low before the line is released; -1: never released.
    void setPollsBeforeAnswer(int polls) { m_pollsBeforeAnswer = polls; }
    // Bytes of the next data frames regardless of the length code.
    void setDataBytes(std::optional<int> count) { m_dataBytes = count; }
    void setAddressRegister(int address) { m_address = address; }
    int addressRegister() const { return m_address; }
    // The bytes a data read sends at an address (0x00 after the stored ones).
    void setRegister(int address, const QByteArray &bytes) { m_registers[address] = bytes; }
    QByteArray registerAt(int address) const { return m_registers.value(address); }
    // Back to idle, as after a reset pulse, without recording one.
    void resync();

    // Lines operated directly (a host answering TAPComm, or a test).
    void pulse();
    void setClock(int level);
    void setDataOut(int level);
    void setReset(int level);
    void resetPulse();
    int dataIn() const;

    // What was seen.
    const QList<Frame> &frames() const { return m_frames; }
    QStringList frameTexts() const;
    int pulses() const { return m_pulses; }
    // The data-out level at every falling clock edge, in order.
    const QList<int> &sampledBits() const { return m_sampled; }
    void clearRecord();

    // LptRegisterFile::LinePeer
    void written(quint32 address, quint8 value) override;
    bool supplies(quint32 address, quint8 &value) override;

private:
    enum class State { Idle, Instruction, AddressIn, AddressStop, Turnaround, AddressOut, LengthBits, DataIn,
                       WriteStop, Polls, DataOut };
    void fallingEdge();
    void risingEdge();
    void startFrame(Frame::Kind kind);
    int frameBytes() const;
    void releaseLine() { m_drive = 1; }
    // Pin levels of the port registers.
    int portPin(int signal) const;

    LptRegisterFile *m_port = nullptr;
    quint32 m_base = 0x378;
    int m_clockSignal = 23, m_dataInSignal = 17, m_dataOutSignal = 22, m_resetSignal = -1;
    quint8 m_data = 0, m_ctrl = 0;

    // Line levels.
    int m_clock = 1, m_dataOut = 1, m_reset = 1;
    int m_drive = 1;  // 0: the device pulls the data line low
    int m_sample = 1;

    // Protocol.
    State m_state = State::Idle;
    int m_bitCount = 0;
    int m_shift = 0;
    int m_instruction = 0;
    int m_pollsBeforeAnswer = 0;
    int m_pollsDone = 0;
    std::optional<int> m_dataBytes;
    int m_address = 0;
    QMap<int, QByteArray> m_registers;
    QByteArray m_out;  // bytes being sent
    int m_outBit = 0;

    QList<Frame> m_frames;
    QList<int> m_sampled;
    int m_pulses = 0;
};

} // namespace kx::sim
