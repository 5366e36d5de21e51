#pragma once
// The library's common services for other programs: text fields, fixed-width
// filling, hex and number parsing, bit helpers, the wait routine, files, the
// application path, window and control look-ups, the icon list and the version.
#include "enumkxLibAbouts.h"
#include "kxEnums.h"
#include "kxImageList.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

class clsDragDrop;
class clsRizIra;
class clsXTimer;
class QWidget;

class clskxUtiLib : public QObject {
    Q_OBJECT
public:
    explicit clskxUtiLib(QObject *parent = nullptr);
    ~clskxUtiLib() override;

    // The library's icon image list ("wrench", "trash", "info", ...).
    kx::ImageList &ImageList() const;
    // The library-wide interface box; its first use creates it and runs its
    // Init, whose error (1002, no box) reaches this caller once.
    clsRizIra *RizIra() const;
    // The library-wide drag-and-drop holder that the device panels read.
    clsDragDrop *DragDrop() const;
    // "kxLib 4.0.0_RJN"; IncludeDescription has no effect.
    QString GetkxLibVersion(bool IncludeDescription = false) const;
    // Shows the library's about box (modeless) on the topic.
    void ShowAbout(enumkxLibAbouts aboutKey = about_kxLib) const;
    // The topic's text without details: "kxLib <version>".
    QString GetAbout(enumkxLibAbouts aboutKey = about_kxLib) const;

    qint32 GetBit(float Data, quint8 bitMSB, const QVariant &bitLSB = QVariant()) const;
    QVariant SetResetBit(quint8 D7D0, enumBitMask BitMask, enumBitValue BitValue = bit_Reset) const;
    QVariant SetBit(quint8 D7D0, qint16 Bit) const;
    QVariant ResetBit(quint8 D7D0, qint16 Bit) const;
    enumBitMask GetBitMask(qint16 Bit) const;
    enumBitMask GetBitsMask(qint16 Bit1, qint16 Bit2 = -1, qint16 Bit3 = -1, qint16 Bit4 = -1, qint16 Bit5 = -1,
                            qint16 Bit6 = -1, qint16 Bit7 = -1, qint16 Bit8 = -1) const;
    QString BinToChar(qint16 D) const;
    qint16 CharToBin(const QString &D) const;
    bool IsOsVersionNT() const;
    qint32 EnumWindowProc(qint32 hwnd, qint32 lParam) const;
    // The title of the window with this native id; "" when there is none.
    QString GetWindowCaption(qint32 hwnd) const;
    // The whole file as text; a missing file raises 52.
    QString ReadFile(const QString &filename) const;
    // Writes Data to FileSpec, asking "File exists. Overwrite?" unless suppressed.
    // File numbers are not shared with other programs: an FH other than -1 raises 52.
    QString WriteFile(const QString &Data, qint16 FH = -1, const QString &FileSpec = QString(),
                      bool SuppressOverwriteWarning = false) const;
    bool IsRuntime() const;
    float XVal(const QString &x) const;
    // Waits on this object's own stopwatch while letting events run; with
    // AllowDoEvents a Status that reads 0 ends the wait early.
    void WAITMS(qint32 DelayMs, bool AllowDoEvents = false, const QVariant *Status = nullptr);
    // Shows the text in this object's own viewer (modeless), at the keyword.
    void Display(const QString &text, const QString &Keyword);
    // Shows the text in the library-wide viewer, modally, at the keyword; returns
    // the text as the user left it when the viewer was closed.
    QString Edit(const QString &text, const QString &Keyword = QString());
    QString TextParser(const QString &text, const QString &Sep, qint32 kolikaty) const;
    qint32 At(const QString &strVcem, const QString &strCo, qint32 intV) const;
    QVariant LDOPM(const QVariant &varDT) const;
    QVariant FDOM(const QVariant &varDT) const;
    QString Stuff(const QString &strS, qint32 intP, qint32 intD, const QString &strRS) const;
    QVariant Max(const QVariant &varN1, const QVariant &varN2) const;
    QVariant Min(const QVariant &varN1, const QVariant &varN2) const;
    QString StrTran(const QString &strString, const QString &strOld, const QString &strNew) const;
    qint32 IsNumStr(const QVariant &varS) const;
    QString PadR(const QString &strS, qint32 intL, const QString &strC) const;
    QString PadL(const QString &strS, qint32 intL, const QString &strC) const;
    QString Repl(const QString &strS, qint32 intL) const;
    QString NBSpaces(const QString &text) const;
    QString XToC(const QVariant &varX) const;
    qint32 HexToDec(const QString &Data) const;
    QVariant HexX(const QVariant &Value, qint16 Length = 2, bool SuppressRadix = false) const;
    // Raises its failures to the caller.
    QVariant XRound(const QVariant &Number, qint16 NumberOfValidDigits) const;
    // Hands over the host program's windows, searched first by GetFormByName.
    void SetAppForms(std::function<QList<QWidget *>()> ptrcolForms);
    // Hands the line to the library-wide log console, as GlobalLogEntry does.
    void logentry(const QString &Msg) const;
    // Names compare case-insensitively here.
    QWidget *GetFormByName(const QString &FormName) const;
    QObject *GetCtrlByName(const QWidget *F, const QString &Name, qint16 Index = -1) const;
    QObject *GetChkBoxByTag(const QList<QObject *> &chkArray, const QString &Tag) const;
    void SetAppPath(const QString &Path);
    QString GetAppPath() const;
    void MapBitArray(const QList<QObject *> &SourceBitArray, const QList<QObject *> &TargetBitArray,
                     enumMapLinkField MapBy) const;
    void MapBitArrayByIndex(const QList<QObject *> &SourceBitArray, const QList<QObject *> &TargetBitArray) const;
    bool FileExists_(const QString &FileSpec) const;

private:
    std::unique_ptr<clsXTimer> m_stopwatch;
    QPointer<QWidget> m_viewer;    // this object's own text viewer
    QPointer<QWidget> m_selector;  // a selector whose picks this object would receive; nothing fills it
};
