#pragma once
// A 5180x stepper-motor driver chip.
//
// On the I2C bus (51802 or 51804, with or without the N1A layouts) it sits
// behind a SimI2CSlave at the 7-bit address 0x60 plus its motor address, takes
// every command frame whole, checks its length and fixed bits, keeps what the
// command sets (motor, stall and dual-positioning parameters, positions, OTP
// cells) and answers the three reads with 8 bytes (7 with N1A).
//
//   kx::sim::Sim5180xChip chip(Sim5180xChip::ZEPH51804, 5);   // answers at 0x65
//   chip.attach(master);               // the master's I2CEvent drives the lines
//
// On the LIN bus (51801, 51803 or 51807) it is the node behind a SimLinSlave at
// its LIN address (0x00-0x7F). It checks sync byte, parity and classic
// checksum; takes master requests on 0x3C (command, address byte whose bit 7
// cleared broadcasts, data), the general-purpose, preparation and short frames
// on the identifiers AssignId gave its ROM pointers, and Sleep; and answers
// 0x3D headers with what the last read request asked for (GetFullStatus twice,
// in turn) and the headers of its assigned read identifiers.
//
//   kx::sim::SimLinSlave slave;  slave.installOnPort(1);
//   kx::sim::Sim5180xChip chip(Sim5180xChip::ZEPH51803, 0x0A);
//   chip.attach(slave);
//
// Frames it cannot take are refused and listed, so a wrongly packed frame never
// passes as a good one. Bytes are decoded field by field from the chip's bit
// layouts, independently of the code that packs them.
#include "SimI2CSlave.h"
#include "SimLinSlave.h"

#include <QByteArray>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QList>
#include <QStringList>
#include <array>

class clsI2C;

namespace kx::sim {

class Sim5180xChip : public QObject, private SimI2CSlave::Device, private SimLinSlave::Node {
    Q_OBJECT
public:
    enum Variant {
        ZEPH51801 = 51801,  // LIN
        ZEPH51802 = 51802,  // I2C
        ZEPH51803 = 51803,  // LIN
        ZEPH51804 = 51804,  // I2C
        ZEPH51807 = 51807,  // LIN
    };

    // Command bytes.
    enum Command : quint8 {
        GetFullStatus1 = 0x81,
        GetOTPParam = 0x82,
        GotoSecurePosition = 0x84,
        HardStop = 0x85,
        ResetPosition = 0x86,
        ResetToDefaults = 0x87,
        SetDualPositioning = 0x88,
        SetMotorParam = 0x89,
        SetOTPParam = 0x8A,
        SetPosition = 0x8B,
        SoftStop = 0x8F,
        ZapOTP = 0x90,
        SetStallParam = 0x96,
        RunVelocity = 0x97,
        TestBemf = 0x9F,
        GetFullStatus2 = 0xFC,
        // LIN only.
        GetActualPosition = 0x80,
        AssignId = 0x91,
    };
    // The LIN identifiers of master requests and slave responses.
    static constexpr quint8 kMasterRequestId = 0x3C;
    static constexpr quint8 kSlaveResponseId = 0x3D;
    // ROM pointers: the slots of the LIN chip's frame table that AssignId gives
    // identifiers.
    enum RomPointer {
        RomGeneralPurpose2 = 0,
        RomGeneralPurpose4 = 1,
        RomGetActualPos = 2,
        RomGetStatus = 3,
        RomSetPosition = 4,
        RomSetPosShort1 = 5,
        RomSetPosShort2 = 6,
        RomSetPosShort4 = 7,
        RomPreparation = 8,
        RomSetPosParam = 9,
        kRomPointers = 10,
    };

