/*
 * Gives callers one object for the library's helpers with text, bits, numbers, files, forms and
 * dialogs. The methods hand their arguments to functions in UtiLib, kxGlobals and kx, so the rules
 * for odd input largely live there, and what they set, such as the application path or the host's
 * forms, is kept outside the object. The object itself holds a stopwatch for WAITMS and a viewer
 * for Display, both created when first needed, and a selector.
 */
#include "clskxUtiLib.h"

#include "clsXTimer.h"
#include "core/runtime/kxDragDropShared.h"
#include "core/services/GlobalLogEntry.h"
#include "core/runtime/UtiLib.h"
#include "core/windows/kxTextViewer.h"
#include "kxCtrlProps.h"
#include "core/services/kxGlobals.h"
#include "kxControls.h"
#include "kxClock.h"
#include "kxError.h"

#include <QWidget>

clskxUtiLib::clskxUtiLib(QObject *parent) : QObject(parent) {}

// Either pointer may be null here, as when Display was not called and made no viewer; delete does
// nothing then.
clskxUtiLib::~clskxUtiLib() {
    // Releasing the object releases its own viewer and the selector it held.
    delete m_viewer.data();
    delete m_selector.data();
}

// The reference leads to the shared list and not to a copy, so a change made through it is seen by
// the other users of the icons.
kx::ImageList &clskxUtiLib::ImageList() const { return kxGlobals::GetIconImageList(); }

// Points at the library-wide holder, which the library keeps; a caller must not delete it.
clsDragDrop *clskxUtiLib::DragDrop() const { return &kxGlobals::SharedDragDrop(); }

// The argument is ignored: true and false give the same text, the library's version with the
// suffix added.
QString clskxUtiLib::GetkxLibVersion(bool) const { return UtiLib::GetLibVersionText() + QStringLiteral("_RJN"); }

qint32 clskxUtiLib::GetBit(float Data, quint8 bitMSB, const QVariant &bitLSB) const {
    return UtiLib::GetBit(Data, bitMSB, bitLSB);
}
QVariant clskxUtiLib::SetResetBit(quint8 D7D0, enumBitMask BitMask, enumBitValue BitValue) const {
    return UtiLib::SetResetBit(D7D0, BitMask, BitValue);
}
QVariant clskxUtiLib::SetBit(quint8 D7D0, qint16 Bit) const { return UtiLib::SetBit(D7D0, Bit); }
QVariant clskxUtiLib::ResetBit(quint8 D7D0, qint16 Bit) const { return UtiLib::ResetBit(D7D0, Bit); }
enumBitMask clskxUtiLib::GetBitMask(qint16 Bit) const { return UtiLib::GetBitMask(Bit); }
enumBitMask clskxUtiLib::GetBitsMask(qint16 Bit1, qint16 Bit2, qint16 Bit3, qint16 Bit4, qint16 Bit5, qint16 Bit6,
                                     qint16 Bit7, qint16 Bit8) const {
    return enumBitMask(UtiLib::GetBitsMask(Bit1, Bit2, Bit3, Bit4, Bit5, Bit6, Bit7, Bit8));
}
QString clskxUtiLib::BinToChar(qint16 D) const { return UtiLib::BinToChar(D); }
qint16 clskxUtiLib::CharToBin(const QString &D) const { return UtiLib::CharToBin(D); }
bool clskxUtiLib::IsOsVersionNT() const { return UtiLib::IsOsVersionNT(); }

// Both arguments are ignored. The nonzero answer is what a Windows enumeration callback returns to
// go on to the next window.
qint32 clskxUtiLib::EnumWindowProc(qint32, qint32) const { return -1; }

QString clskxUtiLib::GetWindowCaption(qint32 hwnd) const {
    if (hwnd == 0)
        return QString();
    // Going through quint32 keeps a handle with its top bit set from being sign-extended where WId
    // has 64 bits: -2147483648 becomes 0x80000000, not 0xFFFFFFFF80000000. QWidget::find knows
    // this process's widgets, so a foreign window's handle gives an empty caption.
    const QWidget *w = QWidget::find(WId(quint32(hwnd)));
    return w ? w->windowTitle() : QString();
}

QString clskxUtiLib::ReadFile(const QString &filename) const { return UtiLib::ReadFile(filename); }

QString clskxUtiLib::WriteFile(const QString &Data, qint16 FH, const QString &FileSpec,
                               bool SuppressOverwriteWarning) const {
    // File numbers are not supported: -1 stands for none, and any other value raises before
    // anything is written. The file is named by FileSpec alone.
    if (FH != -1)
        kx::Error::raise(kx::errBadFileNameOrNumber, QStringLiteral("WriteFile"));
    return UtiLib::WriteFile(Data, nullptr, FileSpec, SuppressOverwriteWarning);
}

bool clskxUtiLib::IsRuntime() const { return UtiLib::IsRuntime(); }
float clskxUtiLib::XVal(const QString &x) const { return UtiLib::XVal(x); }

void clskxUtiLib::WAITMS(qint32 DelayMs, bool AllowDoEvents, const QVariant *Status) {
    // Created by the first wait and kept for later ones, so waits on the same object share one
    // stopwatch.
    if (!m_stopwatch)
        m_stopwatch = std::make_unique<clsXTimer>();
    UtiLib::WAITMS(*m_stopwatch, DelayMs, AllowDoEvents, Status);
}

