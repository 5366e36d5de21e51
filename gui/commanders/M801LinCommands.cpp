/*
 * Turns a command index and the window's field values into a Plan: frames and log lines in the
 * order they are to be carried out, with a question before a zap and the identifier assignments to
 * record. planCommand makes a Planner for one call; plan picks the method, which appends its steps
 * through frame and line. Where a command needs an identifier, a negative lookup leaves a log line
 * and then either ends the command or falls back to a master request. A bad text throws, so no
 * partial plan comes back.
 */
#include "M801LinCommands.h"

#include "M801Frames.h"
#include "M801LinFrames.h"
#include "clsLIN.h"
#include "colM801AssignedIds.h"
#include "kxError.h"

namespace kxgui::m801lin {

const char *const kAssignIdNotSent = "M :AssignId not sent, identifiers not recorded";

namespace {

const QString kSource = QStringLiteral("frmM801LiNCommands");
const QString kDataRequest = QStringLiteral("DataRequest");
// The LIN slave response identifier 3Dh with its parity bits added, which makes it 7Dh.
const QString kSlaveResponse = QStringLiteral("7D");

QString dec(int v) { return QString::number(v); }
// Exactly four digits: 5 gives 0005, and anything above 16 bits loses its upper digits.
QString hex4(int v) { return hex(v).rightJustified(4, QLatin1Char('0')).right(4); }
// "{H:2}{L:2}h", a position as the descriptions write it.
QString pos(int high, int low) { return hex2(high) + hex2(low) + QLatin1Char('h'); }
// " Name=XXh;" and the like: a field as the parameter descriptions write it.
QString field(const char *name, int v, const char *end = "h;") {
    return QLatin1Char(' ') + QLatin1String(name) + QLatin1Char('=') + hex2(v) + QLatin1String(end);
}

// Needed before toInt in base 16, which would also accept a 0x prefix or a sign. An empty text is
// refused here, so a caller that takes it as 0 must test for it first.
bool isHexDigits(const QString &t, int maxDigits) {
    if (t.isEmpty() || t.size() > maxDigits)
        return false;
    for (QChar c : t)
        if (!QStringLiteral("0123456789ABCDEFabcdef").contains(c))
            return false;
    return true;
}

[[noreturn]] void refuse(long number, const QString &description) { throw kx::Error(number, description, kSource); }

// Good for one plan only: out collects the steps, so a second call on the same object would append
// to the first plan. The values and the identifier table are held by reference and must outlive
// it.
class Planner {
public:
    Planner(const ClickValues &v, const colM801AssignedIds &ids) : v(v), ids(ids) {}

    Plan plan(int index);

private:
    // answerBox stays 0 on the frames that only ask or command; a step that fetches data names the
    // field index its answer belongs to.
    void frame(const QString &text, int checkSum, const QString &description, int answerBox = 0) {
        out.steps << PlanStep{true, text, checkSum, description, answerBox};
    }
    void line(const QString &text) { out.steps << PlanStep{false, text, 0, QString(), 0}; }
    // Both lookups are made for motor 1's address, even in commands that move several motors. The
    // callers take a negative result as no identifier assigned.
    int idOfCmd(int cmd) const { return ids.GetIdOfCmd(cmd, quint8(v.adr1)); }
    int idOfRom(int rom) const { return ids.GetIdOfROMptr(rom, quint8(v.adr1)); }

