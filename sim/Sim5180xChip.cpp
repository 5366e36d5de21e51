/*
 * Plays the chip's side of an I2C conversation: pin events feed m_slave, which hands over whole
 * frames through written() and collects answers through toRead(). take() dispatches on the first
 * byte, and the handlers check length and fixed bits before they change the kept parameters,
 * positions or OTP cells. A read command leaves its reply in m_answer for the next read. Each
 * frame ends up either in m_commands by name or in m_refused with a reason.
 */
#include "Sim5180xChip.h"

#include "clsI2C.h"

namespace kx::sim {

namespace {

// The nullptr default is how take() recognises an unknown command. The LIN-only bytes 0x80 and
// 0x91 have no case, so on I2C they are refused.
const char *commandName(quint8 cmd) {
    switch (cmd) {
    case Sim5180xChip::GetFullStatus1: return "GetFullStatus1";
    case Sim5180xChip::GetOTPParam: return "GetOTPParam";
    case Sim5180xChip::GotoSecurePosition: return "GotoSecurePosition";
    case Sim5180xChip::HardStop: return "HardStop";
    case Sim5180xChip::ResetPosition: return "ResetPosition";
    case Sim5180xChip::ResetToDefaults: return "ResetToDefaults";
    case Sim5180xChip::SetDualPositioning: return "SetDualPositioning";
    case Sim5180xChip::SetMotorParam: return "SetMotorParam";
    case Sim5180xChip::SetOTPParam: return "SetOTPParam";
    case Sim5180xChip::SetPosition: return "SetPosition";
    case Sim5180xChip::SoftStop: return "SoftStop";
    case Sim5180xChip::ZapOTP: return "ZapOTP";
    case Sim5180xChip::SetStallParam: return "SetStallParam";
    case Sim5180xChip::RunVelocity: return "RunVelocity";
    case Sim5180xChip::TestBemf: return "TestBemf";
    case Sim5180xChip::GetFullStatus2: return "GetFullStatus2";
    default: return nullptr;
    }
}

} // namespace

QString Sim5180xChip::hexText(const QByteArray &bytes) { return QString::fromLatin1(bytes.toHex(' ').toUpper()); }

// The high nibble comes first: currents 0xA3 gives irun 10 and ihold 3.
void Sim5180xChip::takeCurrentsAndVelocities(MotorParam &m, int currents, int velocities) {
    m.irun = currents >> 4;
    m.ihold = currents & 15;
    m.vmax = velocities >> 4;
    m.vmin = velocities & 15;
}

// Reads up to byte 7 unchecked, so the caller must have verified the length. With bytes 5 and 6 as
// 5C 34, secPos is 2 << 8 | 0x34 = 0x234, shaft is 1 and acc is 12. Fields the frame does not
// carry, such as secEn, keep their values.
void Sim5180xChip::takeMotorParamBytes(MotorParam &m, const QByteArray &f, bool eightBitSecPos) {
    takeCurrentsAndVelocities(m, at(f, 3), at(f, 4));
    m.secPos = eightBitSecPos ? at(f, 6) : (at(f, 5) >> 5) << 8 | at(f, 6);
    m.shaft = (at(f, 5) >> 4) & 1;
    m.acc = at(f, 5) & 15;
    m.pwmFreq = (at(f, 7) >> 6) & 1;
    m.accShape = (at(f, 7) >> 4) & 1;
    m.stepMode = (at(f, 7) >> 2) & 3;
    m.pwmJEn = at(f, 7) & 1;
}

// Also overwrites the motor's currents, speeds, shaft, acceleration and step mode, which
// SetMotorParam sets too: whichever command came last wins.
void Sim5180xChip::takeStallParamBytes(const QByteArray &f, bool uv3thr) {
    takeCurrentsAndVelocities(m_motor, at(f, 3), at(f, 4));
    m_stall.minSamples = at(f, 5) >> 5;
    m_motor.shaft = (at(f, 5) >> 4) & 1;
    m_motor.acc = at(f, 5) & 15;
    // The low nibble goes to one threshold only; the other keeps its old value.
    m_stall.absThr = at(f, 6) >> 4;
    (uv3thr ? m_stall.uv3thr : m_stall.delThr) = at(f, 6) & 15;
    m_stall.fs2StallEn = at(f, 7) >> 5;
    m_motor.accShape = (at(f, 7) >> 4) & 1;
    m_motor.stepMode = (at(f, 7) >> 2) & 3;
    m_stall.enDC100 = (at(f, 7) >> 1) & 1;
    m_stall.pwmJEn = at(f, 7) & 1;
}

void Sim5180xChip::storeOtp(int cell, int data, bool zap) {
    // A zap burns bits in for good and reloads the parameters; a write only emulates.
    if (zap) {
        // Bits can only be added: a cell holding 0x0C zapped with 0x03 becomes 0x0F.
        m_otp[size_t(cell)] |= quint8(data);
        // The whole copy is reloaded, so values emulated in other cells are lost as well.
        m_otpParam = m_otp;
        ++m_zaps;
    } else {
        m_otpParam[size_t(cell)] = quint8(data);
    }
}

Sim5180xChip::Sim5180xChip(Variant variant, int motorAddress, bool n1a, QObject *parent)
    : QObject(parent), m_slave(0x60), m_variant(variant), m_motorAddress(0), m_n1a(n1a) {
    // -1 marks a pointer without an identifier; 0 would be a valid LIN identifier.
    m_romIds.fill(-1);
    // Masks the address and moves the slave from the provisional 0x60 to its real one; it needs
    // m_variant to be set already.
    setMotorAddress(motorAddress);
    m_slave.setDevice(this);
}

// Both slaves hold a pointer to this chip, so they are detached before it goes. m_linSlave is a
// QPointer and reads null if the LIN slave was destroyed first.
Sim5180xChip::~Sim5180xChip() {
    m_slave.setDevice(nullptr);
    if (m_linSlave)
        m_linSlave->setNode(nullptr);
}

QMetaObject::Connection Sim5180xChip::attach(clsI2C &master) {
    // The level is returned by writing to the signal's reference argument, so the slot has to run
    // directly inside the emit, in the chip's own thread. With this as context, the connection
    // ends with the chip.
    return connect(&master, &clsI2C::I2CEvent, this, [this](int signal, int &direction, int &value) {
        if (direction == i2c_write)
            m_slave.masterDrive(signal, value);
        else
            value = m_slave.level(signal);
    });
}

void Sim5180xChip::setMotorAddress(int address) {
    // Out-of-range addresses wrap: 33 on I2C becomes 1, so the chip answers at 0x61.
    m_motorAddress = address & (isLin() ? 0x7F : 31);
    m_slave.setAddress(address7());
}

void Sim5180xChip::setOtpCell(int address, quint8 value) {
    // Plain assignment, so unlike a zap this can clear bits, and it does not count in m_zaps.
    m_otp[size_t(otpIndex(address))] = value;
    m_otpParam = m_otp;
}

// Empties the logs only; parameters, positions, OTP cells and a waiting answer stay.
void Sim5180xChip::clearRecords() {
    m_commands.clear();
    m_refused.clear();
    m_linFrames.clear();
}

// The first byte of both status answers: motor address 5 reports 0x65 on I2C but 0x05 on LIN.
quint8 Sim5180xChip::statusAddress() const { return isLin() ? quint8(m_motorAddress) : address7(); }

// ---- Bus ----------------------------------------------------------------------------

void Sim5180xChip::written(const QByteArray &bytes) {
    // take() reads the first byte, so an empty write must stop here.
    if (!bytes.isEmpty())
        take(bytes);
}

// The reply was built when the read command was taken, so a setting command sent in between does
// not alter it.
QByteArray Sim5180xChip::toRead() {
    // One answer per read command; a read without one finds released lines.
    QByteArray a = m_answer;
    m_answer.clear();
    return a;
}

// ---- Commands ---------------------------------------------------------------------------

bool Sim5180xChip::refuse(const QByteArray &frame, const QString &reason) {
    // Returns false so that a check can refuse and fail in one statement. A frame 81 00 is listed
    // as "81 00: 2 bytes, 1 expected".
    m_refused << hexText(frame) + QStringLiteral(": ") + reason;
    return false;
}

bool Sim5180xChip::expectLength(const QByteArray &frame, int length) {
    if (frame.size() == length)
        return true;
    return refuse(frame, QStringLiteral("%1 bytes, %2 expected").arg(frame.size()).arg(length));
}

// Positions are not checked against the frame size, so expectLength() must pass first. Only the
// first wrong byte is reported.
bool Sim5180xChip::expectFF(const QByteArray &frame, std::initializer_list<int> positions) {
    for (int i : positions)
        if (at(frame, i) != 0xFF)
            return refuse(frame, QStringLiteral("byte %1 is not FF").arg(i));
    return true;
}

// A LIN response frame keeps its eight bytes; the I2C N1A layouts send seven.
QByteArray Sim5180xChip::answerLength(const QByteArray &eight) const {
    // N1A drops the last byte: the thresholds in status 1, the MinSamples byte in status 2, the
    // eighth cell in the OTP answer.
    return m_n1a && !isLin() ? eight.left(7) : eight;
}

void Sim5180xChip::take(const QByteArray &f) {
    const quint8 cmd = quint8(f[0]);
    const char *name = commandName(cmd);
    if (!name) {
        refuse(f, QStringLiteral("unknown command"));
        return;
    }
    // Every refusal adds one entry to m_refused, so an unchanged size after the switch means the
    // frame was taken.
    const int before = int(m_refused.size());
    switch (cmd) {
    case GetFullStatus1:
        if (expectLength(f, 1))
            m_answer = fullStatus1();
        break;
    case GetFullStatus2:
        if (expectLength(f, 1))
            m_answer = fullStatus2();
        break;
    case GetOTPParam:
        if (expectLength(f, 1))
            m_answer = otpAnswer();
        break;
    case ResetPosition:
        if (expectLength(f, 1))
            m_targetPos = m_actualPos = 0;
        break;
    case ResetToDefaults:
        // The structs default to zeros. Positions and OTP cells are not reset.
        if (expectLength(f, 1)) {
            m_motor = MotorParam();
            m_stall = StallParam();
            m_dual = DualPositioning();
        }
        break;
    case GotoSecurePosition:
    case HardStop:
    case SoftStop:
    case RunVelocity:
    case TestBemf:
        // These commands change no kept state; the length check only decides whether they are
        // recorded as taken or refused.
        expectLength(f, 1);
        break;
    case SetPosition:
        // High byte first: 8B FF FF 12 34 FF FF sets both positions to 0x1234.
        if (expectLength(f, 7) && expectFF(f, {1, 2, 5, 6}))
            m_targetPos = m_actualPos = quint16(at(f, 3) << 8 | at(f, 4));
        break;
    case SetMotorParam:
        setMotorParam(f);
        break;
    case SetDualPositioning:
        setDualPositioning(f);
        break;
    case SetStallParam:
        if (m_variant == ZEPH51802)
            refuse(f, QStringLiteral("not a 51802 command"));
        else
            setStallParam(f);
        break;
    case SetOTPParam:
        otpCommand(f, false);
        break;
    case ZapOTP:
        otpCommand(f, true);
        break;
    }
    if (m_refused.size() == before)
        m_commands << QString::fromLatin1(name);
}

void Sim5180xChip::setMotorParam(const QByteArray &f) {
    // Working on a copy keeps the old parameters when a check fails, and carries over the fields
    // that the layout in use does not contain.
    MotorParam m = m_motor;
    if (m_n1a) {
        // 89 FF A1..A5: SecEn and seven 1s; Irun|Ihold; Vmax|Vmin;
        // AccShape, StepMode[1:0], Shaft, Acc[3:0]; SecPos[7:0].
        if (!expectLength(f, 7) || !expectFF(f, {1}))
            return;
        if ((at(f, 2) & 0x7F) != 0x7F) {
            refuse(f, QStringLiteral("A1 bits 6..0 are not all 1"));
            return;
        }
        m.secEn = at(f, 2) >> 7;
        takeCurrentsAndVelocities(m, at(f, 3), at(f, 4));
        // For example 0xB5 (1011 0101) gives accShape 1, stepMode 1, shaft 1 and acc 5.
        m.accShape = at(f, 5) >> 7;
        m.stepMode = (at(f, 5) >> 5) & 3;
        m.shaft = (at(f, 5) >> 4) & 1;
        m.acc = at(f, 5) & 15;
        m.secPos = at(f, 6);
    } else {
        // 89 FF FF B1..B5: Irun|Ihold; Vmax|Vmin; SecPos[10:8], Shaft, Acc[3:0];
        // SecPos[7:0]; 1, PWMFreq, 1, AccShape, StepMode[1:0], 1, PWMJEn.
        if (!expectLength(f, 8) || !expectFF(f, {1, 2}))
            return;
        const int b5 = at(f, 7);
        // takeMotorParamBytes() ignores these three bits, so they have to be checked before it.
        // 0xBE passes and gives pwmFreq 0, accShape 1, stepMode 3 and pwmJEn 0.
        if ((b5 & 0xA2) != 0xA2) {
            refuse(f, QStringLiteral("B5 bits 7, 5 and 1 are not all 1"));
            return;
        }
        takeMotorParamBytes(m, f, false);
    }
    m_motor = m;
}

void Sim5180xChip::setDualPositioning(const QByteArray &f) {
    // Either layout fills all four fields, so no old values need carrying over. The layouts differ
    // in length, 7 against 8 bytes, so a frame packed for the other one is refused.
    DualPositioning d;
    if (m_n1a) {
        // 88 Pos2H Pos2L V Pos1H Pos1L FF: the second position first.
        if (!expectLength(f, 7) || !expectFF(f, {6}))
            return;
        d.pos2 = at(f, 1) << 8 | at(f, 2);
        d.vmax = at(f, 3) >> 4;
        d.vmin = at(f, 3) & 15;
        d.pos1 = at(f, 4) << 8 | at(f, 5);
    } else {
        // 88 FF FF V Pos1H Pos1L Pos2H Pos2L.
        if (!expectLength(f, 8) || !expectFF(f, {1, 2}))
            return;
        d.vmax = at(f, 3) >> 4;
        d.vmin = at(f, 3) & 15;
        d.pos1 = at(f, 4) << 8 | at(f, 5);
        d.pos2 = at(f, 6) << 8 | at(f, 7);
    }
    // Stored only; the target and actual positions do not move.
    m_dual = d;
}

void Sim5180xChip::setStallParam(const QByteArray &f) {
    // 96 FF FF S1..S5 in every layout: Irun|Ihold; Vmax|Vmin; MinSamples[2:0],
    // Shaft, Acc[3:0]; AbsThr|DelThr; FS2StallEn[2:0], AccShape, StepMode[1:0],
    // EnDC100, PWMJEn.
    if (!expectLength(f, 8) || !expectFF(f, {1, 2}))
        return;
    takeStallParamBytes(f, false);
}

void Sim5180xChip::otpCommand(const QByteArray &f, bool zap) {
    // 8A|90 FF FF F8+address data FF FF.
    if (!expectLength(f, 7) || !expectFF(f, {1, 2, 5, 6}))
        return;
    if ((at(f, 3) & 0xF8) != 0xF8) {
        refuse(f, QStringLiteral("OTP address byte bits 7..3 are not all 1"));
        return;
    }
    // Byte 3 is F8 plus the cell: FB selects cell 3. Three bits reach cells 0 to 7 only.
    storeOtp(at(f, 3) & 7, at(f, 4), zap);
}

// ---- Answers ------------------------------------------------------------------------------

QByteArray Sim5180xChip::fullStatus1() const {
    // Address; Irun|Ihold; Vmax|Vmin; AccShape, StepMode[1:0], Shaft, Acc[3:0];
    // VddReset, StepLoss, ElDef, UV2, TInfo[3:0]; Motion[2:0], ESW, defect[3:0];
    // not used (FF); AbsThr|DelThr.
    const Status &s = m_status;
    QByteArray a;
    a.append(char(statusAddress()));
    a.append(char(m_motor.irun << 4 | m_motor.ihold));
    a.append(char(m_motor.vmax << 4 | m_motor.vmin));
    a.append(char(m_motor.accShape << 7 | m_motor.stepMode << 5 | m_motor.shaft << 4 | m_motor.acc));
    // Masked because status() lets callers write any int here, and an oversized value would spill
    // into neighbouring bits.
    a.append(char((s.vddReset & 1) << 7 | (s.stepLoss & 1) << 6 | (s.elDef & 1) << 5 | (s.uv2 & 1) << 4 |
                  (s.tInfo & 15)));
    a.append(char((s.motion & 7) << 5 | (s.esw & 1) << 4 | (s.defect & 15)));
    a.append(char(0xFF));
    // Reports the threshold that the variant uses in the low nibble.
    a.append(char(m_stall.absThr << 4 | (m_variant == ZEPH51807 ? m_stall.uv3thr : m_stall.delThr)));
    return answerLength(a);
}

QByteArray Sim5180xChip::fullStatus2() const {
    // Address; ActPos[15:8]; ActPos[7:0]; TagPos[15:8]; TagPos[7:0]; SecPos[7:0];
    // FS2StallEn[2:0], 0, 0, SecPos[10:8]; 0, 0, 0, MinSamples[2:0], EnDC100, PWMJEn.
    QByteArray a;
    a.append(char(statusAddress()));
    a.append(char(m_actualPos >> 8));
    a.append(char(m_actualPos & 0xFF));
    a.append(char(m_targetPos >> 8));
    a.append(char(m_targetPos & 0xFF));
    a.append(char(m_motor.secPos & 0xFF));
    // secPos 0x234 with fs2StallEn 5 gives 0xA2 here, after 0x34 in the byte before.
    a.append(char(m_stall.fs2StallEn << 5 | ((m_motor.secPos >> 8) & 7)));
    a.append(char(m_stall.minSamples << 2 | m_stall.enDC100 << 1 | m_stall.pwmJEn));
    return answerLength(a);
}

QByteArray Sim5180xChip::otpAnswer() const {
    QByteArray a;
    // Read from the working copy, so values written by SetOTPParam show up without a zap.
    for (int i = 0; i < 8; ++i)
        a.append(char(m_otpParam.at(size_t(i))));
    return answerLength(a);
}

} // namespace kx::sim
