#pragma once
// What one click of a LIN command button sends: the frames in order, each with
// its checksum mode, description and answer box, and the "M:" lines written
// where a style finds no identifier and the command falls back or gives up.
// A pure function over the values the click read and the identifier table, so
// every command, style and fallback is checked as a table without a bus; the
// window then sends the plan frame by frame.
#include <QList>
#include <QMap>
#include <QString>

namespace kxgui {
class colM801AssignedIds;
}

namespace kxgui::m801lin {

// The values a click reads from the window.
struct ClickValues {
    int style = 2;   // GetCommandStyle
    int broad = 0;   // chkBroad
    bool zeph51807 = false;
    int adr1 = 0;    // the first motor's address list
    // Motors 2 to 4: the address lists' and the position fields' texts, taken
    // as numbers only by the commands that send them, so an uncommitted text
    // there blocks no other command. Index 2 to 4.
    QString adrText[5];
    QString positionText[5];
    // The bars (scrCmd) and the check boxes (chkCmd, 0, 1 or 2) by index.
    QMap<int, int> bars;
    QMap<int, int> bits;
    // txtOTPAdr(i) and txtCmdData(i), i = 138 and 144, as typed.
    QMap<int, QString> otpAddress;
    QMap<int, QString> otpData;
    // The Assign Id selectors 1 to 4: identifier texts, the ROM pointers'
    // numbers (-1: none selected) and captions, and BuildAssignIdText.
    QString assignIdText[5];
    int romPointer[5] = {-1, -1, -1, -1, -1};
    QString romCaption[5];
    QString assignIdDescription;
    // The zap question's voltage limits.
    QString vbatMin, vbatMax;

    int bar(int index) const { return bars.value(index); }
    // The packing takes bit 0 of a check box's value.
    int bit(int index) const { return bits.value(index) & 1; }
};

struct PlanStep {
    bool isFrame = true;
    QString text;          // the frame, or the command-log line
    int checkSum = -1;     // linSum_Calculate or linSum_Omit
    QString description;
    int answerBox = 0;     // txtCmd(i) taking the answer; 0: discarded
};

struct Assignment {
    int id = 0, adr = 0, broad = 0, cmd = 0, romPointer = 0;
    QString description;
};

struct Plan {
    QList<PlanStep> steps;
    // Asked (OK or Cancel, Cancel the default) before anything is sent.
    QString question;
    // AssignId: recorded once its frame went out without an error.
    QList<Assignment> assignments;
};

// The plan of cmdM80x(index); an index without a command gives an empty plan.
// A value that cannot be sent raises kx::Error (its number and description
// are the handler's box) before any frame is planned.
Plan planCommand(int index, const ClickValues &v, const colM801AssignedIds &ids);

// The number of a motor's address list text, 00 to 7F.
int motorAddress(const QString &text);
// A motor's position text as its high and low byte; above FFFF is error 6.
void positionBytes(const QString &text, int &high, int &low);
// Whether positionBytes takes the text.
bool isPosition(const QString &text);
// The OTP cells a chip offers: 0 to 7, 0 to 9 on the 51807.
int otpCells(bool zeph51807);

// The line written when AssignId's frame did not go out.
extern const char *const kAssignIdNotSent;

} // namespace kxgui::m801lin