    // The 3Ch request of a read, then one "7D" per answer box.
    void readViaMasterRequest(int code, const QString &description, const QList<int> &boxes,
                              const QString &requestDescription) {
        // One request can be followed by several answers: GetFullStatus becomes three steps, the
        // request, then a 7D for box 1129 and one for 2129. Their order decides which answer lands
        // in which box.
        frame(BuildMasterRequestPadded(v.adr1, v.broad, code, false), linSum_Calculate, description);
        for (int box : boxes)
            frame(kSlaveResponse, linSum_Omit, requestDescription, box);
    }
    // Style 1: the preparation frame and its "7D" requests; false when ROM
    // pointer 8 has no identifier (the line is written).
    bool readViaPreparation(int code, const QString &description, const QList<int> &boxes,
                            const QString &requestDescription, const QString &noIdLine) {
        const int id = idOfRom(8);
        // The caller goes on to the master request after false, so the plan then holds this line
        // followed by the fallback frames.
        if (id < 0) {
            line(noIdLine);
            return false;
        }
        // An empty description stands for the GetActualPosition wording, which has to be made here
        // because the identifier is known only after the lookup.
        frame(BuildPreparationFrame(v.adr1, id, code), linSum_Calculate,
              description.isEmpty() ? QStringLiteral("GetActualPosition Id=") + dec(id) : description);
        for (int box : boxes)
            frame(kSlaveResponse, linSum_Omit,
                  requestDescription.isEmpty() ? QStringLiteral("GetActualPosition Id=") + dec(id) : requestDescription,
                  box);
        return true;
    }

    void getActualPosition();
    void read(int index, int code, const QString &name, const QList<int> &boxes);
    void getStatus();
    void generalPurpose2(int code, const QString &description);
    void setPosition();
    void setPosShort(int index);
    void setPosParam();
    void runInit();
    void setMotorParam();
    void setStallParam();
    void otp(int index);
    void assignId();

    // Motor k's address (2 to 4) and position bytes.
    int adr(int k) const { return k == 1 ? v.adr1 : motorAddress(v.adrText[k]); }
    void position(int k, int &high, int &low) const {
        // Motor 1 is read from the bars, which cannot fail on text; the others are parsed from
        // their boxes and may throw, which ends the whole plan.
        if (k == 1) {
            high = v.bar(1139);
            low = v.bar(139);
        } else {
            positionBytes(v.positionText[k], high, low);
        }
    }

