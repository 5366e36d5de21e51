#pragma once
// A 5180x stepper-motor driver chip on the I2C bus (51802 or 51804, with or
// without the N1A layouts). It sits behind a SimI2CSlave at the 7-bit address
// 0x60 plus its motor address, takes every command frame whole, checks its
// length and fixed bits, keeps what the command sets (motor, stall and
// dual-positioning parameters, positions, OTP cells) and answers the three reads
// with 8 bytes (7 with N1A). Frames it cannot take are refused and listed, so a
// wrongly packed frame never passes as a good one.
//
//   kx::sim::Sim5180xChip chip(Sim5180xChip::ZEPH51804, 5);   // answers at 0x65
//   chip.attach(master);               // the master's I2CEvent drives the lines
//
// Bytes are decoded field by field from the chip's bit layouts, independently of
// the code that packs them.
#include "SimI2CSlave.h"

#include <QByteArray>
#include <QMetaObject>
#include <QObject>
#include <QStringList>
#include <array>

class clsI2C;

namespace kx::sim {

class Sim5180xChip : public QObject, private SimI2CSlave::Device {
    Q_OBJECT
public:
    enum Variant { ZEPH51802 = 51802, ZEPH51804 = 51804 };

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
    };
    struct StallParam {
        int minSamples = 0;   // 3 bits
        int absThr = 0, delThr = 0;  // 4 bits each
        int fs2StallEn = 0;   // 3 bits
        int enDC100 = 0, pwmJEn = 0;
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

    explicit Sim5180xChip(Variant variant = ZEPH51804, int motorAddress = 0, bool n1a = false,
                          QObject *parent = nullptr);
    ~Sim5180xChip() override;

    // The bus side.
    SimI2CSlave &slave() { return m_slave; }
    // Connects the master's pin events to this chip's lines.
    QMetaObject::Connection attach(clsI2C &master);
    quint8 address7() const { return quint8(0x60 + m_motorAddress); }

    Variant variant() const { return m_variant; }
    bool n1a() const { return m_n1a; }
    void setN1A(bool on) { m_n1a = on; }
    int motorAddress() const { return m_motorAddress; }
    void setMotorAddress(int address);  // 0..31

    const MotorParam &motorParam() const { return m_motor; }
    const StallParam &stallParam() const { return m_stall; }
    const DualPositioning &dualPositioning() const { return m_dual; }
    quint16 targetPosition() const { return m_targetPos; }
    // The chip has no motor: it is at its target at once.
    quint16 actualPosition() const { return m_actualPos; }
    Status &status() { return m_status; }

    // OTP: eight cells that a zap can only set bits in; SetOTPParam writes the
    // working copy that GetOTPParam reads (loaded from the cells at power-up and
    // after every zap).
    quint8 otpCell(int address) const { return m_otp.at(size_t(address & 7)); }
    void setOtpCell(int address, quint8 value);
    quint8 otpParam(int address) const { return m_otpParam.at(size_t(address & 7)); }
    int zapCount() const { return m_zaps; }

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
    std::array<quint8, 8> m_otp{};
    std::array<quint8, 8> m_otpParam{};
    int m_zaps = 0;

    QByteArray m_answer;  // for the next read
    QStringList m_commands;
    QStringList m_refused;
};

} // namespace kx::sim