    struct MotorParam {
        int irun = 0, ihold = 0;   // 4 bits each
        int vmax = 0, vmin = 0;    // 4 bits each
        int acc = 0;               // 4 bits
        int stepMode = 0;          // 2 bits
        int shaft = 0, accShape = 0;
        int secPos = 0;            // 11 bits; 8 bits in the N1A layout
        int secEn = 0;             // set by the N1A layout only
        int pwmFreq = 0, pwmJEn = 0;  // set by the other layout only
        // LIN 51807: current stabilisation phase and the low-temperature boost
        // (1: boost current disabled).
        int tstab = 0, iBoostOff = 0;
    };
    struct StallParam {
        int minSamples = 0;   // 3 bits
        int absThr = 0, delThr = 0;  // 4 bits each
        int fs2StallEn = 0;   // 3 bits
        int enDC100 = 0, pwmJEn = 0;
        int uv3thr = 0;       // LIN 51807, in place of DelThr
    };
    // LIN SetPosParam.
    struct PosParam {
        int pos = 0;          // 16 bits
        int vmax = 0, vmin = 0, absThr = 0, acc = 0;  // 4 bits each
    };
    struct DualPositioning {
        int vmax = 0, vmin = 0;
        int pos1 = 0, pos2 = 0;  // 16 bits each
    };
    // Status bits the chip reports in GetFullStatus1 (byte 5 and byte 6 of the answer).
    struct Status {
        int tInfo = 0;        // temperature code, byte 5 bits 3..0
        int uv2 = 0;          // battery below the stop voltage, byte 5 bit 4
        int elDef = 0;        // electrical defect, byte 5 bit 5
        int stepLoss = 0;     // byte 5 bit 6
        int vddReset = 0;     // digital supply reset, byte 5 bit 7
        int defect = 0;       // defect code, byte 6 bits 3..0 (X over-current 3, Y 2, charge pump 0)
        int esw = 0;          // external switch closed, byte 6 bit 4
        int motion = 0;       // motion state, byte 6 bits 7..5
    };

    // motorAddress: the I2C motor address (0..31) or the LIN address (0..0x7F).
    explicit Sim5180xChip(Variant variant = ZEPH51804, int motorAddress = 0, bool n1a = false,
                          QObject *parent = nullptr);
    ~Sim5180xChip() override;

    // The I2C bus side.
    SimI2CSlave &slave() { return m_slave; }
    // Connects the master's pin events to this chip's lines.
    QMetaObject::Connection attach(clsI2C &master);
    quint8 address7() const { return quint8(0x60 + m_motorAddress); }
    // The LIN bus side: the chip becomes the slave's node (until it is gone).
    void attach(SimLinSlave &slave);

    Variant variant() const { return m_variant; }
    bool isLin() const { return isLin(m_variant); }
    static bool isLin(Variant v) { return v == ZEPH51801 || v == ZEPH51803 || v == ZEPH51807; }
    bool n1a() const { return m_n1a; }
    void setN1A(bool on) { m_n1a = on; }
    int motorAddress() const { return m_motorAddress; }
    void setMotorAddress(int address);  // 0..31 on I2C, 0..0x7F on LIN

    const MotorParam &motorParam() const { return m_motor; }
    const StallParam &stallParam() const { return m_stall; }
    const DualPositioning &dualPositioning() const { return m_dual; }
    quint16 targetPosition() const { return m_targetPos; }
    // The chip has no motor: it is at its target at once.
    quint16 actualPosition() const { return m_actualPos; }
    Status &status() { return m_status; }

    // OTP: eight cells (ten on the 51807) that a zap can only set bits in;
    // SetOTPParam (on LIN EmulOTPParam) writes the working copy that GetOTPParam
    // reads (loaded from the cells at power-up and after every zap).
    int otpCells() const { return m_variant == ZEPH51807 ? 10 : 8; }
    quint8 otpCell(int address) const { return m_otp.at(size_t(otpIndex(address))); }
    void setOtpCell(int address, quint8 value);
    quint8 otpParam(int address) const { return m_otpParam.at(size_t(otpIndex(address))); }
    int zapCount() const { return m_zaps; }

    // ---- LIN ------------------------------------------------------------------------
    const PosParam &posParam() const { return m_posParam; }
    // The identifier each ROM pointer was given (-1: none).
    int romId(int romPointer) const;
    // Sleep was taken and no frame came since.
    bool asleep() const { return m_asleep; }
    // Answers waiting for 0x3D headers.
    int pendingAnswers() const { return int(m_pending.size()); }
    // Every LIN frame as it ended, "PID data... checksum" in hex (the answer
    // included for a header the chip answered).
    const QStringList &linFrames() const { return m_linFrames; }
    // The 8 data bytes of the LIN answers.
    QByteArray actualPositionAnswer() const;
    QByteArray statusAnswer() const;
    QByteArray otpExAnswer() const;