    const ClickValues &v;
    const colM801AssignedIds &ids;
    Plan out;
};

Plan Planner::plan(int index) {
    // An index is mostly the command code in decimal, as 128 is 80h and 151 is 97h. GetOTPParamEx
    // has 255 instead, because its code 9Fh is 159, the index of TestBemf. An index not listed
    // gives an empty plan.
    switch (index) {
    case 0: frame(QStringLiteral("3C 00 FF FF FF FF FF FF FF"), linSum_Calculate, QStringLiteral("Sleep")); break;
    case 9: setPosParam(); break;
    case 128: getActualPosition(); break;
    case 129: read(129, 0x81, QStringLiteral("GetFullStatus"), {1129, 2129}); break;
    case 130: read(130, 0x82, QStringLiteral("GetOTPParam"), {130}); break;
    case 255: read(255, 0x9F, QStringLiteral("GetOTPParamEx"), {255}); break;
    case 131: getStatus(); break;
    case 132: generalPurpose2(0x84, QStringLiteral("GoToSecurePosition ")); break;
    // The blank at the end of a name is a switch: generalPurpose2 adds the address, Broad and
    // identifier to such a description, so trimming it would shorten the log text.
    case 133: generalPurpose2(0x85, QStringLiteral("HardStop ")); break;
    case 134: generalPurpose2(0x86, QStringLiteral("ResetPosition ")); break;
    case 135: generalPurpose2(0x87, QStringLiteral("ResetToDefaults ")); break;
    case 143: generalPurpose2(0x8F, QStringLiteral("SoftStop")); break;
    case 151: generalPurpose2(0x97, QStringLiteral("RunVelocity")); break;
    case 159: generalPurpose2(0x9F, QStringLiteral("TestBemf")); break;
    case 136: runInit(); break;
    case 137: setMotorParam(); break;
    case 138:
    case 144: otp(index); break;
    case 139: setPosition(); break;
    case 140:
    case 141:
    case 142: setPosShort(index); break;
    case 145: assignId(); break;
    case 150: setStallParam(); break;
    default: break;
    }
    return out;
}

void Planner::getActualPosition() {
    const QString name = QStringLiteral("GetActualPosition Id=");
    // Style 0 uses the command's own identifier, style 1 the preparation frame, and each falls
    // back to the 3Ch request when its identifier is missing. Any other style goes there directly,
    // without a line.
    if (v.style == 0) {
        const int id = idOfCmd(0x80);
        if (id >= 0) {
            // The frame is the bare identifier: the answering node supplies the data, so there is
            // nothing to sum.
            frame(BytesToHexText({id}), linSum_Omit, name + hex2(id) + QLatin1Char('h'), 128);
            return;
        }
        line(QStringLiteral("M: No id is assigned for GetActualPosition command"));
    } else if (v.style == 1) {
        if (readViaPreparation(0x80, QString(), {128}, QString(),
                               QStringLiteral("M: No Id assigned for Preparation frame")))
            return;
    }
    readViaMasterRequest(0x80, name + QStringLiteral("3C"), {128}, kDataRequest);
}

// Only style 1 has a path of its own here. Unlike getActualPosition, style 0 goes straight to the
// master request, and no identifier is looked up for it.
void Planner::read(int, int code, const QString &name, const QList<int> &boxes) {
    if (v.style == 1 &&
        readViaPreparation(code, name, boxes, kDataRequest, QStringLiteral("M :No Id assigned for Preparation frame")))
        return;
    readViaMasterRequest(code, name, boxes, kDataRequest);
}

void Planner::getStatus() {
    // There is no fallback for this command: without an identifier the plan is the log line alone,
    // whatever the style.
    const int id = idOfCmd(0x83);
    if (id < 0) {
        line(QStringLiteral("M: No Id assigned for GetStatus command"));
        return;
    }
    frame(hex(id), linSum_Omit, QStringLiteral("GetStatus"), 131);
}

void Planner::generalPurpose2(int code, const QString &description) {
    // These commands share the identifier of ROM pointer 0; the code inside the frame tells them
    // apart. Without that identifier nothing is sent.
    const int id = idOfRom(0);
    if (id < 0) {
        line(QStringLiteral("M :No Id assigned for General purpose 2 data bytes command"));
        return;
    }
    QString d = description;
    // The four commands ending in a blank name the address, Broad and identifier.
    if (d.endsWith(QLatin1Char(' ')))
        d += QStringLiteral("LiNAdr=") + dec(v.adr1) + QStringLiteral("; Broad=") + dec(v.broad) +
             QStringLiteral("; Id=") + dec(id);
    frame(BuildIdFrame(v.adr1, v.broad, code, id, {}), linSum_Calculate, d);
}

// Tries the shortest form first. Style 0 starts with the command's own identifier, style 1 with
// the one of ROM pointer 1, and other styles with the master request. Each miss leaves a line, so
// style 0 with neither identifier gives two lines and then the frame.
void Planner::setPosition() {
    int ph1 = 0, pl1 = 0;
    position(1, ph1, pl1);
    const QString d1 = QStringLiteral("SetPosition Adr=") + dec(v.adr1) + QStringLiteral("; Pos=") + pos(ph1, pl1);
    if (v.style == 0) {
        const int id = idOfCmd(0x8B);
        if (id >= 0) {
            // Only the six identifier bits are handed on; the mask drops anything in the two
            // parity positions above them.
            frame(BuildShortIdFrame(id & 0x3F, ph1, pl1), linSum_Calculate, d1);
            return;
        }
        line(QStringLiteral("M :No id is assigned for command: ") + d1);
    }
    if (v.style == 0 || v.style == 1) {
        const int id = idOfRom(1);
        if (id >= 0) {
            frame(BuildIdFrame(v.adr1, v.broad, 0x8B, id, {ph1, pl1}), linSum_Calculate, d1);
            return;
        }
        line(QStringLiteral("M :No Id assigned for General Purpose 4 data bytes command:") + d1);
    }
    // Both motors addressed, whatever Broad says.
    const int adr2 = adr(2);
    int ph2 = 0, pl2 = 0;
    // Motor 2's texts are read only on this last path, so a bad one does not stop the forms that
    // move motor 1 alone.
    position(2, ph2, pl2);
    frame(BuildMasterRequest(v.adr1, 0, 0x8B, {ph1, pl1, adr2 | 0x80, ph2, pl2}), linSum_Calculate,
          QStringLiteral("SetPosition Adr1=") + dec(v.adr1) + QStringLiteral("; Pos=") + pos(ph1, pl1) +
              QStringLiteral("; Adr2=") + dec(adr2) + QStringLiteral("; Pos=") + pos(ph2, pl2));
}

void Planner::setPosShort(int index) {
    // Indexes 140, 141 and 142 become codes 8Ch, 8Dh and 8Eh, for one, two and four motors.
    const int code = index - 140 + 0x8C;
    const int motors = index == 140 ? 1 : index == 141 ? 2 : 4;
    const int id = idOfCmd(code);
    if (id < 0) {
        line(QStringLiteral("M: No Id assigned for SetPosShort%1 command").arg(motors));
        return;
    }
    // For two motors bits 4 and 5 are replaced so that the identifier falls in 20h to 2Fh, the
    // range LIN's length coding gives four data bytes, two per motor: 37h becomes 27h.
    QList<int> bytes{motors == 2 ? (id % 16) + 0x20 : id};
    QString d = QStringLiteral("SetPosShort %1 motor%2 ").arg(motors).arg(motors == 1 ? "" : "s");
    for (int k = 1; k <= motors; ++k) {
        const int a = adr(k);
        int ph = 0, pl = 0;
        position(k, ph, pl);
        // The flag is cleared only when a single motor is driven with Broad set; frames for
        // several motors name each one.
        const int flag = motors == 1 && v.broad == 1 ? 0 : 1;
        // Two bytes per motor carry the position without its low three bits. For address 5,
        // position 1234h and flag 1, the first is 40h + 10h + 5 = 55h and the second 40h + 06h =
        // 46h. Only four address bits fit, so addresses 16 apart look alike.
        bytes << ((((ph >> 3) & 7) << 5) | (flag << 4) | (a & 0x0F));
        // The four-motor frame has room for two bits of the high byte only.
        bytes << (((ph & (motors == 4 ? 3 : 7)) << 5) | (pl >> 3));
        if (k > 1)
            d += QStringLiteral("; ");
        const QString adrName = motors == 1 ? QStringLiteral("Adr=") : QStringLiteral("Adr%1=").arg(k);
        d += adrName + (motors == 2 ? hex2(a) + QLatin1Char('h') : dec(a)) + QStringLiteral("; Pos=") + pos(ph, pl);
    }
    frame(BytesToHexText(bytes), linSum_Calculate, d);
}

void Planner::setPosParam() {
    const int posH = v.bar(1125), posL = v.bar(2125), vmax = v.bar(3125), vmin = v.bar(4125);
    const int absThr = v.bar(5125), acc = v.bar(6125);
    const QString d = QStringLiteral("SetPosParam Pos=") + hex2(posH) + hex2(posL) + QStringLiteral("h;") +
                      field("Vmax", vmax) + field("Vmin", vmin) + field("AbsThr", absThr) + field("Acceleration", acc);
    // The command exists here only in its identifier form: without one, the line is all that is
    // planned, whatever the style.
    const int id = idOfCmd(9);
    if (id < 0) {
        line(QStringLiteral("M: No Id assigned for SetPosParam command"));
        return;
    }
    // Paired values share a byte, the first in the upper half: vmax 0Ch and vmin 2 give C2h.
    // Higher bits are cut, so they cannot spill into the neighbour.
    frame(BytesToHexText({id, posH, posL, ((vmax & 15) << 4) | (vmin & 15), ((absThr & 15) << 4) | (acc & 15)}),
          linSum_Calculate, d);
}

void Planner::runInit() {
    const int vmax = v.bar(2136), vmin = v.bar(3136);
    const int pos1H = v.bar(4136), pos1L = v.bar(5136), pos2H = v.bar(136), pos2L = v.bar(1136);
    // Sent as a master request in every style, so it needs no assigned identifier. The first
    // position precedes the second, and the speeds share the byte before both.
    frame(BuildMasterRequest(v.adr1, v.broad, 0x88, {((vmax & 15) << 4) | (vmin & 15), pos1H, pos1L, pos2H, pos2L}),
          linSum_Calculate,
          QStringLiteral("RunInit Vmax=") + hex2(vmax) + QStringLiteral("h;") + field("Vmin", vmin) +
              QStringLiteral(" Pos1=") + pos(pos1H, pos1L) + QLatin1Char(';') + QStringLiteral(" Pos2=") +
              pos(pos2H, pos2L));
}

void Planner::setMotorParam() {
    const int irun = v.bar(1137), ihold = v.bar(2137), vmax = v.bar(3137), vmin = v.bar(4137);
    const int acc = v.bar(8137), stepMode = v.bar(6137), secPos = v.bar(9137), tstab = v.bar(11137);
    const int shaft = v.bit(7137), accShape = v.bit(5137), pwmFreq = v.bit(8137), pwmJen = v.bit(9137);
    const int iBoost = v.bit(10137);
    // On chips other than the 51807 these three bits are constant ones, together A2h, as in the
    // I2C frame. On the 51807 they carry tstab and the boost bit: tstab 2 sets b and clears c.
    const int b = v.zeph51807 ? (tstab >> 1) & 1 : 1;
    const int c = v.zeph51807 ? tstab & 1 : 1;
    const int d = v.zeph51807 ? iBoost : 1;
    // The single-bit values go in without a mask and must be 0 or 1. On a 51807 with tstab 2,
    // iBoost 0, pwmFreq 1, accShape 0, stepMode 1 and pwmJen 0, the byte is C4h.
    const int m5 = (b << 7) | (pwmFreq << 6) | (c << 5) | (accShape << 4) | ((stepMode & 3) << 2) | (d << 1) | pwmJen;
    // The text shows the values as read, while the frame cuts them to their bits; the two differ
    // when a value is too large.
    QString desc = QStringLiteral("SetMotorParam Irun=") + hex2(irun) + QStringLiteral("h;") + field("Ihold", ihold) +
                   field("Vmax", vmax) + field("Vmin", vmin) + QStringLiteral(" SecPos=") + hex4(secPos) +
                   QStringLiteral("h;") + field("Shaft", shaft) + field("Acceleration", acc) +
                   field("AccShape", accShape) + field("StepMode", stepMode) + field("PWMfreq", pwmFreq) +
                   field("PWMJitter", pwmJen, "h");
    if (v.zeph51807)
        desc += QStringLiteral("; I-boostENB=") + (iBoost ? QStringLiteral("disabled") : QStringLiteral("enabled")) +
                QStringLiteral("; Tstab=") + hex2(tstab) + QLatin1Char('h');
    // The secure position keeps 11 bits, the top three beside shaft and acc: 2A5h with shaft 1 and
    // acc 3 gives 53h, then A5h.
    frame(BuildMasterRequest(v.adr1, v.broad, 0x89,
                             {((irun & 15) << 4) | (ihold & 15), ((vmax & 15) << 4) | (vmin & 15),
                              (((secPos >> 8) & 7) << 5) | (shaft << 4) | (acc & 15), secPos & 0xFF, m5}),
          linSum_Calculate, desc);
}

void Planner::setStallParam() {
    // These are the fields setMotorParam reads too, so a change made there for the motor also
    // changes the stall frame.
    const int irun = v.bar(1137), ihold = v.bar(2137), vmax = v.bar(3137), vmin = v.bar(4137);
    const int acc = v.bar(8137), stepMode = v.bar(6137);
    const int shaft = v.bit(7137), accShape = v.bit(5137);
    const int minSamples = v.bar(1150), absThr = v.bar(2150), delThr = v.bar(3150), fs2StallEn = v.bar(4150);
    const int uv3thr = v.bar(5150), enDC100 = v.bit(1150), pwmJitterEn = v.bit(2150);
    // The low half of the threshold byte means something else on the 51807, so both the value and
    // its name in the description change with the chip.
    const int low = v.zeph51807 ? uv3thr : delThr;
    const QString desc = QStringLiteral("SetStallParam Irun=") + hex2(irun) + QStringLiteral("h;") +
                         field("Ihold", ihold) + field("Vmax", vmax) + field("Vmin", vmin) +
                         field("MinSamples", minSamples) + field("Shaft", shaft) + field("Acceleration", acc) +
                         field("AbsThr", absThr) + field(v.zeph51807 ? "UV3thr" : "DelThr", low) +
                         field("AccShape", accShape) + field("StepMode", stepMode) + field("DC100StallEn", enDC100) +
                         field("PWMJitterEn", pwmJitterEn, "h");
    // In the last byte fs2StallEn 3, accShape 1, stepMode 2, enDC100 0 and pwmJitterEn 1 give 60h
    // + 10h + 8 + 1 = 79h.
    frame(BuildMasterRequest(v.adr1, v.broad, 0x96,
                             {((irun & 15) << 4) | (ihold & 15), ((vmax & 15) << 4) | (vmin & 15),
                              ((minSamples & 7) << 5) | (shaft << 4) | (acc & 15), ((absThr & 15) << 4) | (low & 15),
                              ((fs2StallEn & 7) << 5) | (accShape << 4) | ((stepMode & 3) << 2) | (enDC100 << 1) |
                                  pwmJitterEn}),
          linSum_Calculate, desc);
}

void Planner::otp(int index) {
    // Both are checked and taken now: a zap burns exactly the cell and the byte
    // its question names.
    const QString adrText = v.otpAddress.value(index), dataText = v.otpData.value(index);
    // Both checks throw before any step or question exists. The range depends on the chip, as
    // otpCells allows addresses 8 and 9 on the 51807 only.
    const int address = m801::otpAddress(adrText, otpCells(v.zeph51807));
    const int data = m801::otpData(dataText);
    const int code = index == 138 ? 0x8A : 0x90;
    const QString desc = index == 138 ? QStringLiteral("EmulOTPParam ")
                                      : QStringLiteral("SetOTPParam (Zap) OTPAdr=") + adrText +
                                            QStringLiteral("; Data=") + dataText;
    // Only the zap gets a question, built from the parsed numbers; emulation leaves it empty.
    if (index == 144)
        out.question = QStringLiteral("Are you sure you want to zap OTPs\r\n") + v.vbatMin +
                       QStringLiteral(" < VBAT < ") + v.vbatMax + QStringLiteral(", EL1 > 10uF is connected ") +
                       QStringLiteral("\r\nOTP address %1, data %2").arg(address).arg(hex2(data));
    // Cells 0 to 7 come out as with an Or, 5 giving FDh. The exclusive or keeps cells 8 and 9
    // apart as F0h and F1h, where an Or would turn 8 into cell 0.
    frame(BuildMasterRequest(v.adr1, v.broad, code, {address ^ 0xF8, data, 0xFF, 0xFF, 0xFF}), linSum_Calculate, desc);
}

void Planner::assignId() {
    int id[5] = {}, rom[5] = {};
    for (int k = 1; k <= 4; ++k) {
        // Only what the selectors offer reaches the chip: a typed 3C or 1FF
        // would give a ROM pointer an identifier the frames cannot use.
        const QString t = v.assignIdText[k].trimmed();
        // A text that is not one or two hex digits becomes -1, so one range test below catches
        // both bad text and bad numbers.
        const int n = isHexDigits(t, 2) ? t.toInt(nullptr, 16) : -1;
        if (n < 0 || n > 0x3F || n == kMasterRequestId || n == kSlaveResponseId)
            refuse(kx::errInvalidArgument,
                   QStringLiteral("Id selector %1: \"%2\" is no identifier to assign").arg(k).arg(v.assignIdText[k]));
        if (v.romPointer[k] < 0 || v.romPointer[k] > 9)
            refuse(kx::errInvalidArgument, QStringLiteral("ROM pointer selector %1: no ROM pointer selected").arg(k));
        // Entry 0 stays unused so that the index matches the selector number. Nothing is added to
        // the plan until all four pairs have passed.
        id[k] = n;
        rom[k] = v.romPointer[k];
    }
    // Four 6-bit identifiers and four 4-bit ROM pointers fill exactly five bytes, low bits first.
    // Identifiers 2A, 15, 07 and 30 with pointers 3, 1, 8 and 9 give A3 46 85 47 C2: the upper
    // bits of 2A are the 2 that ends 46.
    const int e1 = ((id[1] & 0x0F) << 4) | (rom[1] & 0x0F);
    const int e2 = ((id[2] & 3) << 6) | ((rom[2] & 0x0F) << 2) | ((id[1] >> 4) & 3);
    const int e3 = ((rom[3] & 0x0F) << 4) | ((id[2] >> 2) & 0x0F);
    const int e4 = ((rom[4] & 3) << 6) | (id[3] & 0x3F);
    const int e5 = ((id[4] & 0x3F) << 2) | ((rom[4] >> 2) & 3);
    QString text = BuildMasterRequestPadded(v.adr1, v.broad, 0x91, true);
    // Each byte brings its blank after it, so the text built before the loop has to end in one
    // already.
    for (int e : {e1, e2, e3, e4, e5})
        text += hex(e) + QLatin1Char(' ');
    frame(text, linSum_Calculate, QStringLiteral("AssignId ") + v.assignIdDescription);
    // The assignments are only listed, as the planner holds the identifier table as const. A ROM
    // pointer that maps to no command is listed with command 0.
    for (int k = 1; k <= 4; ++k)
        out.assignments << Assignment{id[k], v.adr1, v.broad, RomPtrToCmd(rom[k]).value_or(0), rom[k], v.romCaption[k]};
}

} // namespace

// The text is hex, so "10" means 16. Two digits reach FFh, which is why the upper limit is tested
// separately.
int motorAddress(const QString &text) {
    const QString t = text.trimmed();
    if (!isHexDigits(t, 2) || t.toInt(nullptr, 16) > 0x7F)
        refuse(kx::errInvalidArgument, QStringLiteral("LIN address \"%1\" is not one from 00 to 7F").arg(text));
    return t.toInt(nullptr, 16);
}

namespace {

// A position text as the commands read it: an empty text is 0, as the field's
// own conversion has it; else up to eight hex digits. The range is not looked at.
bool readPosition(const QString &text, qint64 *position) {
    // Eight digits at most always fit a qint64 as a positive number, so FFFFFFFF arrives at the
    // callers' range test as too large and not as -1.
    const QString t = text.trimmed();
    if (!t.isEmpty() && !isHexDigits(t, 8))
        return false;
    *position = t.isEmpty() ? 0 : t.toLongLong(nullptr, 16);
    return true;
}

} // namespace

// "1A2B" gives 1Ah and 2Bh, and a blank text gives two zeros. Text that is no hex number and a
// number above FFFF raise different errors; high and low are left alone in both cases.
void positionBytes(const QString &text, int &high, int &low) {
    qint64 p = 0;
    if (!readPosition(text, &p))
        refuse(kx::errTypeMismatch, QStringLiteral("Position \"%1\" is no hex number").arg(text));
    if (p > 0xFFFF)
        refuse(kx::errOverflow, kx::Error::runtimeDescription(kx::errOverflow));
    high = int(p >> 8);
    low = int(p & 0xFF);
}

// Accepts exactly what positionBytes does, blank text included, but answers instead of throwing.
bool isPosition(const QString &text) {
    qint64 p = 0;
    return readPosition(text, &p) && p <= 0xFFFF;
}

int otpCells(bool zeph51807) { return zeph51807 ? 10 : m801::kOtpCells; }

Plan planCommand(int index, const ClickValues &v, const colM801AssignedIds &ids) { return Planner(v, ids).plan(index); }

} // namespace kxgui::m801lin
