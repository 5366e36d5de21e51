#pragma once
// Frame-log lines: the text the bus masters write for every frame, which the
// master panels keep in their command lists, save as command and log files and
// replay. One line is a three-character tag followed by ":"-separated fields.
//
// How a master writes its log:
//   - build the text after the tag with the helpers below (i2cTransmitText,
//     linTransmitText, receiveText, separatorText, ...);
//   - hand tag and text to the panel's CommandListModel::logEntry(tag, text),
//     which appends listLine(tag, text) and selects it as the newest line;
//   - raise the public log event with tag + text (no padding of the tag).
//
// The chip commanders keep the same lines in their command logs and write and
// read files of the same kind with rules of their own; the header, the field
// readers and the line texts here serve both.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

namespace FrameLog {

// The two masters write slightly different layouts and file headers.
enum class Dialect { I2C, LIN };

// Tags as the masters pass them.
inline const QString kTagTransmit = QStringLiteral("T<:");
inline const QString kTagReceive = QStringLiteral("R>:");
inline const QString kTagWait = QStringLiteral("W=:");
inline const QString kTagSeparator = QStringLiteral("==:");
inline const QString kTagNack = QStringLiteral("Er!");
inline const QString kTagChecksum = QStringLiteral("E!:");
inline const QString kTagSummary = QStringLiteral("!");
inline const QString kTagClockLow = QStringLiteral(" ! ");
inline const QString kTagInitCond = QStringLiteral("InitCond");
inline const QString kTagFailure = QStringLiteral("!!!");
// The whole breakpoint line.
inline const QString kBreakpointLine = QStringLiteral("Break point");

// ---- Writing lines -----------------------------------------------------------

// The list line: tag cut or blank-filled to three characters, then the text.
QString listLine(const QString &tag, const QString &text);
// Milliseconds with at least six digits and leading zeros; more digits are kept.
QString msField(qint64 ms);
// One byte as two upper-case hex digits.
QString hexByte(int value);
// Bytes as two-digit hex joined by single blanks.
QString hexBytes(const QByteArray &bytes);

// I2C "T<:" text: ms ":" address " " data ":" bytesToReceive " '" description.
// address and data are the byte texts as logged (with "!" after an
// unacknowledged byte); with no data the blank after the address stays.
QString i2cTransmitText(qint64 ms, const QString &address, const QStringList &data, int bytesToReceive,
                        const QString &description);
// LIN "T<:" text: ms ":" bytes "'" description (no blank before the apostrophe).
QString linTransmitText(qint64 ms, const QString &bytes, const QString &description);
// "R>:" text: six blanks ":" the received bytes.
QString receiveText(const QString &bytes);
// "==:" text, written before a frame that follows a gap of more than 10 s.
QString separatorText();
// "W=:" text: ms (at least six digits) ":*** WAIT ***".
QString waitText(qint64 ms);
// "E!:" text of a LIN checksum error.
QString checksumErrorText();
// "!" text: the error count of a frame.
QString errorSummaryText(int count);
// "Er!" text of a byte that was not acknowledged.
QString nackText(int byteValue);
// "Er!" text of another error inside a byte write or read.
QString errorText(long number, const QString &source, const QString &description);
// " ! " text of a clock held low.
QString clockLowText(const QString &timeMs);
// "!!!" text of a failed LIN transfer.
QString failureText(const QString &description);

// ---- Reading lines -------------------------------------------------------------

// Field n (1-based) of a line: the n-th ":"-separated part, trimmed; empty when
// the line has fewer parts.
QString field(const QString &line, int n);
// Field n and everything after it when the line's description (the text after
// its first apostrophe) reaches past field n's end; else field(line, n). Keeps a
// description that contains ":" whole.
QString lastField(const QString &line, int n);
// The text after the first apostrophe, up to a second one, trimmed.
QString description(const QString &line);
// The text before the first apostrophe, trimmed.
QString beforeDescription(const QString &line);

// The frame that a replay of a transmit line sends, from its field 3. A "!"
// directly after a byte is the I2C master's mark of a byte that was not
// acknowledged, not part of the byte: "C2! 10!" sends C2 10. Anything else
// stays for the frame reader to judge ("C2 !", "C2!!", "ZZ!" are refused).
QString frameToReplay(const QString &frameField);

enum class LineKind { Transmit, Wait, Breakpoint, Other };
// By the first character: "T", "W", "B" (any case); every other line is carried
// along and never executed.
LineKind kindOf(const QString &line);
inline bool isExecutable(const QString &line) { return kindOf(line) != LineKind::Other; }
// Lines a command file keeps: transmit and wait lines.
bool isCommandLine(const QString &line);

// ---- Files -----------------------------------------------------------------------

// A file name without a "." gets ".I2C" or ".lin" (dots in its folders do not count).
QString withDefaultExtension(Dialect dialect, const QString &fileSpec);
// The three header lines (unquoted); dateText is the save time as shown to the user.
QStringList headerLines(Dialect dialect, const QString &dateText);
// The current date and time in the user's short format, for the header.
QString headerDateText(const QDateTime &when = QDateTime::currentDateTime());
// One list line in the file's tab form (unquoted): I2C fields 1 to 4 joined by
// TAB, LIN fields 1 to 3 joined by TAB and an apostrophe added.
QString fileLine(Dialect dialect, const QString &listLine);
// The whole file text: header and kept lines, each quoted, each ending in CR LF.
QString fileText(Dialect dialect, const QStringList &listLines, bool txOnly, const QString &dateText);
// Name of the log written by itself when the list is full:
// "I2CMasterLog_DMMddyyyy_Thhmmss.log" or "LinMasterLog_D..._T....log".
QString autoLogFileName(Dialect dialect, const QDateTime &when);

// Reading a file line by line: command and log files in either the tab or the
// colon form, and LabVIEW logs (the lines between "Commands Sent" and
// "Commands Received").
class FileReader {
public:
    explicit FileReader(Dialect dialect) : m_dialect(dialect) {}
    // The list line for one raw file line; nothing for lines that add nothing.
    std::optional<QString> take(const QString &rawLine);
    // True once "Commands Received" ended a LabVIEW section: read no further.
    bool finished() const { return m_finished; }

private:
    QString ordinaryLine(const QString &line);
    Dialect m_dialect;
    bool m_firstLine = true;
    bool m_inSent = false;
    bool m_finished = false;
};

} // namespace FrameLog
