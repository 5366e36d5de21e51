// The LIN side of the simulated 5180x chip.
#include "Sim5180xChip.h"

#include "kxLinFrame.h"

namespace kx::sim {

namespace {

bool allFF(const QByteArray &f, int from) {
    for (int i = from; i < f.size(); ++i)
        if (quint8(f[i]) != 0xFF)
            return false;
    return true;
}

// Data bytes each ROM pointer's frames carry (the reads are answered by the chip).
constexpr int kRomLength[Sim5180xChip::kRomPointers] = {2, 4, 0, 0, 2, 2, 4, 8, 2, 4};

// Names of the commands as the LIN commander knows them.
const char *linCommandName(quint8 cmd) {
    switch (cmd) {
    case Sim5180xChip::GetActualPosition: return "GetActualPosition";
    case 0x81: return "GetFullStatus";
    case 0x82: return "GetOTPParam";
    case 0x84: return "GoToSecurePosition";
    case 0x85: return "HardStop";
    case 0x86: return "ResetPosition";
    case 0x87: return "ResetToDefaults";
    case 0x88: return "RunInit";
    case 0x89: return "SetMotorParam";
    case 0x8A: return "EmulOTPParam";
    case 0x8B: return "SetPosition";
    case 0x8F: return "SoftStop";
    case 0x90: return "SetOTPParam";
    case 0x91: return "AssignId";
    case 0x96: return "SetStallParam";
    case 0x97: return "RunVelocity";
    case 0x9F: return "TestBemf";
    default: return nullptr;
    }
}

} // namespace

void Sim5180xChip::attach(SimLinSlave &slave) {
    if (m_linSlave)
        m_linSlave->setNode(nullptr);
    m_linSlave = &slave;
    slave.setNode(this);
}

int Sim5180xChip::romId(int romPointer) const {
    return romPointer >= 0 && romPointer < kRomPointers ? m_romIds.at(size_t(romPointer)) : -1;
}

int Sim5180xChip::romOfFrame(quint8 id) const {
    for (int rom = 0; rom < kRomPointers; ++rom)
        if (rom != RomSetPosShort2 && rom != RomPreparation && m_romIds.at(size_t(rom)) == id)
            return rom;
    // Two motors' short positions come on the identifier's low four bits plus
    // 0x20; the preparation frame on the identifier with bit 5 cleared.
    const int short2 = m_romIds.at(RomSetPosShort2);
    if (short2 >= 0 && (short2 % 16) + 0x20 == id)
        return RomSetPosShort2;
    const int prep = m_romIds.at(RomPreparation);
    if (prep >= 0 && (prep & 0xDF) == id)
        return RomPreparation;
    return -1;
}

// ---- The slave's node ----------------------------------------------------------------------

int Sim5180xChip::frameLength(quint8 id) {
    if (id == kMasterRequestId || id == kSlaveResponseId)
        return 8;
    const int rom = romOfFrame(id);
    return rom < 0 ? -1 : kRomLength[rom];
}

QByteArray Sim5180xChip::response(quint8 id) {
    if (id == kSlaveResponseId) {
        if (m_pending.isEmpty())
            return {};
        m_asleep = false;
        return m_pending.takeFirst();
    }
    const int rom = romOfFrame(id);
    if (rom != RomGetActualPos && rom != RomGetStatus)
        return {};
    m_asleep = false;
    // The identifier's length code gives the answer's length.
    const int n = LinFrame::AnswerLength(id) + 1;
    m_commands << QString::fromLatin1(rom == RomGetActualPos ? "GetActualPosition" : "GetStatus");
    return (rom == RomGetActualPos ? actualPositionAnswer() : statusAnswer()).left(n);
}

void Sim5180xChip::frameEnded(const SimLinSlave::Frame &frame) {
    QByteArray bytes;
    if (frame.pid >= 0)
        bytes.append(char(frame.pid));
    bytes += frame.data;
    m_linFrames << hexText(bytes);
    if (!frame.syncOk) {
        refuse(bytes, QStringLiteral("no sync byte"));
        return;
    }
    if (frame.pid < 0 || !frame.pidOk) {
        refuse(bytes, QStringLiteral("parity bits of the identifier are wrong"));
        return;
    }
    if (frame.answered)
        return;
    const quint8 id = quint8(frame.pid) & 0x3F;
    const int length = frameLength(id);
    if (length < 0) {
        refuse(bytes, QStringLiteral("identifier not assigned"));
        return;
    }
    if (frame.data.isEmpty() && id == kSlaveResponseId)
        return;  // nothing to answer: the header passes unanswered
    if (frame.data.size() != length + 1) {
        refuse(bytes, QStringLiteral("%1 data bytes, %2 expected").arg(frame.data.size() - 1).arg(length));
        return;
    }
    if (!frame.checksumOk()) {
        refuse(bytes, QStringLiteral("checksum wrong"));
        return;
    }
    m_asleep = false;
    const QByteArray data = frame.data.left(length);
    if (id == kMasterRequestId)
        masterRequest(data);
    else if (id == kSlaveResponseId)
        refuse(bytes, QStringLiteral("data on the slave-response identifier"));
    else
        linTake(data, romOfFrame(id));
}

// ---- Frames ------------------------------------------------------------------------------------

void Sim5180xChip::taken(const char *name) { m_commands << QString::fromLatin1(name); }

bool Sim5180xChip::addressed(int addressByte) const {
    // Bit 7 cleared: broadcast to every chip.
    return (addressByte & 0x80) == 0 || (addressByte & 0x7F) == m_motorAddress;
}

bool Sim5180xChip::offers(quint8 cmd, bool viaMasterRequest) const {
    switch (cmd) {
    case 0x87: return m_variant == ZEPH51801;                       // ResetToDefaults
    case 0x96: return m_variant != ZEPH51801;                       // SetStallParam
    case 0x97: return m_variant == ZEPH51803;                       // RunVelocity
    case 0x9F:                                                      // GetOTPParamEx / TestBemf
        return viaMasterRequest ? m_variant == ZEPH51807 : m_variant == ZEPH51803;
    default: return true;
    }
}

void Sim5180xChip::masterRequest(const QByteArray &d) {
    if (at(d, 0) == 0x00) {
        if (!allFF(d, 1)) {
            refuse(d, QStringLiteral("sleep frame not filled with FF"));
            return;
        }
        m_pending.clear();
        m_asleep = true;
        taken("Sleep");
        return;
    }
    if (at(d, 0) != 0x80) {
        refuse(d, QStringLiteral("first data byte is not 80"));
        return;
    }
    if ((at(d, 1) & 0x80) == 0) {
        refuse(d, QStringLiteral("command byte without bit 7"));
        return;
    }
    const quint8 cmd = quint8(at(d, 1));
    // A new request replaces answers nobody fetched.
    m_pending.clear();
    if (cmd == SetPosition) {
        // Two motors: each address byte with bit 7 set, then its position.
        if (addressed(at(d, 2)))
            m_targetPos = m_actualPos = quint16(at(d, 3) << 8 | at(d, 4));
        else if ((at(d, 5) & 0x7F) == m_motorAddress && (at(d, 5) & 0x80))
            m_targetPos = m_actualPos = quint16(at(d, 6) << 8 | at(d, 7));
        else
            return;
        taken("SetPosition");
        return;
    }
    if (!addressed(at(d, 2)))
        return;  // meant for another chip
    const char *name = linCommandName(cmd);
    if (!name || !offers(cmd, true)) {
        refuse(d, QStringLiteral("no master-request command of this chip"));
        return;
    }
    switch (cmd) {
    case GetActualPosition:
    case 0x81:
    case 0x82:
    case 0x9F:
        if (queueRead(d, cmd))
            m_commands << QString::fromLatin1(cmd == 0x9F ? "GetOTPParamEx" : name);
        return;
    case 0x88: {
        // RunInit: Vmax|Vmin, Pos1, Pos2.
        DualPositioning p;
        p.vmax = at(d, 3) >> 4;
        p.vmin = at(d, 3) & 15;
        p.pos1 = at(d, 4) << 8 | at(d, 5);
        p.pos2 = at(d, 6) << 8 | at(d, 7);
        m_dual = p;
        break;
    }
    case 0x89:
        linSetMotorParam(d);
        return;
    case 0x8A:
        linOtpCommand(d, false);
        return;
    case 0x90:
        linOtpCommand(d, true);
        return;
    case 0x91:
        assignId(d);
        return;
    case 0x96:
        linSetStallParam(d);
        return;
    default:
        refuse(d, QStringLiteral("no master-request command"));
        return;
    }
    taken(name);
}

bool Sim5180xChip::queueRead(const QByteArray &d, quint8 cmd) {
    if (d.size() > 3 && !allFF(d, 3))
        return refuse(d, QStringLiteral("read request not filled with FF"));
    switch (cmd) {
    case GetActualPosition: m_pending = {actualPositionAnswer()}; break;
    case 0x81: m_pending = {fullStatus1(), fullStatus2()}; break;
    case 0x82: m_pending = {otpAnswer()}; break;
    case 0x9F: m_pending = {otpExAnswer()}; break;
    default: return false;
    }
    return true;
}

void Sim5180xChip::linTake(const QByteArray &d, int rom) {
    switch (rom) {
    case RomGeneralPurpose2: generalPurpose2(d); return;
    case RomGeneralPurpose4: generalPurpose4(d); return;
    case RomSetPosition:
        // The identifier is this chip's own: no address in the frame.
        m_targetPos = m_actualPos = quint16(at(d, 0) << 8 | at(d, 1));
        taken("SetPosition");
        return;
    case RomSetPosShort1:
    case RomSetPosShort2:
    case RomSetPosShort4: setPosShort(d, rom); return;
    case RomPreparation: preparation(d); return;
    case RomSetPosParam: setPosParam(d); return;
    default: refuse(d, QStringLiteral("data on a read identifier")); return;
    }
}

void Sim5180xChip::generalPurpose2(const QByteArray &d) {
    // Command Or 80, address byte.
    if (!addressed(at(d, 1)))
        return;
    const quint8 cmd = quint8(at(d, 0));
    switch (cmd) {
    case 0x84: case 0x85: case 0x86: case 0x87: case 0x8F: case 0x97: case 0x9F: break;
    default: refuse(d, QStringLiteral("no two-byte command")); return;
    }
    if (!offers(cmd, false)) {
        refuse(d, QStringLiteral("not a command of this chip"));
        return;
    }
    if (cmd == ResetPosition)
        m_targetPos = m_actualPos = 0;
    if (cmd == ResetToDefaults) {
        m_motor = MotorParam();
        m_stall = StallParam();
        m_dual = DualPositioning();
    }
    taken(linCommandName(cmd));
}

void Sim5180xChip::generalPurpose4(const QByteArray &d) {
    // 8B, address byte, position.
    if (at(d, 0) != SetPosition) {
        refuse(d, QStringLiteral("no four-byte command"));
        return;
    }
    if (!addressed(at(d, 1)))
        return;
    m_targetPos = m_actualPos = quint16(at(d, 2) << 8 | at(d, 3));
    taken("SetPosition");
}

void Sim5180xChip::preparation(const QByteArray &d) {
    // Command Or 80, address Or 80 (never broadcast); the reads follow on 0x3D.
    if ((at(d, 1) & 0x80) == 0) {
        refuse(d, QStringLiteral("preparation frame without bit 7 in the address"));
        return;
    }
    if ((at(d, 1) & 0x7F) != m_motorAddress)
        return;
    const quint8 cmd = quint8(at(d, 0));
    m_pending.clear();
    if ((cmd != GetActualPosition && cmd != 0x81 && cmd != 0x82 && cmd != 0x9F) || !offers(cmd, true)) {
        refuse(d, QStringLiteral("no read command of this chip"));
        return;
    }
    queueRead(d, cmd);
    m_commands << QString::fromLatin1(cmd == 0x9F ? "GetOTPParamEx" : linCommandName(cmd));
}

void Sim5180xChip::setPosShort(const QByteArray &d, int rom) {
    // Per motor A = position bits 13-11, flag (1: addressed), address bits 3-0;
    // B = position bits 10-8 (bits 9-8 for four motors), bits 7-3.
    const int motors = rom == RomSetPosShort1 ? 1 : rom == RomSetPosShort2 ? 2 : 4;
    for (int k = 0; k < motors; ++k) {
        const int a = at(d, 2 * k), b = at(d, 2 * k + 1);
        const bool mine = (a & 0x10) == 0 || (a & 0x0F) == (m_motorAddress & 0x0F);
        if (!mine)
            continue;
        if (motors == 4 && (b & 0x80)) {
            refuse(d, QStringLiteral("bit 7 of a four-motor position byte is set"));
            return;
        }
        const int high = motors == 4 ? (b >> 5) & 3 : (b >> 5) & 7;
        m_targetPos = m_actualPos = quint16(((a >> 5) & 7) << 11 | high << 8 | (b & 0x1F) << 3);
        taken(motors == 1 ? "SetPosShort1" : motors == 2 ? "SetPosShort2" : "SetPosShort4");
        return;
    }
}

void Sim5180xChip::setPosParam(const QByteArray &d) {
    if (m_variant == ZEPH51801) {
        refuse(d, QStringLiteral("not a 51801 command"));
        return;
    }
    PosParam p;
    p.pos = at(d, 0) << 8 | at(d, 1);
    p.vmax = at(d, 2) >> 4;
    p.vmin = at(d, 2) & 15;
    p.absThr = at(d, 3) >> 4;
    p.acc = at(d, 3) & 15;
    m_posParam = p;
    m_targetPos = m_actualPos = quint16(p.pos);
    taken("SetPosParam");
}

void Sim5180xChip::linSetMotorParam(const QByteArray &d) {
    // 80 89 AB M1..M5: Irun|Ihold; Vmax|Vmin; SecPos[10:8], Shaft, Acc[3:0];
    // SecPos[7:0]; b, PWMfreq, c, AccShape, StepMode[1:0], d, PWMJen, where
    // b, c are Tstab[1:0] and d the boost switch on the 51807, all 1 otherwise.
    const int m5 = at(d, 7);
    MotorParam m = m_motor;
    if (m_variant == ZEPH51807) {
        m.tstab = (m5 >> 7) << 1 | ((m5 >> 5) & 1);
        m.iBoostOff = (m5 >> 1) & 1;
    } else if ((m5 & 0xA2) != 0xA2) {
        refuse(d, QStringLiteral("M5 bits 7, 5 and 1 are not all 1"));
        return;
    }
    // With N1A the secure position has eight bits.
    takeMotorParamBytes(m, d, m_n1a);
    m_motor = m;
    taken("SetMotorParam");
}

void Sim5180xChip::linSetStallParam(const QByteArray &d) {
    // 80 96 AB S1..S5: Irun|Ihold; Vmax|Vmin; MinSamples[2:0], Shaft, Acc[3:0];
    // AbsThr|DelThr (UV3thr on the 51807); FS2StallEn[2:0], AccShape,
    // StepMode[1:0], EnDC100, PWMJitterEn.
    takeStallParamBytes(d, m_variant == ZEPH51807);
    taken("SetStallParam");
}

void Sim5180xChip::linOtpCommand(const QByteArray &d, bool zap) {
    // 80 8A|90 AB (address Xor F8) data FF FF FF.
    if (!allFF(d, 5)) {
        refuse(d, QStringLiteral("OTP frame not filled with FF"));
        return;
    }
    const int cell = at(d, 3) ^ 0xF8;
    if (cell >= otpCells()) {
        refuse(d, QStringLiteral("no OTP cell %1").arg(cell));
        return;
    }
    storeOtp(cell, at(d, 4), zap);
    taken(zap ? "SetOTPParam" : "EmulOTPParam");
}

void Sim5180xChip::assignId(const QByteArray &d) {
    // Four pairs in a stream of 40 bits, least significant bit of E1 first:
    // ROM pointer (4 bits), then its identifier (6 bits).
    quint64 stream = 0;
    for (int i = 0; i < 5; ++i)
        stream |= quint64(at(d, 3 + i)) << (8 * i);
    int roms[4], ids[4];
    for (int k = 0; k < 4; ++k) {
        roms[k] = int(stream & 0x0F);
        stream >>= 4;
        ids[k] = int(stream & 0x3F);
        stream >>= 6;
        if (roms[k] >= kRomPointers) {
            refuse(d, QStringLiteral("no ROM pointer %1").arg(roms[k]));
            return;
        }
        if (ids[k] == kMasterRequestId || ids[k] == kSlaveResponseId) {
            refuse(d, QStringLiteral("identifier %1 is reserved").arg(ids[k], 2, 16, QLatin1Char('0')));
            return;
        }
    }
    for (int k = 0; k < 4; ++k) {
        // An identifier stands for one ROM pointer only.
        for (int &id : m_romIds)
            if (id == ids[k])
                id = -1;
        m_romIds[size_t(roms[k])] = ids[k];
    }
    taken("AssignId");
}

// ---- Answers ---------------------------------------------------------------------------------

QByteArray Sim5180xChip::actualPositionAnswer() const {
    // ActPos[15:8], ActPos[7:0], the two status bytes of GetFullStatus, then FF.
    const QByteArray status = statusAnswer();
    QByteArray a;
    a.append(char(m_actualPos >> 8));
    a.append(char(m_actualPos & 0xFF));
    a += status.left(2);
    a.append(4, char(0xFF));
    return a;
}

QByteArray Sim5180xChip::statusAnswer() const {
    // The two status bytes of GetFullStatus, the address, then FF.
    const QByteArray full = fullStatus1();
    QByteArray a = full.mid(4, 2);
    a.append(char(statusAddress()));
    a.append(5, char(0xFF));
    return a;
}

QByteArray Sim5180xChip::otpExAnswer() const {
    // The cells beyond the first eight (the 51807's 8 and 9), then FF.
    QByteArray a;
    for (int i = 8; i < otpCells(); ++i)
        a.append(char(m_otpParam.at(size_t(i))));
    a.append(8 - a.size(), char(0xFF));
    return a;
}

} // namespace kx::sim
