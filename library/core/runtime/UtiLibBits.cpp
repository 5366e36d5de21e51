// Bit fields, masks and check-box bit arrays.
#include "core/runtime/UtiLib.h"

#include "kxCtrlProps.h"
#include "core/runtime/kxVariant.h"
#include "kxControls.h"
#include "kxError.h"
#include "kxPrompter.h"

#include <QObject>

namespace UtiLib {

// Builds the number from the highest bit down, doubling r for each position. GetBit(180, 5, 2)
// reads bits 5 to 2 of 10110100 as 1, 1, 0, 1, so r goes 1, 3, 6, 13. Without bitLSB it is the
// single bit bitMSB.
qint32 GetBit(float Data, quint8 bitMSB, const QVariant &bitLSB) {
    const qint32 n = kx::toLong(QVariant(double(Data)));
    const qint32 lsb = bitLSB.isValid() ? kx::toLong(bitLSB) : qint32(bitMSB);
    // A reversed range gives 0 before the loop, so not even a bitMSB of 31 or more raises here.
    if (lsb > bitMSB)
        return 0;
    qint32 r = 0;
    for (qint32 i = bitMSB; i >= lsb; --i) {
        // Tested ahead of the shift, because bit 31 is the sign bit of a qint32. The loop starts
        // at the top, so a bitMSB that is too high raises in the first pass.
        if (i >= 31)
            kx::Error::raise(kx::errOverflow, QStringLiteral("GetBit"));
        // A negative bit number stands for a fraction of bit 0 and reads as 0.
        r = 2 * r + ((i >= 0 && (n & (qint32(1) << i))) ? 1 : 0);
    }
    return r;
}

// The work is done in 32 bits and comes back as a qint32 in the variant, not as a byte. With D7D0
// = F0h and a mask of 10h, a BitValue of 0 gives E0h; any other BitValue sets the bit and leaves
// F0h.
QVariant SetResetBit(quint8 D7D0, enumBitMask BitMask, enumBitValue BitValue) {
    const qint32 d = D7D0;
    return qint32(BitValue == 0 ? (d & ~qint32(BitMask)) : (d | qint32(BitMask)));
}

QVariant SetBit(quint8 D7D0, qint16 Bit) { return SetResetBit(D7D0, GetBitMask(Bit), bit_Set); }

QVariant ResetBit(quint8 D7D0, qint16 Bit) { return SetResetBit(D7D0, GetBitMask(Bit), bit_Reset); }

// Bit is 0-based: 0 gives 1 and 7 gives 128. A number outside 0 to 7 gives msk_No instead of an
// error, and SetBit, ResetBit and GetBitsMask pass that on.
enumBitMask GetBitMask(qint16 Bit) {
    return (Bit >= 0 && Bit <= 7) ? enumBitMask(1 << Bit) : msk_No;
}

quint8 GetBitsMask(qint16 Bit1, qint16 Bit2, qint16 Bit3, qint16 Bit4, qint16 Bit5, qint16 Bit6, qint16 Bit7,
                   qint16 Bit8) {
    int mask = 0;
    // An argument of -1 counts as not given, which is what the defaults rely on. The masks are
    // joined with OR, so the order is free and a repeated bit changes nothing: 0, 3, 7, 3 gives 1
    // + 8 + 128 = 137.
    for (qint16 b : {Bit1, Bit2, Bit3, Bit4, Bit5, Bit6, Bit7, Bit8})
        if (b != -1)
            mask |= GetBitMask(b);
    return quint8(mask);
}

QString BinToChar(qint16 D) {
    QString s;
    qint32 v = D;
    // The test stands at the end so that 0 still yields one digit, "0". For 6 the digits are
    // prepended as 0, 1, 1, giving "110" without leading zeros.
    do {
        s.prepend((v & 1) ? QLatin1Char('1') : QLatin1Char('0'));
        v >>= 1;  // halves, rounding down
    } while (v > 0);
    return s;
}

qint16 CharToBin(const QString &D) {
    double r = 0;
    for (const QChar c : D) {
        // Each character is read as a number of its own, so "101" runs 1, 2, 5. A character that
        // is no digit counts as 0 but still doubles r, and an empty D gives 0.
        r = 2 * r + LeadingNumberReading(QString(c));
        // Checked after each digit, so r stays within qint16 for the final cast. Sixteen ones
        // raise at the last digit, where r would be 65535.
        if (r > 32767 || r < -32768)
            kx::Error::raise(kx::errOverflow, QStringLiteral("CharToBin"));
    }
    return qint16(r);
}

// ---- Bit arrays (indexed check-box groups) --------------------------------------

namespace {
// The two marks MapBitArrayByTag paints on source boxes. The low byte of a colour is red and the
// next one green.
constexpr qint32 kGreen = 0xC000;
constexpr qint32 kRed = 0xFF;

QString groupName(const QList<QObject *> &group) {
    // first() must not be called on an empty list, hence the test.
    return group.isEmpty() ? QString() : group.first()->objectName();
}

// Failures of the two mapping functions end in this box and are not passed on, so their callers
// cannot tell a broken-off mapping from a complete one.
void reportFailure(const kx::Error &e, const QString &title) {
    kx::prompter().msgBox(QStringLiteral("%1:%2\n").arg(e.number()).arg(e.description()), kx::vbOKOnly, title);
}
} // namespace

// Pairs boxes by control index, not by their place in the lists; the first target with the index
// wins. A source without a partner is passed over silently. Any error other than 380 shows the box
// and ends the mapping, while values copied before it stay.
void MapBitArrayByIndex(const QList<QObject *> &SourceBitArray, const QList<QObject *> &TargetBitArray) {
    for (QObject *src : SourceBitArray) {
        const int index = kx::ctrlIndex(src);
        try {
            QObject *target = nullptr;
            for (QObject *t : TargetBitArray)
                if (kx::ctrlIndex(t) == index) {
                    target = t;
                    break;
                }
            if (!target)
                continue;
            try {
                kx::setCtrlProperty(target, QStringLiteral("Value"),
                                    kx::getCtrlProperty(src, QStringLiteral("Value")));
            } catch (const kx::Error &e) {
                // The inner handler lets the loop go on with the next source; the rethrow reaches
                // the outer handler, which stops it.
                if (e.number() != 380)  // a value the target cannot take is skipped
                    throw;
            }
        } catch (const kx::Error &e) {
            reportFailure(e, QStringLiteral(".../MapBitArrayByIndex(SourceBitArray[%1] - %2 - has no matching bit in target array)")
                                 .arg(index)
                                 .arg(groupName(SourceBitArray)));
            return;
        }
    }
}

// Each source with a Tag gives its Value to the first target whose Tag matches in any case; later
// targets with the same Tag stay as they are. The try encloses the whole loop, so here error 380
// ends the mapping as well.
void MapBitArrayByTag(const QList<QObject *> &SourceBitArray, const QList<QObject *> &TargetBitArray) {
    try {
        for (QObject *src : SourceBitArray) {
            const QString tag = kx::getCtrlProperty(src, QStringLiteral("Tag")).toString();
            if (tag.isEmpty())
                continue;
            for (QObject *t : TargetBitArray) {
                const QString ttag = kx::getCtrlProperty(t, QStringLiteral("Tag")).toString();
                if (ttag.isEmpty() || QString::compare(ttag, tag, Qt::CaseInsensitive) != 0)
                    continue;
                kx::setCtrlProperty(t, QStringLiteral("Value"), kx::getCtrlProperty(src, QStringLiteral("Value")));
                // First mapping turns the source green, a repeated one red.
                const qint32 color = kx::toLong(kx::getCtrlProperty(src, QStringLiteral("BackColor")));
                // The count of mappings lives in the source's BackColor, so it carries over from
                // one call to the next: button face turns green, green turns red, and red or any
                // other colour stays.
                if (color == kGreen)
                    kx::setCtrlProperty(src, QStringLiteral("BackColor"), kRed);
                else if (color == kx::vbButtonFace)
                    kx::setCtrlProperty(src, QStringLiteral("BackColor"), kGreen);
                break;
            }
        }
    } catch (const kx::Error &e) {
        reportFailure(e, QStringLiteral(".../MapBitArrayByTag(SourceBitArray=%1, TargetBitArray=%2)")
                             .arg(groupName(SourceBitArray), groupName(TargetBitArray)));
    }
}

void MapBitArray(const QList<QObject *> &SourceBitArray, const QList<QObject *> &TargetBitArray,
                 enumMapLinkField MapBy) {
    switch (MapBy) {
    case maplink_Index:
        MapBitArrayByIndex(SourceBitArray, TargetBitArray);
        break;
    case maplink_Tag:
        MapBitArrayByTag(SourceBitArray, TargetBitArray);
        break;
    case maplink_Caption:
        kx::prompter().msgBox(QStringLiteral("Not yet implemented"), kx::vbOKOnly,
                              QStringLiteral("kxlib3.MapBitArraByCaption(SourceBitArray, TargetBitArray)"));
        break;
    case maplink_ToolTiptext:
        kx::prompter().msgBox(QStringLiteral("Not yet implemented"), kx::vbOKOnly,
                              QStringLiteral("kxlib3.MapBitArrayByToolTipText(SourceBitArray, TargetBitArray)"));
        break;
    }
}

} // namespace UtiLib