QString clskxUtiLib::TextParser(const QString &text, const QString &Sep, qint32 kolikaty) const {
    return UtiLib::TextParser(text, Sep, kolikaty);
}
qint32 clskxUtiLib::At(const QString &strVcem, const QString &strCo, qint32 intV) const {
    return UtiLib::At(strVcem, strCo, intV);
}
QVariant clskxUtiLib::LDOPM(const QVariant &varDT) const { return UtiLib::LDOPM(varDT); }
QVariant clskxUtiLib::FDOM(const QVariant &varDT) const { return UtiLib::FDOM(varDT); }
QString clskxUtiLib::Stuff(const QString &strS, qint32 intP, qint32 intD, const QString &strRS) const {
    return UtiLib::Stuff(strS, intP, intD, strRS);
}
QVariant clskxUtiLib::Max(const QVariant &varN1, const QVariant &varN2) const { return UtiLib::Max(varN1, varN2); }
QVariant clskxUtiLib::Min(const QVariant &varN1, const QVariant &varN2) const { return UtiLib::Min(varN1, varN2); }
QString clskxUtiLib::StrTran(const QString &strString, const QString &strOld, const QString &strNew) const {
    return UtiLib::StrTran(strString, strOld, strNew);
}
qint32 clskxUtiLib::IsNumStr(const QVariant &varS) const { return UtiLib::IsNumStr(varS); }
QString clskxUtiLib::PadR(const QString &strS, qint32 intL, const QString &strC) const {
    return UtiLib::PadR(strS, intL, strC);
}
QString clskxUtiLib::PadL(const QString &strS, qint32 intL, const QString &strC) const {
    return UtiLib::PadL(strS, intL, strC);
}
QString clskxUtiLib::Repl(const QString &strS, qint32 intL) const { return UtiLib::Repl(strS, intL); }
QString clskxUtiLib::NBSpaces(const QString &text) const { return UtiLib::NBSpaces(text); }
QString clskxUtiLib::XToC(const QVariant &varX) const { return UtiLib::XToC(varX); }
qint32 clskxUtiLib::HexToDec(const QString &Data) const { return UtiLib::HexToDec(Data); }
QVariant clskxUtiLib::HexX(const QVariant &Value, qint16 Length, bool SuppressRadix) const {
    return UtiLib::HexX(Value, Length, SuppressRadix);
}
QVariant clskxUtiLib::XRound(const QVariant &Number, qint16 NumberOfValidDigits) const {
    return UtiLib::XRoundRaising(Number, NumberOfValidDigits);
}

void clskxUtiLib::ShowAbout(enumkxLibAbouts aboutKey) const { UtiLib::ShowAboutBox(aboutKey); }

QString clskxUtiLib::GetAbout(enumkxLibAbouts aboutKey) const { return kx::aboutDescription(qint16(aboutKey)); }

void clskxUtiLib::Display(const QString &text, const QString &Keyword) {
    // The viewer is kept between calls, so a later text goes to the same one instead of opening
    // another; the destructor deletes it.
    if (!m_viewer)
        m_viewer = kx::textviewer::create();
    kx::textviewer::show(m_viewer, text, Keyword);
}

QString clskxUtiLib::Edit(const QString &text, const QString &Keyword) {
    // Works without m_viewer, so a text put up by Display is not touched, and hands back the
    // resulting text.
    return kx::textviewer::edit(text, Keyword);
}

// May be called from any thread: off the UI thread, GlobalLogEntry queues the line for the console
// and returns without waiting for it to appear.
void clskxUtiLib::logentry(const QString &Msg) const { GlobalLogEntry(Msg); }

void clskxUtiLib::SetAppForms(std::function<QList<QWidget *>()> ptrcolForms) {
    // A function is handed over, not a list, so the forms can be asked for when they are needed.
    // It must stay callable after this object is gone, because kx keeps it.
    kx::setHostForms(std::move(ptrcolForms));
}

QWidget *clskxUtiLib::GetFormByName(const QString &FormName) const {
    return kxGlobals::GetFormByName(FormName, true);
}

QObject *clskxUtiLib::GetCtrlByName(const QWidget *F, const QString &Name, qint16 Index) const {
    return kxGlobals::GetCtrlByName(F, Name, Index, true);
}

QObject *clskxUtiLib::GetChkBoxByTag(const QList<QObject *> &chkArray, const QString &Tag) const {
    // Boxes are tried in list order and the first match wins. Case does not count, so with boxes
    // tagged "A1" and "a1" either spelling finds the earlier one; no match gives nullptr.
    for (QObject *el : chkArray)
        if (QString::compare(kx::getCtrlProperty(el, QStringLiteral("Tag")).toString(), Tag, Qt::CaseInsensitive) == 0)
            return el;
    return nullptr;
}

// Kept in kxGlobals, so a path set through one clskxUtiLib is what GetAppPath returns through
// another.
void clskxUtiLib::SetAppPath(const QString &Path) { kxGlobals::SetAppPath(Path); }
QString clskxUtiLib::GetAppPath() const { return kxGlobals::GetAppPath(); }

void clskxUtiLib::MapBitArray(const QList<QObject *> &SourceBitArray, const QList<QObject *> &TargetBitArray,
                              enumMapLinkField MapBy) const {
    UtiLib::MapBitArray(SourceBitArray, TargetBitArray, MapBy);
}
void clskxUtiLib::MapBitArrayByIndex(const QList<QObject *> &SourceBitArray,
                                     const QList<QObject *> &TargetBitArray) const {
    UtiLib::MapBitArrayByIndex(SourceBitArray, TargetBitArray);
}

bool clskxUtiLib::FileExists_(const QString &FileSpec) const { return kxGlobals::FileExists(FileSpec); }