    // The commands taken, by name ("SetPosition", "GetFullStatus1", ...), in order.
    const QStringList &commands() const { return m_commands; }
    // The frames refused, each as "<bytes in hex>: <reason>".
    const QStringList &refused() const { return m_refused; }
    void clearRecords();

    // The answers as the chip would send them now (8 bytes, 7 with N1A).
    QByteArray fullStatus1() const;
    QByteArray fullStatus2() const;
    QByteArray otpAnswer() const;

private:
    // SimI2CSlave::Device
    void written(const QByteArray &bytes) override;
    QByteArray toRead() override;
    // SimLinSlave::Node
    int frameLength(quint8 id) override;
    QByteArray response(quint8 id) override;
    void frameEnded(const SimLinSlave::Frame &frame) override;

    int otpIndex(int address) const { return address >= 0 && address < otpCells() ? address : (address & 7); }
    quint8 statusAddress() const;
    // The ROM pointer whose frames come on this identifier (-1: none).
    int romOfFrame(quint8 id) const;
    bool addressed(int addressByte) const;
    void linTake(const QByteArray &frame, int rom);
    void masterRequest(const QByteArray &frame);
    void generalPurpose2(const QByteArray &frame);
    void generalPurpose4(const QByteArray &frame);
    void preparation(const QByteArray &frame);
    void setPosShort(const QByteArray &frame, int rom);
    void setPosParam(const QByteArray &frame);
    void linSetMotorParam(const QByteArray &frame);
    void linSetStallParam(const QByteArray &frame);
    void linOtpCommand(const QByteArray &frame, bool zap);
    void assignId(const QByteArray &frame);
    // Queues the answers of a read command for the 0x3D headers.
    bool queueRead(const QByteArray &frame, quint8 cmd);
    // The variant offers the command.
    bool offers(quint8 cmd, bool viaMasterRequest) const;
    void taken(const char *name);

    static QString hexText(const QByteArray &bytes);
    static int at(const QByteArray &f, int i) { return quint8(f[i]); }
    // Irun|Ihold and Vmax|Vmin, the two bytes that open the parameter frames.
    static void takeCurrentsAndVelocities(MotorParam &m, int currents, int velocities);
    // From byte 3 on, the same in the I2C and the LIN frames. SetMotorParam:
    // Irun|Ihold; Vmax|Vmin; SecPos[10:8], Shaft, Acc[3:0]; SecPos[7:0];
    // -, PWMFreq, -, AccShape, StepMode[1:0], -, PWMJEn (the caller checks the
    // fixed bits). SetStallParam: Irun|Ihold; Vmax|Vmin; MinSamples[2:0], Shaft,
    // Acc[3:0]; AbsThr|DelThr (UV3thr with uv3thr); FS2StallEn[2:0], AccShape,
    // StepMode[1:0], EnDC100, PWMJEn.
    static void takeMotorParamBytes(MotorParam &m, const QByteArray &f, bool eightBitSecPos);
    void takeStallParamBytes(const QByteArray &f, bool uv3thr);
    void storeOtp(int cell, int data, bool zap);

    void take(const QByteArray &frame);
    bool refuse(const QByteArray &frame, const QString &reason);
    bool expectLength(const QByteArray &frame, int length);
    bool expectFF(const QByteArray &frame, std::initializer_list<int> positions);
    QByteArray answerLength(const QByteArray &eight) const;

    void setMotorParam(const QByteArray &f);
    void setDualPositioning(const QByteArray &f);
    void setStallParam(const QByteArray &f);
    void otpCommand(const QByteArray &f, bool zap);

    SimI2CSlave m_slave;
    Variant m_variant;
    int m_motorAddress;
    bool m_n1a;

    MotorParam m_motor;
    StallParam m_stall;
    DualPositioning m_dual;
    Status m_status;
    quint16 m_targetPos = 0, m_actualPos = 0;
    std::array<quint8, 10> m_otp{};
    std::array<quint8, 10> m_otpParam{};
    int m_zaps = 0;

    PosParam m_posParam;
    std::array<int, kRomPointers> m_romIds;
    QList<QByteArray> m_pending;
    bool m_asleep = false;
    QStringList m_linFrames;
    QPointer<SimLinSlave> m_linSlave;

    QByteArray m_answer;  // for the next read
    QStringList m_commands;
    QStringList m_refused;
};

} // namespace kx::sim
