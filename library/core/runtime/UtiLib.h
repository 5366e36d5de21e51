#pragma once
// The library's toolbox of free functions: text fields, fixed-width filling,
// hexadecimal and engineering-number parsing, hex byte streams, bit helpers, the
// wait routine, files and the version text. The public class clskxUtiLib offers
// most of them to other programs under the same names.
//
// Positions are 1-based and lengths count characters, as the callers' texts do.
#include "kxEnums.h"
#include "kxHexText.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>
#include <optional>

class QIODevice;
class QObject;
class clsXTimer;

namespace UtiLib {

// ---- Fields, occurrences, replacing and filling ----------------------------

// text without leading and trailing blanks (U+0020 only; tabs and line ends stay).
QString TrimBlanks(const QString &text);
// The same as a view into the text, for a part of a line read in place.
QStringView BlanksTrimmed(QStringView text);
// Whether text is word, an ASCII word, in any case, as a comparison with
// Qt::CaseInsensitive tells it; ASCII letters are compared in place.
bool SameWord(QStringView text, QLatin1StringView word);
// The value of text made of 1 to maxDigits decimal digits and nothing else
// (no sign, no blank), as every number reader reads it; nullopt for any other.
std::optional<qint64> PlainDigits(QStringView text, int maxDigits);
// The kolikaty-th Sep-separated field of text, trimmed; "" when there is none.
QString TextParser(const QString &text, const QString &Sep, qint32 kolikaty);
// Position of the intV-th occurrence of strCo in strVcem; 0 when there is none.
qint32 At(const QString &strVcem, const QString &strCo, qint32 intV);
// Number of non-overlapping exact occurrences of what in text.
qint32 Occurs(const QString &what, const QString &text);
// strS with intD characters from position intP replaced by strRS; intP < 1 raises 5.
QString Stuff(const QString &strS, qint32 intP, qint32 intD, const QString &strRS);
// Every occurrence of strOld (found case-insensitively) replaced by strNew.
QString StrTran(const QString &strString, const QString &strOld, const QString &strNew);
// strS right-aligned in intL characters, filled with repeats of strC; a longer
// strS keeps its rightmost intL characters.
QString PadL(const QString &strS, qint32 intL, const QString &strC);
// strS left-aligned in intL characters; a negative intL raises 5.
QString PadR(const QString &strS, qint32 intL, const QString &strC);
QString Repl(const QString &strS, qint32 intL);
// Blanks replaced by no-break spaces.
QString NBSpaces(const QString &text);
// The text form of a value, "" for null; a value without one raises 13.
QString XToC(const QVariant &varX);
// As XToC, but numbers always with "." as the decimal mark and no grouping: the
// form of numbers in commands, files and list texts.
QString XToCInvariant(const QVariant &varX);
// -1 when the text form looks numeric, else 0.
qint32 IsNumStr(const QVariant &varS);
// The value part of "key<separator>value" when field 1 contains key; else "".
QVariant GetKeyedValue(const QString &line, const QString &key, const QString &separator,
                       bool stripQuotes);

// ---- Hexadecimal and numbers ------------------------------------------------

// Value of the leading hex digits ("1fh" is 31, "0x1F" is 0); above 7FFFFFFF raises 6.
qint32 HexToDec(const QString &Data);
// Fixed-width upper-case hex with suffix "h" ("FFh", "000A"); an empty value
// when Value has no hex form. Convert with .toString().
QVariant HexX(const QVariant &Value, qint16 Length = 2, bool SuppressRadix = false);
// Hex of value left-padded with "0" to digits characters, never cut, no suffix.
QString HexPad(qint32 value, quint8 digits);
// The number in x (locale reading, then True/False, then the leading number).
float XVal(const QString &x);
// Engineering notation ("10m", "4k7", "2MEG") as a single; never fails.
float XValEng(const QString &text);
// Engineering notation as a double; an empty value when the text cannot be read.
QVariant ParseEngValue(const QString &text);
// The number of a box that takes engineering notation, as ParseEngValue reads
// it ("." or "," as the decimal mark in every locale); false for a text that
// does not begin as a number does ("abc", "x1", "").
bool BoxNumberReading(const QString &text, double *value);
// Number rounded to significant digits; on failure shows a message box and
// returns an empty value.
QVariant XRound(const QVariant &Number, qint16 NumberOfValidDigits);
// As XRound, but raises its failures to the caller.
QVariant XRoundRaising(const QVariant &Number, qint16 NumberOfValidDigits);
// The greater / the smaller; ties give varN2; values that cannot be compared give varN1.
QVariant Max(const QVariant &varN1, const QVariant &varN2);
QVariant Min(const QVariant &varN1, const QVariant &varN2);
// First day of the month / last day of the previous month.
QVariant FDOM(const QVariant &varDT);
QVariant LDOPM(const QVariant &varDT);

// The two recurring readings of a number from a text.
// Whole text in the user's locale (sign, exponent, "&H"/"&O" too); false on any other text.
bool LocaleNumberReading(const QString &text, double *value);
// Longest numeric prefix, "." as the only decimal mark; never fails (no digits: 0).
// Blanks, tabs and line breaks are skipped. *whole tells whether the number was
// all of the text (an empty text included), not a prefix of more ("x7", "1k").
double LeadingNumberReading(const QString &text, bool *whole = nullptr);
// A number as XToC wrote it in any locale: the whole text, sign, digits, one
// "." or "," as the decimal mark (never a grouping), an optional exponent; or
// the user's own digits and marks without grouping. False on any other text.
bool WrittenNumberReading(const QString &text, double *value);

// ---- Hex byte streams ("01 02 FF") -------------------------------------------

// The first byte token of stream; unless peekOnly, the token and its separator
// are consumed. A token that is not a byte as ReadHexNumber reads one ("ZZ",
// "0x12", "1G", "100") shows a message box and gives 0; *refused then tells
// the caller that this byte must not be used.
quint8 ParseByteFromHexStream(QString &stream, bool peekOnly = false, bool *refused = nullptr);
// All bytes of a hex-text frame, or none: at the first token that is no byte
// bytes is emptied and the result is false; the message of
// ParseByteFromHexStream is shown once for the whole text, unless refusedAt
// is given: it then gets the text from that token on, and the caller tells.
bool ParseHexFrame(const QString &text, QByteArray &bytes, QString *refusedAt = nullptr);
// Number of byte tokens; *refused is set when a refused token was met.
qint16 CountBytesInHexStream(const QString &stream, bool *refused = nullptr);
// Two hex digits per byte, one blank between; count (default all) beyond the
// array raises 9.
QString BytesToHexStream(const QByteArray &bytes, const QVariant &count = QVariant());
// Bytes of at most two hex digits each, other characters skipped, stored from
// the start of bytes (whose size is its capacity); text becomes upper case.
// Returns the number stored; *refused is set when bytes was too small for the text.
qint16 HexStreamToBytes(QString &text, QByteArray &bytes, bool *refused = nullptr);
// Strict "HH?HH?HH" layout into bytes (whose size is its capacity); -1 on a format error.
qint16 HexTextToBytes(const QString &text, QByteArray &bytes);

// ---- Bits and masks -----------------------------------------------------------

// Bits bitMSB down to bitLSB (default bitMSB) of Data as a number; bit 31 and
// above raise 6.
qint32 GetBit(float Data, quint8 bitMSB, const QVariant &bitLSB = QVariant());
QVariant SetResetBit(quint8 D7D0, enumBitMask BitMask, enumBitValue BitValue = bit_Reset);
QVariant SetBit(quint8 D7D0, qint16 Bit);
QVariant ResetBit(quint8 D7D0, qint16 Bit);
enumBitMask GetBitMask(qint16 Bit);
quint8 GetBitsMask(qint16 Bit1, qint16 Bit2 = -1, qint16 Bit3 = -1, qint16 Bit4 = -1, qint16 Bit5 = -1,
                   qint16 Bit6 = -1, qint16 Bit7 = -1, qint16 Bit8 = -1);
QString BinToChar(qint16 D);
// Above 32767 raises 6.
qint16 CharToBin(const QString &D);
// Copies the Values of one indexed check-box group onto another.
void MapBitArray(const QList<QObject *> &SourceBitArray, const QList<QObject *> &TargetBitArray,
                 enumMapLinkField MapBy);
void MapBitArrayByIndex(const QList<QObject *> &SourceBitArray, const QList<QObject *> &TargetBitArray);
void MapBitArrayByTag(const QList<QObject *> &SourceBitArray, const QList<QObject *> &TargetBitArray);

// ---- Waiting -------------------------------------------------------------------

// Waits DelayMs milliseconds on the library-wide stopwatch, letting events run.
// With AllowDoEvents, a Status that reads 0 (0, False, empty) ends the wait
// early; it is read anew in every pass.
void WAITMS(qint32 DelayMs, bool AllowDoEvents = false, const QVariant *Status = nullptr);
// The same on a stopwatch of the caller's.
void WAITMS(clsXTimer &stopwatch, qint32 DelayMs, bool AllowDoEvents = false,
            const QVariant *Status = nullptr);
// The library-wide stopwatch of WAITMS, created on first use.
clsXTimer &SharedStopwatch();

// ---- Files, version, platform -----------------------------------------------

// "kxLib 4.0.0".
QString GetLibVersionText();
// Index of the first element whose Caption equals caption (case-insensitively), else -1.
qint16 FindItemByCaption(const QList<QObject *> &group, const QString &caption);
enumOSVersion GetOSVersion();
bool IsOsVersionNT();
// The whole file as kx::readAnsiFile reads it; a missing file raises 52.
QString ReadFile(const QString &filename);
// Writes Data to FileSpec (or at the current position of the caller's open
// device FH), asking before overwriting unless suppressed. Returns "".
QString WriteFile(const QString &Data, QIODevice *FH = nullptr, const QString &FileSpec = QString(),
                  bool SuppressOverwriteWarning = false);
bool IsRuntime();

} // namespace UtiLib
